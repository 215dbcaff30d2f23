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

// Checks which links may be opened and what happens to one that is. The first test asks only the
// URL filter; the next runs a small script as the opener and reads back the arguments it received.
// The last two cover the pause between links and the quit request. The opener is a static setting,
// so a test that changes it puts the default back.
TEST(Application, OnlyPlainHttpLinksAreOpenable) {
  struct Case {
    const char* url;
    bool ok;
  };
  // One address has many spellings: 2130706433 is 127 * 2^24 + 1, and 0x7f and 0177 are both 127,
  // so all three name this machine. Comparing the host as text would miss them.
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
      {"https://example.org:8443/x", true},
      {"https://93.184.216.34/", true},
      {"https://[2606:2800:220:1::1]/", true},
      // this machine and private networks, in every spelling a resolver takes
      {"http://localhost/", false},
      {"http://LocalHost./admin", false},
      {"http://printer.local/", false},
      {"http://127.0.0.1:8080/", false},
      {"http://127.1/", false},
      {"http://2130706433/", false},
      {"http://0x7f.0.0.1/", false},
      {"http://0177.0.0.1/", false},
      {"http://10.1.2.3/", false},
      {"http://172.20.0.1/", false},
      {"http://192.168.1.1/", false},
      {"http://169.254.169.254/latest/meta-data", false},
      {"http://0.0.0.0/", false},
      {"http://[::1]/", false},
      {"http://[fe80::1]/", false},
      {"http://[fd00::1]/", false},
      {"http://[::ffff:127.0.0.1]/", false},
      {"http://router/", false},
      // a host that is not what it shows
      {"https://example.org@127.0.0.1/", false},
      {"https://user:pw@example.org/", false},
      {"https://ex\xc3\xa4mple.org/", false},
      {"https://xn--exmple-cua.org/", true},
      {"https://exa%6dple.org/", false},
      {"https://example.org:/", false},
      {"https://example.org:99999999/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Application::isOpenableUrl(c.url), c.ok) << c.url;
}

TEST(Application, TheOpenerGetsTheLinkAsOneArgument) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(MP_BINARY_DIR) / "opener-test";
  fs::create_directories(dir);
  fs::path out = dir / "args.txt";
  // A file from an earlier run would end the wait below at once and be read as this run's result.
  fs::remove(out);
  fs::path opener = dir / "fake-opener";
  {
    // The inner block closes the stream before the script is run, so its text is complete by then.
    std::ofstream f(opener);
    // Written aside and renamed, so the file appears only with all of its content.
    f << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << ".part' && mv '" << out.string()
      << ".part' '" << out.string() << "'\n";
  }
  fs::permissions(opener, fs::perms::owner_all);
  ASSERT_TRUE(Application::setUrlOpener(opener.string()));
  // Not headless, since a headless run would only log the link and never start the script.
  Engine windowed(EngineConfig{false});
  // A shell would act on $( ) and the semicolon, so getting the same text back in one argument
  // shows that none was involved.
  const std::string url = "https://example.org/?q=$(touch%20x);echo";
  EXPECT_TRUE(Application::openUrl(url));
  // The opener runs detached; a generous bound only matters when it never writes.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // If the script never wrote, the reads leave both strings empty and the checks fail.
  std::ifstream in(out);
  std::string count, arg;
  std::getline(in, count);
  std::getline(in, arg);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(arg, url);
  EXPECT_FALSE(Application::openUrl("file:///etc/passwd"));
  (void)Application::setUrlOpener(Application::kDefaultUrlOpener);
}

TEST(Application, LinksOpenAtMostOneASecondAndOnlyThroughAnAbsoluteOpener) {
  EXPECT_FALSE(Application::setUrlOpener("xdg-open")) << "a name looked up in PATH";
  Engine headless(EngineConfig{true});
  EXPECT_TRUE(Application::openUrl("https://example.org/a"));
  EXPECT_FALSE(Application::openUrl("https://example.org/b")) << "a second link at once";
  // Waits out the interval plus 0.05 s, so the next link does not land right on the limit.
  std::this_thread::sleep_for(std::chrono::duration<double>(Application::kLinkIntervalSeconds + 0.05));
  EXPECT_TRUE(Application::openUrl("https://example.org/c"));
}

TEST(Application, QuitAsksTheEngineToStop) {
  Engine e;
  EXPECT_FALSE(e.quitRequested());
  // Takes no engine, yet e must see the request, so e has to exist before the call.
  Application::quit();
  EXPECT_TRUE(e.quitRequested());
}

}  // namespace
}  // namespace mp
