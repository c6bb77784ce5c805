// Reading scenarios: words and quotes, comments, and a clear "line N: reason" for every
// malformed line.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "app/scenario/scenario.h"
#include "platform/ads/ad_timeline.h"

namespace sk::scenario {
namespace {

// Covers the splitter on its own, before any command is looked up. A # outside quotes starts a
// comment and the rest of the line is dropped, while the quotes are stripped and hold their text
// together, so `"800$ now"` comes back as one word of four.
TEST(ScenarioParse, WordsQuotesAndComments) {
    auto words = splitWords(R"(expect text Menu.ctext "800$ now"  # the cash label)");
    ASSERT_TRUE(words);
    EXPECT_EQ(*words, (std::vector<std::string>{"expect", "text", "Menu.ctext", "800$ now"}));
    // Inside quotes a # is ordinary text. A splitter that cut comments before it looked at quotes
    // would lose the closing quote here.
    auto hash = splitWords(R"(expect log "a # inside quotes")");
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->back(), "a # inside quotes");
}

// Parses twelve lines as one scenario. Commands before boot set things up, and those after it need
// a running game, so the order of the lines is part of what makes this text valid.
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
    // Twelve lines less the comment and the blank one leave ten commands.
    ASSERT_EQ(s->commands.size(), 10u);
    EXPECT_EQ(s->commands[0].line, 2);
    EXPECT_EQ(s->commands[4].name, "wait");
    EXPECT_EQ(s->commands[4].line, 7);
    // The arguments leave out the command's own name, and the quoted axis name stays one argument.
    EXPECT_EQ(s->commands[6].args, (std::vector<std::string>{"Mouse Scroll Wheel", "0.2"}));
}

// One malformed scenario and the text its error must contain.
struct Broken {
    std::string text;
    const char* message;  // a part of the error
};

TEST(ScenarioParse, MalformedLinesNameTheirLineAndReason) {
    // Messages are matched by a part, so a case may stop where the exact wording does not matter:
    // `did you mean 'look-` accepts either axis as the nearest word. The same text may appear
    // twice to check two parts of one long message. Limits that depend on the frame rate are
    // derived: a day is 86400 seconds, so 60 frames a second allow 5184000 frames and `fps 30`
    // allows 2592000. Each such case asks for one frame more.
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
        {"boot\nexpect weather sunny", "line 2: the expectation must be one of scene, pref,"},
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
        {"boot\ninput fly on", "line 2: the input (an action, `pause` or an axis) must be one of fire, aim,"},
        {"boot\ninput move-x fast", "line 2: the axis value must be a number, not 'fast'"},
        // misspelt words are named with the nearest word the line takes
        {"boot\ninput mvoe-x 1", "not 'mvoe-x' (did you mean 'move-x'?)"},
        {"boot\ninput look-z 1", "not 'look-z' (did you mean 'look-"},
        {"boot\nexpect ad primary banner shwo", "the ad event must be one of initialize,"},
        {"boot\nexpect ad primary banner shwo", "(did you mean 'show'?)"},
        {"boot\nexpect ad primary banner show -1", "line 2: the count must not be negative"},
        {"bogus 1", "(did you mean 'boot'?)"},
        {"ads latncy primary 1", "line 1: the ads line must be one of primary, secondary, app-open, latency, outcome"},
        {"ads outcome explode", "line 1: the outcome must be one of complete, skip, close, fail"},
        {"ads latency primary -1", "line 1: the time must not be negative"},
        {"ads secondary init maybe", "line 1: the initialisation must be one of ok, fail"},
        // a day of game time at most, and numbers only
        {"boot\nwait 1e9", "line 2: the time must be at most 86400 (a day), not '1e9'"},
        {"boot\nwait 1e308", "line 2: the time must be at most 86400 (a day)"},
        {"boot\nwait inf", "line 2: the time must be a number, not 'inf'"},
        {"boot\nframes 5184001", "line 2: the frame count must be at most 5184000 (a day at 60 frames a second)"},
        {"fps 30\nboot\nframes 2592001", "line 3: the frame count must be at most 2592000 (a day at 30 frames"},
        {"fps 1001", "line 1: frames per second must be at most 1000"},
        {"seed 99999999999999999999", "line 1: the seed must be a whole number from 0 to 9223372036854775807, not"},
        // a word too long for a message is cut
        {"boot\nexpect ad " + std::string(500, 'x'), "not 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'"},
        // no command at all
        {"", "no command"},
        {"# only a comment\n\n   \n", "no command"},
    };
    for (const Broken& c : cases) {
        auto s = parse(c.text);
        // Fatal, because the next line reads the error, which a successful parse does not have.
        // The first case that parses therefore ends the test and later ones are not tried. The cut
        // to 80 characters keeps the case with 500 letters readable.
        ASSERT_FALSE(s) << c.text.substr(0, 80);
        EXPECT_NE(s.error().find(c.message), std::string::npos) << "got: " << s.error();
    }
}

// Optional words are taken by their kind: a count is a number, a placement any other word.
struct Read {
    // A line to be parsed after boot, without the boot itself.
    std::string text;
    Verb verb;
    std::vector<std::pair<std::string, std::string>> words;  // slot, word; "" for a slot left out
};

TEST(ScenarioParse, EachLineIsTheFormItsWordsFill) {
    // Several cases share their first words and differ in the form chosen: `ads secondary on` sets
    // the fill, while `ads secondary init fail` sets the initialisation. Where COUNT is left out,
    // `top-left-small` must pass over it and land in PLACEMENT.
    const Read cases[] = {
        {"expect ad primary banner show 2 top-left-small", Verb::ExpectAd, {{"COUNT", "2"}, {"PLACEMENT", "top-left-small"}}},
        {"expect ad primary banner show top-left-small", Verb::ExpectAd, {{"COUNT", ""}, {"PLACEMENT", "top-left-small"}}},
        {"expect ad consent form closed 3", Verb::ExpectAd, {{"COUNT", "3"}, {"PLACEMENT", ""}}},
        {"ads secondary on", Verb::AdsFill, {{"the network", "secondary"}, {"the fill", "on"}}},
        {"ads secondary init fail", Verb::AdsSecondaryInit, {{"the initialisation", "fail"}}},
        {"ads outcome skip", Verb::AdsOutcome, {{"the outcome", "skip"}, {"the network", ""}}},
        {"ads outcome fail secondary", Verb::AdsOutcome, {{"the outcome", "fail"}, {"the network", "secondary"}}},
        {"ads latency primary 2.5", Verb::AdsLatency, {{"SECONDS", "2.5"}}},
        {"input pause off", Verb::InputPause, {{"the input state", "off"}}},
        {"input \"Mouse Scroll Wheel\" -0.5", Verb::InputAxis, {{"AXIS", "Mouse Scroll Wheel"}, {"VALUE", "-0.5"}}},
        {"kill all head", Verb::Kill, {{"N", "all"}, {"DISTANCE", ""}}},
        {"consent answer dismiss", Verb::ConsentAnswer, {{"the answer", "dismiss"}, {"AFTER_SECONDS", ""}}},
    };
    for (const Read& c : cases) {
        SCOPED_TRACE(c.text);
        // The boot line in front lets commands that need a running game parse. It also makes the
        // line under test the last command, which is why back() finds it.
        auto s = parse("boot\n" + c.text);
        ASSERT_TRUE(s) << s.error();
        const Command& line = s->commands.back();
        EXPECT_EQ(line.verb, c.verb);
        // Words are looked up by slot name, not position, so an optional slot left out reads as
        // empty and does not shift those after it.
        for (const auto& [slot, word] : c.words) EXPECT_EQ(line.word(slot), word) << slot;
    }
}

// Every verb has its one form, and the words the reader offers for the ad timeline are the
// timeline's own.
TEST(ScenarioGrammar, EveryVerbHasOneFormAndTheAdWordsAreTheTimelines) {
    std::set<Verb> seen;
    // insert().second is false when the verb is already in the set, so a second form for one verb
    // fails here and prints its usage.
    for (const Form& f : forms()) EXPECT_TRUE(seen.insert(f.verb).second) << usage(f);
    // Together with the uniqueness check, this count shows that no verb lacks a form. It relies on
    // ExpectAd being the last verb and on the values running from 0 without gaps; a verb added
    // after ExpectAd needs this line changed.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(Verb::ExpectAd) + 1);
    const Form& ad = formOf(Verb::ExpectAd);
    EXPECT_EQ(usage(ad), "expect ad NETWORK KIND EVENT [COUNT] [PLACEMENT]");
    // Slots are counted from the word after `expect`: `ad` is 0, NETWORK 1, KIND 2 and EVENT 3.
    // The two iterators come from separate calls, so adEventWords() must give access to the same
    // sequence each time.
    EXPECT_EQ(ad.slots[3].words, std::vector<std::string>(ads::adEventWords().begin(), ads::adEventWords().end()));
    // The comparison above follows whatever the timeline lists; this literal pins how the list
    // ends.
    EXPECT_EQ(ad.slots[3].words.back(), "reward");
    EXPECT_EQ(ad.slots[1].words, (std::vector<std::string>{"primary", "secondary", "consent"}));
}

// docs/scenarios.md shows the reader's own table, between its markers.
TEST(ScenarioGrammar, TheDocsCommandTableIsTheReadersTable) {
    std::ifstream in(SKIRMISH_DOCS_DIR "/scenarios.md");
    ASSERT_TRUE(in) << "cannot read " SKIRMISH_DOCS_DIR "/scenarios.md";
    std::ostringstream text;
    text << in.rdbuf();
    // The begin marker includes its newline and the end marker does not. The text between them
    // thus starts at the table's first character and keeps the newline that precedes the end
    // marker.
    const std::string doc = text.str(), begin = "<!-- commands: begin -->\n", end = "<!-- commands: end -->";
    const auto from = doc.find(begin), to = doc.find(end);
    ASSERT_NE(from, std::string::npos) << "docs/scenarios.md has no " << begin;
    ASSERT_NE(to, std::string::npos) << "docs/scenarios.md has no " << end;
    // With the 25-character begin marker found at 100 and the end marker at 400, this takes 275
    // characters from 125.
    const std::string shown = doc.substr(from + begin.size(), to - from - begin.size());
    // A plain comparison instead of EXPECT_EQ, so that a mismatch can leave the whole expected
    // table in a file ready to paste. Any difference counts, spaces and newlines included.
    if (shown != commandsTable()) {
        const std::string fresh = ::testing::TempDir() + "/scenario_commands.md";
        // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
        // closed before the failure message names it.
        std::ofstream(fresh) << commandsTable();
        ADD_FAILURE() << "docs/scenarios.md's command table is not the reader's: the reader's is in " << fresh
                      << "; put it between the markers";
    }
}

} // namespace
} // namespace sk::scenario
