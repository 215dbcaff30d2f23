#include "engine/core/application.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cctype>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"

extern char** environ;

namespace mp {

#ifdef __EMSCRIPTEN__
// In the browser a link opens in a new tab, cut off from the game's page.
EM_JS(void, openInNewTab, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });
#endif

namespace {
std::string& opener() {
  static std::string o = "xdg-open";
  return o;
}
}  // namespace

namespace {
bool gDemo = false;
}

bool Application::demo() { return gDemo; }
void Application::setDemo(bool on) { gDemo = on; }

void Application::quit() {
  if (auto* e = Engine::currentOrNull()) e->requestQuit();
}

bool Application::isOpenableUrl(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("https://")) rest = url.substr(8);
  else if (url.starts_with("http://")) rest = url.substr(7);
  else return false;
  if (rest.empty() || rest[0] == '/' || rest[0] == '-') return false;
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

void Application::setUrlOpener(std::string program) { opener() = std::move(program); }

bool Application::openUrl(std::string_view url) {
  if (!isOpenableUrl(url)) {
    Log::warnf("link refused (only http and https links open): \"{}\"", url);
    return false;
  }
  auto* e = Engine::currentOrNull();
  if (!e || e->headless()) {
    Log::warnf("headless: would open link {}", url);
    return true;
  }
#ifdef __EMSCRIPTEN__
  openInNewTab(std::string(url).c_str());
  return true;
#else
  std::string prog = opener();
  std::string arg(url);
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) {
    Log::warnf("could not start {} to open a link", prog);
    return false;
  }
  // Reap the opener without holding up the frame.
  std::thread([pid] { int st = 0; waitpid(pid, &st, 0); }).detach();
  return true;
#endif
}

}  // namespace mp
