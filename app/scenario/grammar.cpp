/*
 * Builds the table of scenario command forms and puts its rows into words. Small helpers make one
 * slot each, makeForms combines them into rows, and forms() builds the table once and hands out
 * that same table afterwards. usage and commandsTable turn rows back into text, while lineNoun and
 * nearestWord supply wording for the reader's error messages. The reader tries the rows of a
 * command in table order and keeps pointers to their slots, so row order counts and the table must
 * stay unchanged once built.
 */
#include "app/scenario/grammar.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include "app/scenario/input_words.h"
#include "platform/ads/ad_timeline.h"

namespace sk::scenario {

namespace {

using Kind = Slot::Kind;

// A literal has neither name nor `what`: usage prints words[0] and the reader compares with it. It
// still takes up one argument of the line, so the slots after it keep their places.
Slot lit(std::string word) {
    Slot s;
    s.kind = Kind::Literal;
    s.words = {std::move(word)};
    return s;
}

// Written out in the usage ("on|off") when it has no name.
Slot choice(std::string what, std::vector<std::string> words, std::string name = {}) {
    // Command::arg looks a slot up by `what` when its name is empty, so for a choice written out
    // that text is a look-up key as well as message wording. Changing it means changing whoever
    // asks for the argument by it.
    Slot s;
    s.kind = Kind::Choice;
    s.what = std::move(what);
    s.words = std::move(words);
    s.name = std::move(name);
    return s;
}

// Both ends are inclusive. They are held as doubles because Slot shares min and max between whole
// and fractional kinds.
Slot integer(std::string name, std::string what, double min, double max) {
    Slot s;
    s.kind = Kind::Integer;
    s.name = std::move(name);
    s.what = std::move(what);
    s.min = min;
    s.max = max;
    return s;
}

// Built on integer() for the shared fields; the kind is then replaced, which is what lets the
// reader take a fraction such as 0.5.
Slot number(std::string name, std::string what, double min, double max) {
    Slot s = integer(std::move(name), std::move(what), min, max);
    s.kind = Kind::Number;
    return s;
}

// The reader takes whatever word stands at a text slot, so an optional text slot leaves nothing
// for a slot behind it. Put it last in its form.
Slot text(std::string name, std::string what) {
    Slot s;
    s.kind = Kind::Text;
    s.name = std::move(name);
    s.what = std::move(what);
    return s;
}

// Parsing checks at most the shape of such a word (a dot with something on both sides for
// TYPE.FIELD and TYPE.OPERATION). Whether the game knows the name is left to Host::checkNames,
// once there is a world to ask.
Slot gameName(std::string name, std::string what, GameName game) {
    Slot s = text(std::move(name), std::move(what));
    s.kind = Kind::Name;
    s.game = game;
    return s;
}

// An optional slot is passed over when the word is of another kind, and the same word is then
// tried on the next slot. In `expect ad`, a word that is no number skips COUNT and lands in
// PLACEMENT. A whole number above 1000000 is of COUNT's kind, so it is reported as out of range
// and does not become a placement.
Slot optional(Slot s) {
    s.optional = true;
    return s;
}

// The text only replaces the wording in messages and in the docs table. The value is still tested
// against min and max, so the two have to be kept in agreement by hand.
Slot withRange(Slot s, std::string range) {
    s.range = std::move(range);
    return s;
}

// Takes the words of a table of pairs such as kInputActions, so the grammar offers just what those
// tables hold and a control added there appears here without another edit.
template <class Table>
std::vector<std::string> firstWords(const Table& table) {
    std::vector<std::string> out;
    // emplace_back, because a std::string is made from a string_view only by an explicit
    // constructor, which push_back would not call.
    for (const auto& entry : table) out.emplace_back(entry.first);
    return out;
}

// Copies the words into strings of their own, since Slot::words owns its text.
template <class Span>
std::vector<std::string> strings(const Span& span) {
    return {span.begin(), span.end()};
}

Slot onOff(std::string what) { return choice(std::move(what), {"on", "off"}); }

// A double holds both ends of the 32-bit range exactly, so the test at the edge does not round:
// 2147483647 passes and 2147483648 is refused.
constexpr double kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<std::int32_t>::max();
// Seeds come in through --seed as well, and both reach the world as a signed 64-bit value.
constexpr double kSeedMax = 9223372036854775807.0;
// Far past any level's edge, and short of the values a float cannot hold.
constexpr double kFarAway = 100000;

// Several rows may share a command; the line's later words tell them apart. `ads secondary on`
// fits the fill row, while `ads secondary init ok` fails there at its second word and is taken by
// the row with the two literals. If two rows could take the same words, the earlier one would win,
// so check a new row against its neighbours.
std::vector<Form> makeForms() {
    const Slot seconds = number("SECONDS", "the time", 0, kDaySeconds);
    // The runner narrows this value to std::int32_t when it stores it, so the limits here are what
    // keep that cast from changing the number.
    const Slot stored = withRange(integer("N", "a stored value", kInt32Min, kInt32Max), "a 32-bit whole number");
    // Shared by the expectations that look at a field, so they ask for it under one name and
    // describe it in the same words.
    const Slot typeField = gameName("TYPE.FIELD", "the field", GameName::TypeField);
    const Slot storedKey = gameName("KEY", "the key", GameName::PrefKey);
    // The axis choice joins two lists: the driver's own axis words and the touch axes under their
    // own names. A touch axis such as Mouse Scroll Wheel has spaces in it, so a scenario has to
    // write it in double quotes to make it one word.
    std::vector<std::string> axes = firstWords(kInputAxes);
    for (std::string_view touch : kTouchAxes) axes.emplace_back(touch);
    // The maximum of 86400 * 60 = 5184000 holds for 60 frames a second. With framesOfADay set the
    // reader works out the limit from the scenario's own rate instead: at `fps 30` it is 2592000.
    Slot frameCount = integer("N", "the frame count", 0, kDaySeconds * 60);
    frameCount.framesOfADay = true;
    Slot enemies = integer("N", "the number of enemies", 1, 1000);
    // An integer slot that also has words takes either. The reader compares with the words before
    // it tries a number, and usage shows the slot as `N|all`.
    enemies.words = {"all"};

    // clang-format off
    return {
        {Verb::Seed, "seed", {withRange(integer("N", "the seed", 0, kSeedMax), "a whole number from 0 to 9223372036854775807")},
         Phase::BeforeBoot,
         "the seed of the run's random numbers (`--seed` stands in front of it)"},
        {Verb::Fps, "fps", {integer("N", "frames per second", 1, kMostFps)}, Phase::BeforeBoot,
         "frames per second of real time (60 unless given)"},
        {Verb::Pref, "pref", {storedKey, stored}, Phase::Anywhere, "set a stored integer"},
        {Verb::PrefText, "pref-text", {storedKey, text("TEXT", "the text")}, Phase::Anywhere,
         "set a stored text"},
        {Verb::AdsFill, "ads", {choice("the network", {"primary", "secondary", "app-open"}), onOff("the fill")},
         Phase::Anywhere,
         "whether the simulated network fills its loads (`app-open`: the primary network's app-open ad alone)"},
        {Verb::AdsLatency, "ads", {lit("latency"), choice("the network", {"primary", "secondary"}), seconds},
         Phase::Anywhere,
         "the simulated network answers its initialisation and every load after that many real seconds"},
        {Verb::AdsOutcome, "ads",
         {lit("outcome"), choice("the outcome", {"complete", "skip", "close", "fail"}),
          optional(choice("the network", {"primary", "secondary"}))},
         Phase::Anywhere,
         "how a shown full-screen ad ends from now on, on both networks unless one is named: watched to the end, "
         "skipped, closed, or failing to show"},
        {Verb::AdsSecondaryInit, "ads", {lit("secondary"), lit("init"), choice("the initialisation", {"ok", "fail"})},
         Phase::Anywhere, "whether the secondary network's initialisation succeeds or fails"},
        {Verb::ConsentMode, "consent", {choice("the consent platform", {"required", "not-required", "no-form"})},
         Phase::Anywhere, "the simulated consent platform: the user's region and whether a form is available"},
        {Verb::ConsentAnswer, "consent",
         {lit("answer"), choice("the answer", {"consent", "dismiss"}),
          optional(number("AFTER_SECONDS", "the time", 0, kDaySeconds))},
         Phase::Anywhere,
         "what the user does with the next form shown, after that many real seconds (default 0); answers are used "
         "in the order given and the last one given holds for every later form"},
        {Verb::ConsentUpdateDelay, "consent", {lit("update-delay"), number("SECONDS", "the delay", 0, kDaySeconds)},
         Phase::Anywhere, "the consent platform answers its update after that many real seconds"},
        {Verb::Clock, "clock",
         {[] {
             // The lambda is called on the spot, only to change the kind of one slot inside the
             // initialiser. The limits are 87600 hours (3650 days) either way, and the signed kind
             // makes the reader insist on a leading + or -.
             Slot s = number("+HOURS", "the hours", -24 * 3650, 24 * 3650);
             s.kind = Kind::SignedNumber;
             return s;
         }()},
         Phase::Anywhere,
         "move the calendar's wall clock on (or back, `-HOURS`); in a scenario it starts at local noon of a fixed "
         "day and runs with real time"},
        {Verb::Online, "online", {onOff("the connection")}, Phase::Anywhere,
         "network reachability; while off, the simulated ad networks fail every load with a no-network error"},
        {Verb::Boot, "boot", {optional(gameName("SCENE", "the scene", GameName::Scene))}, Phase::BeforeBoot,
         "start at build index 0, or at the named scene (what build index 0 keeps across loads, the ad manager, "
         "is created first)"},
        {Verb::Wait, "wait", {seconds}, Phase::AfterBoot, "advance real time"},
        {Verb::Frames, "frames", {frameCount}, Phase::AfterBoot, "advance this many frames"},
        {Verb::Press, "press",
         {gameName("DISPATCHER", "the dispatcher", GameName::Dispatcher), optional(text("ARG", "the argument"))},
         Phase::AfterBoot,
         "click the active button bound to that dispatcher with that argument; no such button fails the scenario; "
         "a button that is not interactable is pressed and nothing happens"},
        {Verb::Call, "call",
         {gameName("TYPE.OPERATION", "the operation", GameName::TypeOperation), optional(text("ARG", "the argument"))},
         Phase::AfterBoot,
         "call an operation registered for buttons (every public one of the ad manager, the share and consent "
         "components and the calendar) on the first live component of that type, one on a shown entity before one on "
         "a hidden panel; an entity argument is found by its name"},
        {Verb::Back, "back", {}, Phase::AfterBoot,
         "the phone's back key (Esc in the window): press the topmost shown button marked as the back key; none "
         "shown fails the scenario"},
        {Verb::Kill, "kill",
         {enemies, choice("the body part", {"head", "body"}),
          optional(number("DISTANCE", "the distance", 0, kFarAway))},
         Phase::AfterBoot,
         "the player shoots N enemies of the current level dead with one shot each, at the head or body relay, "
         "from DISTANCE (default 5)"},
        {Verb::Die, "die", {}, Phase::AfterBoot, "the player takes lethal damage"},
        {Verb::Pickup, "pickup", {choice("the pickup", {"Cash", "Health", "AmmoCheck"})}, Phase::AfterBoot,
         "the player touches the nearest active pickup with that tag"},
        {Verb::Autopilot, "autopilot", {onOff("the autopilot")}, Phase::AfterBoot,
         "the autopilot plays from here (see below); `off` lets go of the controls"},
        {Verb::InputAction, "input",
         {choice("the action", firstWords(kInputActions), "ACTION"), onOff("the input state")}, Phase::AfterBoot,
         "hold or release one of the player's controls"},
        {Verb::InputPause, "input", {lit("pause"), onOff("the input state")}, Phase::AfterBoot,
         "press the mission's Pause button (`on`) or the pause panel's Resume (`off`); none shown fails the "
         "scenario"},
        {Verb::InputAxis, "input", {choice("the axis", axes, "AXIS"), number("VALUE", "the axis value", -1000, 1000)},
         Phase::AfterBoot, "set an axis of the player's controls, or the touch axis by its quoted name"},
        {Verb::Teleport, "teleport",
         {number("X", "a coordinate", -kFarAway, kFarAway), number("Y", "a coordinate", -kFarAway, kFarAway),
          number("Z", "a coordinate", -kFarAway, kFarAway)},
         Phase::AfterBoot, "put the player at a point, through the player mover"},
        {Verb::App, "app", {choice("the application state", {"background", "foreground"})}, Phase::AfterBoot,
         "the application-state notifier reports it"},
        {Verb::ExpectScene, "expect", {lit("scene"), text("NAME", "the scene")},
         Phase::AfterBoot, "the active scene"},
        {Verb::ExpectPref, "expect", {lit("pref"), storedKey, stored}, Phase::AfterBoot,
         "a stored integer (an absent key reads 0, as the game reads it)"},
        {Verb::ExpectText, "expect", {lit("text"), typeField, text("TEXT", "the text")}, Phase::AfterBoot,
         "the text of the label that field holds"},
        {Verb::ExpectActive, "expect", {lit("active"), typeField, choice("the state", {"true", "false"})},
         Phase::AfterBoot, "whether the entity that field holds is active"},
        {Verb::ExpectStatic, "expect",
         {lit("static"), gameName("NAME", "the static", GameName::Static), text("VALUE", "the value")},
         Phase::AfterBoot, "a shared static, e.g. `GameManager.HeadSho`"},
        {Verb::ExpectField, "expect", {lit("field"), typeField, text("VALUE", "the value")}, Phase::AfterBoot,
         "a field of the first live component of that type (as `call` finds it); numbers compare within 0.0001"},
        {Verb::ExpectCount, "expect",
         {lit("count"), gameName("TYPE", "the type", GameName::Type), integer("N", "the count", 0, 1e6)},
         Phase::AfterBoot, "N live, enabled components of that type"},
        {Verb::ExpectApart, "expect",
         {lit("apart"), gameName("TYPE", "the type", GameName::Type), number("DISTANCE", "the distance", 0, kFarAway)},
         Phase::AfterBoot, "every two live components of that type stand at least DISTANCE apart"},
        {Verb::ExpectTimescale, "expect", {lit("timescale"), number("X", "the time scale", 0, 100)}, Phase::AfterBoot,
         "the time scale"},
        {Verb::ExpectLog, "expect", {lit("log"), text("TEXT", "the text")}, Phase::AfterBoot,
         "some log line so far contains TEXT"},
        {Verb::ExpectNoLog, "expect", {lit("no-log"), text("TEXT", "the text")}, Phase::AfterBoot,
         "no log line so far contains TEXT"},
        {Verb::ExpectAd, "expect",
         {lit("ad"), choice("the network", strings(ads::adNetworkWords()), "NETWORK"),
          choice("the ad kind", strings(ads::adKindWords()), "KIND"),
          choice("the ad event", strings(ads::adEventWords()), "EVENT"),
          optional(integer("COUNT", "the count", 0, 1e6)), optional(text("PLACEMENT", "the placement"))},
         Phase::AfterBoot,
         "the ad timeline holds that event (COUNT times, if given; at that placement, if given: a banner's "
         "placement word or a secondary placement identifier)"},
    };
    // clang-format on
}

// A bare bar ends a cell in a markdown table, even between backticks, so `on|off` has to go out as
// `on\|off` or the row would gain a column.
std::string escapeCell(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

// Fifteen digits keep whole limits whole: at the stream's default of six, 2147483647 would come
// out as 2.14748e+09.
std::string fmtNumber(double v) {
    std::ostringstream s;
    s.precision(15);
    s << v;
    return s.str();
}

// The separator goes in front of a word once there is text already, so one word comes out bare and
// an empty list gives an empty string.
std::string joined(const std::vector<std::string>& words, const char* sep) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : sep) + w;
    return out;
}

// What the table says of a named slot.
std::string schema(const Slot& s) {
    // A literal returns nothing because commandsTable asks only about slots with a name, and a
    // literal has none.
    switch (s.kind) {
    case Kind::Literal: return {};
    case Kind::Choice: return "one of " + joined(s.words, ", ");
    // The wording is picked in order: the day of frames, then the slot's own range text, then the
    // two numbers. Extra words follow whichever was picked, so the enemies slot reads "a whole
    // number from 1 to 1000, or `all`".
    case Kind::Integer: {
        std::string range = s.framesOfADay ? "a whole number from 0 to a day of frames (5184000 at 60 a second)"
                            : !s.range.empty() ? s.range
                                               : "a whole number from " + fmtNumber(s.min) + " to " + fmtNumber(s.max);
        for (const auto& w : s.words) range += ", or `" + w + "`";
        return range;
    }
    case Kind::Number: return "a number from " + fmtNumber(s.min) + " to " + fmtNumber(s.max);
    // Only max is shown, so the range of a signed slot is expected to be the same on both sides of
    // zero, as the clock's is.
    case Kind::SignedNumber: return "a number of hours with its sign, up to " + fmtNumber(s.max);
    case Kind::Text: return "a word, or a text in double quotes";
    case Kind::Name:
        // A new GameName needs a case here; one that falls through leaves its description empty in
        // the docs table.
        switch (s.game) {
        case GameName::Scene: return "a scene of the build list";
        case GameName::Type: return "a component type";
        case GameName::TypeField: return "a field of a component type";
        case GameName::TypeOperation: return "an operation registered for buttons on that type";
        case GameName::Static: return "a shared static";
        case GameName::Dispatcher: return "an operation a button may be bound to";
        case GameName::PrefKey: return "a key the game keeps in the progress store";
        case GameName::None: break;
        }
        return {};
    }
    return {};
}

// Gives the docs the same rule that parse enforces with its flag for a boot line already seen.
std::string whereWord(Phase p) {
    switch (p) {
    case Phase::BeforeBoot: return "before `boot`";
    case Phase::AfterBoot: return "after `boot`";
    case Phase::Anywhere: return "anywhere";
    }
    return {};
}

}  // namespace

// The local static is built on the first call, and the language makes that first call sound when
// threads race for it. References and slot pointers taken from the table stay valid for later
// calls.
const std::vector<Form>& forms() {
    static const std::vector<Form> table = makeForms();
    return table;
}

const Form& formOf(Verb verb) {
    for (const Form& f : forms())
        if (f.verb == verb) return f;
    return forms().front();  // every verb has its form: the table test reads each
}

// Used when the forms that got equally far expected different things, so no single slot's `what`
// fits the message. Commands without a phrase of their own get the general one, e.g. "the word
// after clock".
std::string lineNoun(std::string_view command) {
    if (command == "expect") return "the expectation";
    if (command == "ads") return "the ads line";
    if (command == "consent") return "the consent line";
    if (command == "input") return "the input (an action, `pause` or an axis)";
    return "the word after " + std::string(command);
}

std::string usage(const Form& form) {
    std::string out = form.command;
    for (const Slot& s : form.slots) {
        // Literals and unnamed choices are spelled out, other slots appear by name, and optional
        // ones get brackets. The kill form comes out as `kill N|all head|body [DISTANCE]`.
        std::string word = s.kind == Kind::Literal                  ? s.words[0]
                           : s.kind == Kind::Choice && s.name.empty() ? joined(s.words, "|")
                           : s.kind == Kind::Integer && !s.words.empty()
                               ? s.name + "|" + joined(s.words, "|")
                               : s.name;
        out += " " + (s.optional ? "[" + word + "]" : word);
    }
    return out;
}

std::string commandsTable() {
    std::string out = "| line | where | words | what it runs or checks |\n|---|---|---|---|\n";
    // One row per form, in table order. The cells that can hold a bar go through escapeCell; the
    // phase wording has none.
    for (const Form& f : forms()) {
        std::vector<std::string> words;
        // Slots without a name are left out of the words column, since the usage in the first
        // column already spells out what they take.
        for (const Slot& s : f.slots)
            if (!s.name.empty()) words.push_back("`" + s.name + "`: " + schema(s));
        out += "| `" + escapeCell(usage(f)) + "` | " + whereWord(f.phase) + " | " + escapeCell(joined(words, "; ")) +
               " | " + escapeCell(f.meaning) + " |\n";
    }
    return out;
}

// Compares the word with each candidate in turn and keeps the closest. There is no limit on the
// distance, so even a word unlike all of them gets a suggestion as long as the list is not empty.
std::string nearestWord(std::string_view word, const std::vector<std::string>& candidates) {
    // Edit distance in half steps: a change of letter case costs 1, any other edit 2.
    auto distance = [](std::string_view a, std::string_view b) {
        // Two rows are enough, since a cell depends only on the row above and the cell to its
        // left. row[j] is the cost of turning the part of `a` read so far into the first j bytes
        // of `b`.
        std::vector<std::size_t> row(b.size() + 1), next(b.size() + 1);
        // Before any byte of `a` is read, reaching j bytes of `b` takes j insertions at 2 each.
        for (std::size_t j = 0; j <= b.size(); ++j) row[j] = 2 * j;
        for (std::size_t i = 1; i <= a.size(); ++i) {
            next[0] = 2 * i;
            for (std::size_t j = 1; j <= b.size(); ++j) {
                // The cast to unsigned char below is needed because std::tolower is undefined for
                // negative values, which bytes outside ASCII can be where char is signed.
                const char x = a[i - 1], y = b[j - 1];
                const std::size_t change =
                    x == y ? 0 : std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)) ? 1 : 2;
                // The three ways here are dropping a byte of `a`, adding a byte of `b`, or
                // changing one into the other. "Fire" to "fire" costs 1 and "fir" to "fire" costs
                // 2.
                next[j] = std::min({row[j] + 2, next[j - 1] + 2, row[j - 1] + change});
            }
            // After the swap `row` is the finished line and `next` is scratch to be overwritten,
            // which is why the result is read from `row`.
            row.swap(next);
        }
        return row[b.size()];
    };
    std::string best;
    std::size_t bestDistance = std::numeric_limits<std::size_t>::max();
    for (const auto& c : candidates) {
        std::size_t d = distance(word, c);
        // The strict comparison keeps the earlier candidate on a tie, so the order of the list
        // decides between equally near words.
        if (d < bestDistance) bestDistance = d, best = c;
    }
    return best;
}

} // namespace sk::scenario
