// The entry of the media module: the program opens it at the first sound, tune, video, tone or
// media control string, so that the sound server's client, FFmpeg's codecs and the mixer's threads
// are loaded and started by the publications that play media only.
#include "platform/media/media.h"
#include "platform/qt/modules.h"

extern "C" __attribute__((visibility("default"))) ludora::MediaControlService* ludora_media_control(
    const ludora::MediaSetup& setup) {
  auto* media = new ludora::MixerMediaControl(setup.videoParent);
  media->resolveFile = setup.resolveFile;
  return media;
}
