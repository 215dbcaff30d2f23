#include "engine/core/application.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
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
  static std::string o(Application::kDefaultUrlOpener);
  return o;
}

/// When the last link was handed on; links come at most one per kLinkIntervalSeconds.
std::optional<std::chrono::steady_clock::time_point>& lastLink() {
  static std::optional<std::chrono::steady_clock::time_point> t;
  return t;
}

bool isPrivateV4(std::uint32_t a) {
  const auto in = [a](std::uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
  return in(0x00000000, 8) ||   // "this network"
         in(0x0a000000, 8) ||   // private
         in(0x64400000, 10) ||  // carrier-grade NAT
         in(0x7f000000, 8) ||   // loopback
         in(0xa9fe0000, 16) ||  // link-local
         in(0xac100000, 12) ||  // private
         in(0xc0000000, 24) ||  // protocol assignments
         in(0xc0a80000, 16) ||  // private
         in(0xc6120000, 15) ||  // benchmarking
         in(0xe0000000, 4) ||   // multicast
         in(0xf0000000, 4);     // reserved, broadcast
}

bool isPrivateV6(const in6_addr& a) {
  const unsigned char* b = a.s6_addr;
  static constexpr unsigned char kZero[16] = {};
  if (std::memcmp(b, kZero, 15) == 0 && (b[15] == 0 || b[15] == 1)) return true;  // unspecified, loopback
  if ((b[0] & 0xfe) == 0xfc) return true;                                        // unique local
  if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return true;                        // link-local
  if (b[0] == 0xff) return true;                                                 // multicast
  static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(b, kMapped, 12) == 0 || std::memcmp(b, kZero, 12) == 0) {  // an IPv4 address inside
    return isPrivateV4(std::uint32_t(b[12]) << 24 | std::uint32_t(b[13]) << 16 | std::uint32_t(b[14]) << 8 | b[15]);
  }
  return false;
}

/// Whether a link's host is a public name or address: plain ASCII letters,
/// digits, dots and hyphens, and not this machine or a private network.
bool isPublicHost(std::string_view host) {
  if (host.starts_with('[')) {
    if (!host.ends_with(']')) return false;
    std::string literal(host.substr(1, host.size() - 2));
    in6_addr a{};
    return inet_pton(AF_INET6, literal.c_str(), &a) == 1 && !isPrivateV6(a);
  }
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty() || host.size() > 253) return false;
  for (unsigned char c : host)
    if (!std::isalnum(c) && c != '.' && c != '-') return false;  // no other script, no %-escapes
  std::string lower(host);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "localhost" || lower.ends_with(".localhost") || lower.ends_with(".local") ||
      lower.ends_with(".internal") || lower.ends_with(".home.arpa")) {
    return false;
  }
  // inet_aton reads every form a resolver takes: 127.1, 0x7f.0.0.1, 2130706433, 0177.0.0.1.
  in_addr a{};
  if (inet_aton(lower.c_str(), &a) != 0) return !isPrivateV4(ntohl(a.s_addr));
  return lower.find('.') != std::string::npos;  // a bare name resolves inside the local network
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
    if (c <= ' ' || c == 0x7f || c >= 0x80) return false;
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  // Credentials before an '@' would let the shown name differ from the host.
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  if (const auto colon = authority.rfind(':'); colon != std::string_view::npos && !authority.ends_with(']')) {
    const std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
    host = authority.substr(0, colon);
  }
  return isPublicHost(host);
}

bool Application::setUrlOpener(std::string program) {
  if (!std::filesystem::path(program).is_absolute()) {
    Log::warnf("link opener refused: \"{}\" is not an absolute path", program);
    return false;
  }
  opener() = std::move(program);
  return true;
}

bool Application::openUrl(std::string_view url) {
  if (!isOpenableUrl(url)) {
    Log::warnf("link refused (only http and https links to public hosts open): \"{}\"", url);
    return false;
  }
  const auto now = std::chrono::steady_clock::now();
  if (lastLink() && now - *lastLink() < std::chrono::duration<double>(kLinkIntervalSeconds)) {
    Log::warnf("link refused (at most one link a second): \"{}\"", url);
    return false;
  }
  lastLink() = now;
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
  // By its absolute path: a PATH entry cannot put another program in its place.
  if (posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) {
    Log::warnf("could not start {} to open a link", prog);
    return false;
  }
  // Reap the opener without holding up the frame.
  std::thread([pid] { int st = 0; waitpid(pid, &st, 0); }).detach();
  return true;
#endif
}

}  // namespace mp
