/*
 * Connects a Mixer to the default SDL output. open starts the audio subsystem and a device, start
 * attaches a mixer and unpauses, and from then on SDL's thread calls callback for each buffer.
 * mixer_ is shared with that thread, so it is changed under the device lock.
 */
#include "engine/audio/sdl_audio_device.h"

#include <SDL.h>

#include <cstring>

#include "engine/audio/mixer.h"
#include "engine/core/log.h"

namespace mp {

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(int preferredRate, int bufferFrames) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::warnf("no audio device ({}); sound runs silent", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SdlAudioDevice> d(new SdlAudioDevice());
  SDL_AudioSpec want{}, have{};
  want.freq = preferredRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = Uint16(bufferFrames);
  want.callback = &SdlAudioDevice::callback;
  want.userdata = d.get();
  // Format and channels are fixed (SDL converts); only the rate may change.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    Log::warnf("cannot open the audio device ({}); sound runs silent", SDL_GetError());
    // id_ is still 0, so the destructor will do nothing and the subsystem has to be released here.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  d->id_ = id;
  // A mixer must run at this rate: one built for 44100 Hz would play about 9% fast on a 48000 Hz
  // device.
  d->sampleRate_ = have.freq;
  return d;
}

SdlAudioDevice::~SdlAudioDevice() {
  if (!id_) return;
  SDL_CloseAudioDevice(id_);  // waits for a running callback
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::start(Mixer& mixer) {
  SDL_LockAudioDevice(id_);
  mixer_ = &mixer;
  SDL_UnlockAudioDevice(id_);
  SDL_PauseAudioDevice(id_, 0);
}

void SdlAudioDevice::stop() {
  SDL_PauseAudioDevice(id_, 1);
  SDL_LockAudioDevice(id_);
  mixer_ = nullptr;
  SDL_UnlockAudioDevice(id_);
}

void SdlAudioDevice::callback(void* self, unsigned char* stream, int bytes) {
  auto* d = static_cast<SdlAudioDevice*>(self);
  constexpr int kFrameBytes = 2 * int(sizeof(float));
  if (!d->mixer_) {
    std::memset(stream, 0, size_t(bytes));
    return;
  }
  // One stereo float frame takes 8 bytes, so a 4096-byte buffer asks for 512 frames.
  d->mixer_->mix(reinterpret_cast<float*>(stream), bytes / kFrameBytes);
}

}  // namespace mp
