#pragma once
// The scenario language as one table: every form of every command, where it may stand,
// the schema of its words, and what it runs or checks. The reader validates each line
// against it, the runner and the game's host switch over its verbs (the compiler names a
// verb either forgets), and docs/scenarios.md's command table is made from it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sk::scenario {

// One per form of a line. Both switches over it (the runner's, the host's) list every verb.
enum class Verb : std::uint8_t {
    Seed, Fps, Pref, PrefText,
    AdsFill, AdsLatency, AdsOutcome, AdsSecondaryInit,
    ConsentMode, ConsentAnswer, ConsentUpdateDelay,
    Clock, Online, Boot, Wait, Frames,
    Press, Call, Back, Kill, Die, Pickup, Autopilot,
    InputAction, InputPause, InputAxis, Teleport, App,
    ExpectScene, ExpectPref, ExpectText, ExpectActive, ExpectStatic, ExpectField, ExpectCount,
    ExpectApart, ExpectTimescale, ExpectLog, ExpectNoLog, ExpectAd,
};

enum class Phase : std::uint8_t { BeforeBoot, AfterBoot, Anywhere };

// A name the game must know, checked against it when the run starts, before its first frame.
enum class GameName : std::uint8_t {
    None,
    Scene,          // a scene of the build list
    Type,           // a registered component type
    TypeField,      // TYPE.FIELD: a field of a registered type
    TypeOperation,  // TYPE.OPERATION: an operation registered for buttons on that type
    Static,         // a shared static, "GameManager.HeadSho"
    Dispatcher,     // an operation some button may be bound to, "Menu_Function"
    PrefKey,        // a key the game keeps in the progress store, "Cash", "LevelUnlocked7"
};

struct Slot {
    enum class Kind : std::uint8_t {
        Literal,       // the one word in `words`
        Choice,        // one of `words`
        Integer,       // a whole number from min to max (or one of `words`, such as "all")
        Number,        // a finite number from min to max
        SignedNumber,  // a number with its sign written, "+24"
        Text,          // any word, or a quoted text
        Name,          // a word the game must know (`game`)
    };
    Kind kind = Kind::Text;
    std::string name;  // in the usage ("SECONDS"); empty for a literal and for a choice written out
    std::string what;  // in messages ("the time")
    std::vector<std::string> words;
    double min = 0;
    double max = 0;
    std::string range;         // how a message names the range when the numbers alone would not say it
    bool optional = false;     // may be left out; a word that is not of its kind goes to the next slot
    bool framesOfADay = false;  // Integer: its most is a day of frames at the scenario's `fps`
    GameName game = GameName::None;
};

struct Form {
    Verb verb;
    std::string command;  // the line's first word
    std::vector<Slot> slots;
    Phase phase;
    std::string meaning;  // what it runs or checks, as the docs say it
};

inline constexpr double kDaySeconds = 86400;
inline constexpr long long kMostFps = 1000;

const std::vector<Form>& forms();
const Form& formOf(Verb verb);
// How a line that says nothing else about itself is named in a message ("the expectation").
std::string lineNoun(std::string_view command);

// "wait SECONDS", "ads primary|secondary|app-open on|off".
std::string usage(const Form& form);
// The command table of docs/scenarios.md, in markdown.
std::string commandsTable();

// The candidate nearest to `word` by edit distance (letter case counts half); empty when
// there are none.
std::string nearestWord(std::string_view word, const std::vector<std::string>& candidates);

} // namespace sk::scenario
