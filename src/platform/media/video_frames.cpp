/*
 * Decodes the pictures of a video's first stream that is not a cover picture with FFmpeg, and
 * turns the one due at a given millisecond into a QImage. Open builds the Decoder and has the
 * demuxer discard every other stream. FrameAt drives the rest. It seeks back through SeekTo when
 * the asked time is well before the shown picture. It pulls pictures forward with DecodeNext into
 * the waiting frame and keeps the latest one not after the time as candidate. Only that candidate
 * is converted, by Show. waitingMs_ and shownMs_ carry times between calls, -1 meaning none.
 */
#include "platform/media/video_frames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

#include "platform/media/sound_file.h"

namespace ludora {

namespace {
// When the limit is reached, the last picture reached is shown and waitingMs_ is -1, so the next
// call carries on decoding from there.
constexpr int kMaxFramesPerCall = 600;  // decoding forward gives up beyond this (a jump far ahead)
// Refused packets are skipped until more than 64 have been counted since the last SeekTo;
// DecodeNext then answers as at the end.
constexpr int kMaxBadPackets = 64;
// Example: with the shown picture at 1000 ms, a request for 970 ms keeps it (970+40 is not below
// 1000), while 950 ms seeks back.
constexpr long long kBackTolerance = 40;  // ms back that still shows the current picture
}  // namespace

// FFmpeg state of one video, owned through d_. frame receives each decoded picture and waits there
// until its time has come. candidate holds the picture FrameAt has chosen to convert.
struct VideoFrames::Decoder {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* sws = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;      // the waiting picture
  AVFrame* candidate = nullptr;  // the picture to show next
  int stream = -1;
  // Set once the demuxer has run out and the codec was sent its end; cleared by SeekTo.
  bool flushed = false;
  int badPackets = 0;

  // Every free call here accepts null pointers, so a Decoder dropped halfway through Open is
  // released by this destructor alone.
  ~Decoder() {
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_frame_free(&candidate);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (fmt) avformat_close_input(&fmt);
  }
};

VideoFrames::VideoFrames() = default;
VideoFrames::~VideoFrames() = default;

std::unique_ptr<VideoFrames> VideoFrames::Open(const std::string& path) {
  audio::QuietFfmpeg();
  auto d = std::make_unique<Decoder>();
  // Each early return drops d, whose destructor frees whatever was opened so far.
  if (avformat_open_input(&d->fmt, path.c_str(), nullptr, nullptr) < 0) return nullptr;
  if (avformat_find_stream_info(d->fmt, nullptr) < 0) return nullptr;
  for (unsigned i = 0; i < d->fmt->nb_streams && d->stream < 0; ++i) {
    AVStream* s = d->fmt->streams[i];
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
      d->stream = static_cast<int>(i);
  }
  if (d->stream < 0) return nullptr;
  AVStream* s = d->fmt->streams[d->stream];
  const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
  d->codec = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!d->codec || avcodec_parameters_to_context(d->codec, s->codecpar) < 0) return nullptr;
  d->codec->thread_count = 1;  // old, small videos: no thread pool per video
  if (avcodec_open2(d->codec, codec, nullptr) < 0) return nullptr;
  // Only the pictures are read: the sound's packets are skipped by the demuxer.
  for (unsigned i = 0; i < d->fmt->nb_streams; ++i)
    if (static_cast<int>(i) != d->stream) d->fmt->streams[i]->discard = AVDISCARD_ALL;
  d->packet = av_packet_alloc();
  d->frame = av_frame_alloc();
  d->candidate = av_frame_alloc();
  // The constructor is private, hence new instead of make_unique.
  std::unique_ptr<VideoFrames> v(new VideoFrames);
  v->d_ = std::move(d);
  return v;
}

// A picture ready in the codec is returned with its time; otherwise one packet is read and sent,
// and the loop asks again. At the demuxer's end the codec is drained with a null packet. guard
// bounds the loop.
bool VideoFrames::DecodeNext() {
  Decoder& d = *d_;
  for (int guard = 0; guard < 100000; ++guard) {
    int r = avcodec_receive_frame(d.codec, d.frame);
    if (r == 0) {
      const AVStream* s = d.fmt->streams[d.stream];
      int64_t ts = d.frame->best_effort_timestamp;
      if (ts == AV_NOPTS_VALUE) ts = d.frame->pts;
      // The time comes from best_effort_timestamp, else pts, else 40 ms after the previous
      // picture. Example: ts 50 in a 1/25 time base gives 2000 ms, and start_time is then
      // subtracted so the medium starts at 0.
      long long ms = ts == AV_NOPTS_VALUE ? std::max(0LL, waitingMs_ + 40) : av_rescale_q(ts, s->time_base, AVRational{1, 1000});
      if (s->start_time != AV_NOPTS_VALUE) ms -= av_rescale_q(s->start_time, s->time_base, AVRational{1, 1000});
      waitingMs_ = std::max(0LL, ms);
      return true;
    }
    if (r == AVERROR_EOF || d.flushed) {
      if (r != AVERROR(EAGAIN) || d.flushed) return false;
    }
    r = av_read_frame(d.fmt, d.packet);
    // On a read failure or the end of the file, the null packet makes the codec give up what it
    // still holds, and flushed stops further reads.
    if (r < 0) {
      d.flushed = true;
      avcodec_send_packet(d.codec, nullptr);
      if (avcodec_receive_frame(d.codec, d.frame) == 0) {
        const AVStream* s = d.fmt->streams[d.stream];
        int64_t ts = d.frame->best_effort_timestamp;
        waitingMs_ = ts == AV_NOPTS_VALUE ? waitingMs_ + 40 : av_rescale_q(ts, s->time_base, AVRational{1, 1000});
        return true;
      }
      return false;
    }
    // Only this stream's packets reach the codec; the packet is released in every case.
    if (d.packet->stream_index == d.stream && avcodec_send_packet(d.codec, d.packet) < 0 && ++d.badPackets > kMaxBadPackets) {
      av_packet_unref(d.packet);
      return false;
    }
    av_packet_unref(d.packet);
  }
  return false;
}

// Converts f at its own size into image_, reusing the cached scaler and the image when the sizes
// match. A frame without a size, or without a scaler, leaves image_ and shownMs_ as they were.
void VideoFrames::Show(AVFrame* f, long long ms) {
  Decoder& d = *d_;
  if (f->width <= 0 || f->height <= 0) return;
  d.sws = sws_getCachedContext(d.sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                               AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!d.sws) return;
  // detach gives image_ its own pixels before they are written, so QImage copies of earlier
  // results keep their picture.
  if (image_.width() != f->width || image_.height() != f->height || image_.isNull())
    image_ = QImage(f->width, f->height, QImage::Format_ARGB32);
  else
    image_.detach();
  // Format_ARGB32 lies in memory as B, G, R, A on little-endian hosts, the byte order of
  // AV_PIX_FMT_BGRA; there is one plane with the image's stride.
  uint8_t* dst[4] = {image_.bits(), nullptr, nullptr, nullptr};
  int dstStride[4] = {static_cast<int>(image_.bytesPerLine()), 0, 0, 0};
  sws_scale(d.sws, f->data, f->linesize, 0, f->height, dst, dstStride);
  shownMs_ = ms;
  av_frame_unref(f);
}

// Inverse of DecodeNext's conversion. Example: 2000 ms in a 1/25 time base gives 50, plus
// start_time. AVSEEK_FLAG_BACKWARD lands on a key picture at or before it. Codec, waiting frame
// and times are emptied so the next FrameAt decodes forward from there.
void VideoFrames::SeekTo(long long ms) {
  Decoder& d = *d_;
  const AVStream* s = d.fmt->streams[d.stream];
  int64_t ts = av_rescale_q(ms, AVRational{1, 1000}, s->time_base);
  if (s->start_time != AV_NOPTS_VALUE) ts += s->start_time;
  av_seek_frame(d.fmt, d.stream, ts, AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(d.codec);
  av_frame_unref(d.frame);
  d.flushed = false;
  d.badPackets = 0;
  waitingMs_ = -1;
  shownMs_ = -1;
  ended_ = false;
}

const QImage& VideoFrames::FrameAt(long long ms, bool* changed) {
  Decoder& d = *d_;
  // Decoding only goes forward, so a time further back than the tolerance needs a seek.
  if (shownMs_ >= 0 && ms + kBackTolerance < shownMs_) SeekTo(ms);
  // The last picture due (the first one also before its time); those passed over are not
  // converted.
  bool have = false;
  long long candidateMs = -1;
  // Example: starting from nothing with pictures at 0, 40, 80 and 120 and ms 90, each of 0, 40 and
  // 80 becomes candidate in turn. 120 stays waiting, and only 80 is converted.
  for (int n = 0; n < kMaxFramesPerCall; ++n) {
    // A picture is decoded only when none waits; once the end is seen, ended_ blocks decoding
    // until a seek.
    if (waitingMs_ < 0 && (ended_ || !DecodeNext())) {
      ended_ = true;
      break;
    }
    // The very first picture is taken even when its time is after ms, so image_ stops being null
    // as soon as anything decodes.
    const bool first = image_.isNull() && !have;
    if (waitingMs_ > ms && !first) break;
    // The previous candidate is dropped unconverted.
    av_frame_unref(d.candidate);
    av_frame_move_ref(d.candidate, d.frame);
    candidateMs = waitingMs_;
    waitingMs_ = -1;
    have = true;
    if (first && candidateMs > ms) break;
  }
  if (have) Show(d.candidate, candidateMs);
  // changed is true only when a picture was converted in this call.
  if (changed) *changed = have;
  return image_;
}

}  // namespace ludora
