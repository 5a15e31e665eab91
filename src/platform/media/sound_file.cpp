/*
 * Plays a media file's sound through FFmpeg: the best audio stream is decoded, converted by
 * libswresample to interleaved stereo float at kRate, and queued in a ring that Render drains on
 * the output thread. Decoding happens under decodeMu_ in Fill, called by Open, Seek, SetLoop and,
 * on the feeder thread, Feed; ringMu_ guards the ring's counters, position_, ended_ and wraps_,
 * which Render also reads. Decoded samples go first to pending_, and Push copies them into the
 * ring as room allows. A file with pictures has its sound padded with silence to its full length.
 * Looping rewinds the decoder and marks in wraps_ where each new round begins.
 */
#include "platform/media/sound_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace ludora::audio {

namespace {

// Feed tops the ring up to this only once no more than half of it is queued.
constexpr long long kRingFrames = kRate;      // about a second decoded ahead
// 5512 frames, an eighth of a second.
constexpr long long kPrefillFrames = kRate / 8;  // ready at once on a start or a seek
// The count starts again at the first packet the codec accepts, so only an unbroken run of
// refusals ends the sound.
constexpr int kMaxBadPackets = 64;             // packets in a row the codec refuses: the end

// Converts a timestamp in the stream's time base to frames at kRate, or -1 when it has none: 90000
// in 1/90000 gives 44100.
long long StreamFrames(int64_t ts, AVRational tb) {
  return ts == AV_NOPTS_VALUE ? -1 : av_rescale_q(ts, tb, AVRational{1, kRate});
}

}  // namespace

// The static's initializer runs once per process, at the first call.
void QuietFfmpeg() {
  static bool once = (av_log_set_level(AV_LOG_QUIET), true);
  (void)once;
}

struct FileVoice::Decoder {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  bool drained = false;  // the codec gave its last frame
  bool atStart = true;   // nothing read since the start or a seek to 0
  bool needTime = false;  // the next frame tells where a seek landed
  long long skipTo = 0;   // frames before this are dropped (after a seek)
  int badPackets = 0;

  ~Decoder() {
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (fmt) avformat_close_input(&fmt);
  }

  // Builds the converter anew from the codec's layout, format and rate to stereo float at kRate; a
  // layout without order becomes the default for its channel count (at least 1), and a rate of 0
  // is taken as kRate. A seek or rewind makes a new one, so no samples from before it are carried
  // over.
  bool MakeResampler() {
    swr_free(&swr);
    AVChannelLayout in{};
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || codec->ch_layout.nb_channels <= 0)
      av_channel_layout_default(&in, std::max(1, codec->ch_layout.nb_channels));
    else
      av_channel_layout_copy(&in, &codec->ch_layout);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    int r = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, kRate, &in, codec->sample_fmt,
                                codec->sample_rate > 0 ? codec->sample_rate : kRate, 0, nullptr);
    av_channel_layout_uninit(&in);
    return r >= 0 && swr_init(swr) >= 0;
  }
};

FileVoice::FileVoice() : ring_(kRingFrames * kChannels) {}

FileVoice::~FileVoice() = default;

std::shared_ptr<FileVoice> FileVoice::Open(const std::string& path, MediaInfo& info, std::string& error) {
  QuietFfmpeg();
  info = MediaInfo{};
  const char* invalid = "Le fichier n'est pas un fichier multimédia valide ou son format n'est pas reconnu.";
  auto d = std::make_unique<Decoder>();
  if (avformat_open_input(&d->fmt, path.c_str(), nullptr, nullptr) < 0) {
    error = invalid;
    return nullptr;
  }
  if (avformat_find_stream_info(d->fmt, nullptr) < 0) {
    error = invalid;
    return nullptr;
  }
  // The container's duration is in AV_TIME_BASE units: 2,500,000 gives 110250 frames.
  long long lengthFrames = d->fmt->duration > 0 ? av_rescale(d->fmt->duration, kRate, AV_TIME_BASE) : 0;
  for (unsigned i = 0; i < d->fmt->nb_streams; ++i) {
    AVStream* s = d->fmt->streams[i];
    // Cover art, sizeless streams and those without a decoder do not count as pictures; the first
    // that does gives the size.
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
        s->codecpar->width > 0 && s->codecpar->height > 0 && avcodec_find_decoder(s->codecpar->codec_id)) {
      if (!info.hasVideo) {
        info.hasVideo = true;
        info.width = s->codecpar->width;
        info.height = s->codecpar->height;
      }
    }
  }
  d->stream = av_find_best_stream(d->fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (d->stream >= 0) {
    AVStream* s = d->fmt->streams[d->stream];
    const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
    d->codec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!d->codec || avcodec_parameters_to_context(d->codec, s->codecpar) < 0 || avcodec_open2(d->codec, codec, nullptr) < 0 ||
        !d->MakeResampler()) {
      avcodec_free_context(&d->codec);
      // With stream at -1, DecodeMore returns false at once, so a file with pictures still opens
      // and plays silence to its length.
      d->stream = -1;  // a sound we cannot decode: the pictures alone, or no medium
    } else {
      info.hasAudio = true;
      if (lengthFrames <= 0) lengthFrames = std::max(0LL, StreamFrames(s->duration, s->time_base));
    }
  }
  if (!info.hasAudio && !info.hasVideo) {
    error = invalid;
    return nullptr;
  }
  d->packet = av_packet_alloc();
  d->frame = av_frame_alloc();
  info.lengthMs = FramesToMs(lengthFrames);

  std::shared_ptr<FileVoice> v(new FileVoice);
  v->dec_ = std::move(d);
  v->length_ = lengthFrames;
  // With pictures, the sound lasts as long as they do; without them, it ends where decoding ends.
  v->padTo_ = info.hasVideo ? lengthFrames : 0;
  {
    std::lock_guard<std::mutex> lock(v->decodeMu_);
    v->Fill(kPrefillFrames);
  }
  if (info.hasAudio && !info.hasVideo) {
    // A sound whose first frames cannot be decoded is no sound.
    std::lock_guard<std::mutex> lock(v->ringMu_);
    // Nothing written and already ended means not even the first frames decoded.
    if (v->write_ == 0 && v->ended_) {
      error = invalid;
      return nullptr;
    }
  }
  return v;
}

// Returns true for each frame decoded, appending its converted samples to pending_, feeding
// packets to the codec until one comes out; false at the end. Packets of other streams are read
// and dropped.
bool FileVoice::DecodeMore() {
  Decoder& d = *dec_;
  if (d.stream < 0 || d.drained) return false;
  while (true) {
    int r = avcodec_receive_frame(d.codec, d.frame);
    if (r == 0) {
      d.atStart = false;
      // A backward seek lands at or before the target, so the first frame's time sets decoded_,
      // and the frames before skipTo are dropped below. Seeking to 44100 and landing at 40000
      // drops 4100 frames, across as many frames as that takes.
      if (d.needTime) {
        d.needTime = false;
        int64_t ts = d.frame->best_effort_timestamp;
        long long at = StreamFrames(ts, d.fmt->streams[d.stream]->time_base);
        if (at >= 0) decoded_ = at;
      }
      const int outMax = swr_get_out_samples(d.swr, d.frame->nb_samples);
      if (outMax > 0) {
        std::vector<float> out(static_cast<size_t>(outMax) * kChannels);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out.data())};
        int got = swr_convert(d.swr, outPlanes, outMax, const_cast<const uint8_t**>(d.frame->extended_data),
                              d.frame->nb_samples);
        if (got > 0) {
          long long drop = std::clamp<long long>(d.skipTo - decoded_, 0, got);
          pending_.insert(pending_.end(), out.begin() + drop * kChannels, out.begin() + got * kChannels);
          decoded_ += got;
        }
      }
      av_frame_unref(d.frame);
      return true;
    }
    if (r == AVERROR_EOF) {
      d.drained = true;
      return false;
    }
    // The codec wants a packet.
    r = av_read_frame(d.fmt, d.packet);
    if (r < 0) {
      // A null packet drains the codec: it gives what it holds, then AVERROR_EOF.
      avcodec_send_packet(d.codec, nullptr);  // the end: what the codec holds comes out
      continue;
    }
    if (d.packet->stream_index == d.stream) {
      if (avcodec_send_packet(d.codec, d.packet) < 0) {
        if (++d.badPackets > kMaxBadPackets) {
          av_packet_unref(d.packet);
          d.drained = true;
          return false;
        }
      } else {
        d.badPackets = 0;
      }
    }
    av_packet_unref(d.packet);
  }
}

long long FileVoice::Push() {
  std::lock_guard<std::mutex> lock(ringMu_);
  // write_ and read_ count frames since the last reset, never wrapping; their difference is what
  // is queued, and modulo kRingFrames gives the slot.
  const long long room = kRingFrames - static_cast<long long>(write_ - read_);
  const long long n = std::min<long long>(room, static_cast<long long>(pending_.size() / kChannels));
  for (long long i = 0; i < n; ++i) {
    const size_t at = ((write_ + i) % kRingFrames) * kChannels;
    ring_[at] = pending_[i * kChannels];
    ring_[at + 1] = pending_[i * kChannels + 1];
  }
  write_ += n;
  pending_.erase(pending_.begin(), pending_.begin() + n * kChannels);
  return n;
}

// Runs under decodeMu_ until frames are queued or the ring is full: pending samples go in, else
// one more frame is decoded, else silence is added in tenth-second chunks up to padTo_, else the
// sound has ended.
void FileVoice::Fill(long long frames) {
  auto queued = [this] {
    std::lock_guard<std::mutex> lock(ringMu_);
    return static_cast<long long>(write_ - read_);
  };
  while (queued() < frames) {
    if (!pending_.empty()) {
      if (Push() == 0) return;  // full
      continue;
    }
    if (DecodeMore()) continue;
    // The sound ended: silence up to the pictures' end, then the end (or the start again).
    if (decoded_ < padTo_) {
      pending_.assign(static_cast<size_t>(std::min<long long>(padTo_ - decoded_, kRate / 10)) * kChannels, 0.0f);
      decoded_ += static_cast<long long>(pending_.size() / kChannels);
      continue;
    }
    if (decoded_ > 0) length_ = decoded_;  // what it really held, whatever its header said
    // A sound that decoded nothing does not loop, or this would rewind forever.
    if (loop_ && decoded_ > 0) {
      Rewind();
      continue;
    }
    std::lock_guard<std::mutex> lock(ringMu_);
    ended_ = true;
    return;
  }
}

// Recording write_ in wraps_ lets Render start position_ at 0 where the next round begins; the
// decoder seeks only when something has been read since the start.
void FileVoice::Rewind() {
  {
    std::lock_guard<std::mutex> lock(ringMu_);
    wraps_.push_back(write_);
    ended_ = false;
  }
  Decoder& d = *dec_;
  pending_.clear();
  if (!d.atStart && d.stream >= 0) {
    av_seek_frame(d.fmt, d.stream, 0, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(d.codec);
    d.MakeResampler();
  }
  d.drained = false;
  d.atStart = true;
  d.badPackets = 0;
  d.needTime = false;
  d.skipTo = 0;
  decoded_ = 0;
}

void FileVoice::SetLoop(bool loop) {
  std::lock_guard<std::mutex> lock(decodeMu_);
  loop_ = loop;
  bool ended = false;
  {
    std::lock_guard<std::mutex> ring(ringMu_);
    // Frames past the first wrap belong to a round that will not play: write_ goes back to it and
    // the sound ends there.
    if (!loop && !wraps_.empty()) {
      // What was decoded past the end for the next round goes.
      write_ = wraps_.front();
      wraps_.clear();
      ended_ = true;
    }
    ended = ended_;
  }
  if (loop && ended) {
    // Decoded to its end already: the next round follows at once.
    Rewind();
    Fill(kPrefillFrames);
  }
}

bool FileVoice::Feed() {
  // try_to_lock keeps the feeder from waiting on a Seek or SetLoop; it tries again on its next
  // pass.
  std::unique_lock<std::mutex> lock(decodeMu_, std::try_to_lock);
  if (!lock.owns_lock()) return false;  // a seek is under way
  {
    std::lock_guard<std::mutex> ring(ringMu_);
    // With more than 22050 frames queued, or the end reached, there is nothing to do.
    if (ended_ || static_cast<long long>(write_ - read_) > kRingFrames / 2) return false;
  }
  Fill(kRingFrames);
  return true;
}

void FileVoice::Seek(long long frame) {
  std::lock_guard<std::mutex> lock(decodeMu_);
  Decoder& d = *dec_;
  frame = std::max(0LL, frame);
  {
    // Still at the start, as opened: what was decoded ahead stays.
    std::lock_guard<std::mutex> ring(ringMu_);
    // Freshly opened and nothing read: the prefill stays instead of being decoded again.
    if (frame == 0 && position_ == 0 && read_ == 0 && wraps_.empty() && decoded_ >= 0 && write_ > 0) return;
  }
  pending_.clear();
  if (d.stream >= 0 && !(frame == 0 && d.atStart)) {
    const AVStream* s = d.fmt->streams[d.stream];
    // A frame count becomes the stream's time base, shifted by its start time when it has one.
    int64_t ts = av_rescale_q(frame, AVRational{1, kRate}, s->time_base);
    if (s->start_time != AV_NOPTS_VALUE) ts += s->start_time;
    av_seek_frame(d.fmt, d.stream, ts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(d.codec);
    d.MakeResampler();
    d.atStart = frame == 0;
    d.needTime = true;
  }
  d.drained = false;
  d.badPackets = 0;
  d.skipTo = frame;
  decoded_ = d.stream >= 0 ? frame : frame;  // corrected by the first frame's time
  {
    std::lock_guard<std::mutex> ring(ringMu_);
    // Whatever was queued is dropped; Render gives silence until Fill below refills the ring.
    read_ = write_ = 0;
    wraps_.clear();
    ended_ = false;
    position_ = frame;
  }
  Fill(kPrefillFrames);
}

int FileVoice::Render(float* out, int frames) {
  std::lock_guard<std::mutex> lock(ringMu_);
  long long limit = frames;
  // With a stop point, only the frames up to it are given: stop 1000 at position 900 gives at most
  // 100.
  if (long long stop = stopAt_.load(); stop >= 0) limit = std::clamp<long long>(stop - position_, 0, frames);
  int n = 0;
  while (n < limit) {
    // The read reaches the start of the next round: position_ counts from 0 again.
    if (!wraps_.empty() && read_ == wraps_.front()) {
      wraps_.pop_front();
      position_ = 0;
    }
    uint64_t avail = write_ - read_;
    // Reading stops at the wrap so that position_ is reset exactly there.
    if (!wraps_.empty()) avail = std::min<uint64_t>(avail, wraps_.front() - read_);
    if (avail == 0) {
      if (ended_) return n;
      // Not decoded in time: silence, the medium waits.
      std::fill(out + n * kChannels, out + frames * kChannels, 0.0f);
      // Reporting every frame keeps the mixer from taking a slow decode for the end.
      return frames;
    }
    const int k = static_cast<int>(std::min<uint64_t>(avail, static_cast<uint64_t>(limit - n)));
    for (int i = 0; i < k; ++i) {
      const size_t at = ((read_ + i) % kRingFrames) * kChannels;
      out[(n + i) * kChannels] = ring_[at];
      out[(n + i) * kChannels + 1] = ring_[at + 1];
    }
    read_ += k;
    position_ += k;
    n += k;
  }
  return n;
}

}  // namespace ludora::audio
