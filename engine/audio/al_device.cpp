#include "engine/audio/al_device.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"

namespace mp {

namespace {

bool hasAlsaCard() {
  std::ifstream cards("/proc/asound/cards");
  std::string line;
  while (std::getline(cards, line))
    if (line.find('[') != std::string::npos) return true;  // " 0 [PCH  ]: HDA-Intel - ..."
  return false;
}

bool hasPulseServer() {
  if (std::getenv("PULSE_SERVER")) return true;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return run && std::filesystem::exists(std::filesystem::path(run) / "pulse" / "native", ec);
}

/// The playback backends worth trying here, for ALSOFT_DRIVERS; empty if none.
std::string playbackDrivers() {
  std::string list;
  auto add = [&](const char* d) { list += (list.empty() ? "" : ",") + std::string(d); };
  if (hasPulseServer()) add("pulse");
  if (hasAlsaCard()) add("alsa");
  std::error_code ec;
  if (std::filesystem::exists("/dev/dsp", ec)) add("oss");
  return list;
}

extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

/// ALSA prints its own complaints (a missing card, a bad configuration) to
/// standard error; OpenAL loads the same library, so a silent handler set here
/// holds for it too. The library stays loaded for the run.
void silenceAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(quietAlsa);
}

/// Once, before OpenAL reads its settings: its own log off unless asked for,
/// ALSA quiet, and only backends the machine has. Returns whether playback is worth trying.
bool configureOnce() {
#ifdef __EMSCRIPTEN__
  return true;  // WebAudio: the browser picks the output
#endif
  static const bool usable = [] {
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    silenceAlsa();
    if (const char* user = std::getenv("ALSOFT_DRIVERS"); user && *user) return true;
    std::string drivers = playbackDrivers();
    // "null" keeps OpenAL from falling back to a backend that would complain.
    setenv("ALSOFT_DRIVERS", drivers.empty() ? "null" : drivers.c_str(), 1);
    return !drivers.empty();
  }();
  return usable;
}

bool gWarned = false;
void warnOnce(const std::string& what) {
  if (gWarned) return;
  gWarned = true;
  Log::warn(what);
}

}  // namespace

std::unique_ptr<AlDevice> AlDevice::open(bool playback, int sampleRate, int periodFrames, int sources) {
  bool worthTrying = configureOnce();
  std::unique_ptr<AlDevice> d(new AlDevice);
  if (playback && !worthTrying) warnOnce("no audio output on this machine; the game runs silent");
  if (playback && worthTrying) {
    d->device_ = alcOpenDevice(nullptr);
    if (d->device_) {
#ifdef __EMSCRIPTEN__
      // WebAudio keeps its own period and refuses ALC_REFRESH; at the device's
      // own rate nothing is resampled, and the context the page made early fits.
      (void)periodFrames;
      const ALCint attrs[] = {ALC_MONO_SOURCES, sources, 0};
#else
      const ALCint refresh = std::max(1, sampleRate / std::max(periodFrames, 1));
      const ALCint attrs[] = {ALC_FREQUENCY, sampleRate, ALC_REFRESH, refresh, ALC_MONO_SOURCES, sources, 0};
#endif
      d->context_ = alcCreateContext(d->device_, attrs);
      if (!d->context_) {
        alcCloseDevice(d->device_);
        d->device_ = nullptr;
      }
    }
    if (d->device_) {
      d->playback_ = true;
      ALCint rate = 0;
      alcGetIntegerv(d->device_, ALC_FREQUENCY, 1, &rate);
      d->sampleRate_ = rate > 0 ? rate : sampleRate;
      d->makeCurrent();
      return d;
    }
    warnOnce("the audio device did not open; the game runs silent");
  }
  d->device_ = alcLoopbackOpenDeviceSOFT(nullptr);
  if (d->device_) {
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                            ALC_FREQUENCY, sampleRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_MONO_SOURCES, sources, 0};
    d->context_ = alcCreateContext(d->device_, attrs);
  }
  if (!d->context_) {
    if (d->device_) alcCloseDevice(d->device_);
    warnOnce("OpenAL could not start; the game runs silent");
    return nullptr;
  }
  d->sampleRate_ = sampleRate;
  d->makeCurrent();
  return d;
}

AlDevice::~AlDevice() {
  if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
  if (context_) alcDestroyContext(context_);
  if (device_) alcCloseDevice(device_);
}

void AlDevice::makeCurrent() const { alcMakeContextCurrent(context_); }

void AlDevice::render(float* out, int frames) {
  if (!playback_ && frames > 0) alcRenderSamplesSOFT(device_, out, frames);
}

}  // namespace mp
