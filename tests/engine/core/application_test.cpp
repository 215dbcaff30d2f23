// Opening links: only http and https links reach the opener, as one argument
// with no shell; headless runs only log them.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/engine.h"

namespace mp {
namespace {

TEST(Application, OnlyPlainHttpLinksAreOpenable) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://example.org/app?id=1&x=2", true},
      {"http://example.org", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"market://details?id=x", false},
      {"https://", false},
      {"https://-flag", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Application::isOpenableUrl(c.url), c.ok) << c.url;
}

TEST(Application, TheOpenerGetsTheLinkAsOneArgument) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(MP_BINARY_DIR) / "opener-test";
  fs::create_directories(dir);
  fs::path out = dir / "args.txt";
  fs::remove(out);
  fs::path opener = dir / "fake-opener";
  {
    std::ofstream f(opener);
    // Written aside and renamed, so the file appears only with all of its content.
    f << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << ".part' && mv '" << out.string()
      << ".part' '" << out.string() << "'\n";
  }
  fs::permissions(opener, fs::perms::owner_all);
  Application::setUrlOpener(opener.string());
  Engine windowed(EngineConfig{false});
  const std::string url = "https://example.org/?q=$(touch%20x);echo";
  EXPECT_TRUE(Application::openUrl(url));
  // The opener runs detached; a generous bound only matters when it never writes.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::string count, arg;
  std::getline(in, count);
  std::getline(in, arg);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(arg, url);
  EXPECT_FALSE(Application::openUrl("file:///etc/passwd"));
  Application::setUrlOpener("xdg-open");
}

TEST(Application, QuitAsksTheEngineToStop) {
  Engine e;
  EXPECT_FALSE(e.quitRequested());
  Application::quit();
  EXPECT_TRUE(e.quitRequested());
}

}  // namespace
}  // namespace mp
