// Reading scenarios: words and quotes, comments, and a clear "line N: reason" for every
// malformed line.

#include <gtest/gtest.h>

#include "app/scenario/scenario.h"

namespace sk::scenario {
namespace {

TEST(ScenarioParse, WordsQuotesAndComments) {
    auto words = splitWords(R"(expect text Menu.ctext "800$ now"  # the cash label)");
    ASSERT_TRUE(words);
    EXPECT_EQ(*words, (std::vector<std::string>{"expect", "text", "Menu.ctext", "800$ now"}));
    auto hash = splitWords(R"(expect log "a # inside quotes")");
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->back(), "a # inside quotes");
}

TEST(ScenarioParse, AWholeScenarioKeepsItsLines) {
    auto s = parse(
        "# first launch\n"
        "seed 7\n"
        "fps 30\n"
        "pref Cash 800\n"
        "\n"
        "boot\n"
        "wait 9.5\n"
        "press Menu_Function Play\n"
        "input \"Mouse Scroll Wheel\" 0.2\n"
        "kill all head 5\n"
        "expect ad primary interstitial load 2\n"
        "expect text Menu.ctext 800$");
    ASSERT_TRUE(s) << s.error();
    ASSERT_EQ(s->commands.size(), 10u);
    EXPECT_EQ(s->commands[0].line, 2);
    EXPECT_EQ(s->commands[4].name, "wait");
    EXPECT_EQ(s->commands[4].line, 7);
    EXPECT_EQ(s->commands[6].args, (std::vector<std::string>{"Mouse Scroll Wheel", "0.2"}));
}

struct Broken {
    const char* text;
    const char* message;  // a part of the error
};

TEST(ScenarioParse, MalformedLinesNameTheirLineAndReason) {
    const Broken cases[] = {
        {"boot\nteleport 1 2", "line 2: expected: teleport X Y Z"},
        {"bogus 1", "line 1: unknown command 'bogus'"},
        {"wait 1", "line 1: 'wait' needs a running game"},
        {"boot\nseed 3", "line 2: 'seed' must come before boot"},
        {"boot\nwait -1", "line 2: the time must not be negative"},
        {"boot\nwait soon", "line 2: the time must be a number"},
        {"boot\nkill 0 head", "line 2: the number of enemies must be at least 1"},
        {"boot\nkill 2 knee", "line 2: the body part must be one of head, body"},
        {"boot\nexpect text Menu 5$", "line 2: expected TYPE.FIELD"},
        {"boot\nexpect ad tertiary banner show", "line 2: the network must be one of"},
        {"boot\nexpect weather sunny", "line 2: unknown expectation 'weather'"},
        {"boot\npress \"Menu_Function Play", "line 2: a quoted text is not closed"},
        {"pref Cash 3000000000", "line 1: a stored value must be a 32-bit whole number"},
        {"fps 0", "line 1: frames per second must be at least 1"},
        {"boot\ninput fire maybe", "line 2: the input state must be one of on, off"},
        {"boot\nwait nan", "line 2: the time must be a number"},
        {"clock 24", "line 1: the clock moves by a signed number of hours"},
        {"clock +soon", "line 1: the hours must be a number"},
        {"consent answer maybe", "line 1: the answer must be one of consent, dismiss"},
        {"consent answer dismiss -2", "line 1: the time must not be negative"},
        {"consent update-delay", "line 1: expected: consent update-delay SECONDS"},
        {"consent sometimes", "line 1: the consent line must be one of"},
        {"boot\nback now", "line 2: expected: back"},
        {"boot\nexpect apart AI", "line 2: expected: expect apart TYPE DISTANCE"},
        {"boot\nexpect count AI many", "line 2: the count must be a whole number"},
        {"boot\ninput fly on", "line 2: 'fly' is not an action (fire, aim,"},
        {"boot\ninput move-x fast", "line 2: the axis value must be a number, not 'fast'"},
    };
    for (const Broken& c : cases) {
        auto s = parse(c.text);
        ASSERT_FALSE(s) << c.text;
        EXPECT_NE(s.error().find(c.message), std::string::npos) << "got: " << s.error();
    }
}

} // namespace
} // namespace sk::scenario
