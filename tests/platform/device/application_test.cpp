/*
 * Checks what leaves the game for the system and what comes back: links, child processes, the quit
 * request, network reachability and touch axes. A link passes the URL check first, and the desktop
 * backend then gives it to a launcher as an argument list, which the process test shows reaching a
 * program with no shell between. The application tests swap in a desktop backend with a fake
 * launcher, or use the recorder that a test world starts with.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/device/application.h"
#include "platform/device/desktop_application.h"
#include "platform/device/process.h"
#include "platform/device/touch_axes.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

using ApplicationTest = testing::WorldTest;

TEST(BrowserUrl, OnlyWebAndStoreLinksPass) {
    const std::vector<std::string> store{"market"};
    for (const char* ok : {"https://example.com/page?a=1&b=2", "http://example.com", "HTTPS://EXAMPLE.COM",
                           "market://details?id=com.example.game", "Market://details?id=x"})
        EXPECT_TRUE(checkBrowserUrl(ok, store).ok()) << ok;

    struct Case { const char* url; const char* reason; };
    // Each reason is a part of the message, not the whole. "httpx" shows that the scheme is
    // compared whole and not by its beginning; an empty name, a leading dash or a leading space
    // counts as no scheme at all.
    const Case refused[] = {
        {"file:///etc/passwd", "only http, https and store links"},
        {"javascript:alert(1)", "only http, https and store links"},
        {"ftp://example.com", "only http, https and store links"},
        {"intent://scan/#Intent;scheme=x;end", "only http, https and store links"},
        {"httpx://example.com", "only http, https and store links"},
        {"example.com", "no scheme"},
        {"", "no scheme"},
        {"://example.com", "no scheme"},
        {"-https://example.com", "no scheme"},
        {" https://example.com", "no scheme"},
        {"/usr/bin/xterm", "no scheme"},
        {"https://example.com\n--help", "control characters"},
    };
    for (const Case& c : refused) {
        Status s = checkBrowserUrl(c.url, store);
        ASSERT_FALSE(s.ok()) << c.url;
        EXPECT_NE(s.message().find(c.reason), std::string::npos) << s.message();
        // Matters for the URL with a line break in it: the message must not repeat that break, or
        // one refusal would spread over two log lines.
        EXPECT_EQ(s.message().find('\n'), std::string::npos) << "the refusal is logged on one line";
    }
    EXPECT_FALSE(checkBrowserUrl("market://details?id=x", {}).ok()) << "store schemes are configured, not built in";
}

TEST_F(ApplicationTest, DesktopBackendHandsTheLinkToXdgOpenAsOneArgument) {
    std::vector<std::vector<std::string>> launched;
    // The launcher only notes its arguments and reports success, so no browser opens while the
    // test runs.
    auto backend = std::make_unique<DesktopApplicationBackend>([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return Status();
    });
    Application& app = world->service<Application>();
    app.setBackend(std::move(backend));

    // Spaces, quotes and shell signs are let through unchanged; they do no harm as long as the
    // link stays a single argument.
    const std::string tricky = "https://example.com/?q=1;rm -rf ~&x=$(id)`id`'\"";
    app.openUrl(tricky);
    app.openUrl("market://details?id=com.example");
    app.openUrl("file:///etc/passwd");
    // Three links went in and two came out: the file link stops at the check and leaves just the
    // log line looked for below.
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", tricky}));
    EXPECT_EQ(launched[1], (std::vector<std::string>{"xdg-open", "market://details?id=com.example"}));
    EXPECT_TRUE(logs->contains("link 'file:///etc/passwd' not opened: only http, https and store links go to the browser"));
}

TEST(Process, ArgumentsReachTheProgramVerbatimWithoutAShell) {
    std::string pattern = (std::filesystem::temp_directory_path() / "sk-process-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so the path may be taken from the string
    // only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    // through a shell these would make "a" and run "b", and make "c" + the output of echo
    auto pid = spawnProcess({"touch", (dir / "a;b").string(), (dir / "c$(echo d)").string()});
    ASSERT_TRUE(pid.ok()) << pid.error();
    auto status = waitProcess(*pid);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "a;b"));
    EXPECT_TRUE(std::filesystem::exists(dir / "c$(echo d)"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));
    EXPECT_FALSE(std::filesystem::exists(dir / "cd"));
    std::filesystem::remove_all(dir);

    // A program that can't be found is an error of the spawn itself, not an exit status to wait
    // for; an empty argument list fails too.
    auto missing = spawnProcess({"no-such-program-for-skirmish"});
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(spawnProcess({}).ok());
}

TEST_F(ApplicationTest, RecordingBackendKeepsLinksAndReportsTheReachabilitySet) {
    Application& app = world->service<Application>();
    app.openUrl("https://example.com/privacy");
    app.openUrl("anything:at-all");  // the recorder keeps what the game asked for
    EXPECT_EQ(app.recorder()->opened(), (std::vector<std::string>{"https://example.com/privacy", "anything:at-all"}));

    EXPECT_EQ(app.internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    app.recorder()->setReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(app.internetReachability(), NetworkReachability::NotReachable);

    EXPECT_FALSE(app.quitRequested());
    app.quit();
    // Asking twice is allowed and logs a single line.
    app.quit();
    EXPECT_TRUE(app.quitRequested());
    EXPECT_EQ(logs->count("application quit requested"), 1u);
}

TEST_F(ApplicationTest, TouchAxesByName) {
    TouchAxes& axes = world->service<TouchAxes>();
    EXPECT_FLOAT_EQ(axes.get("Mouse Scroll Wheel"), 0);
    // Reading an axis that was never set gives 0 and doesn't create it.
    EXPECT_FALSE(axes.has("Mouse Scroll Wheel"));
    axes.set("Mouse Scroll Wheel", 0.5f);
    axes.set("Horizontal", -1);
    // A second set replaces the value: 0.5 and then -0.25 reads as -0.25, not as the sum 0.25.
    axes.set("Mouse Scroll Wheel", -0.25f);
    EXPECT_FLOAT_EQ(axes.get("Mouse Scroll Wheel"), -0.25f);
    EXPECT_FLOAT_EQ(axes.get("Horizontal"), -1);
    EXPECT_FLOAT_EQ(axes.get("mouse scroll wheel"), 0) << "names compare exactly";
}

}  // namespace
}  // namespace sk
