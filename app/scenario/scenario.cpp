/*
 * Turns scenario text into commands checked against the grammar. parse walks the lines, splitWords
 * cuts each into words, and attempt tries them on each form of the command; the first form that
 * fits gives the command its verb and slots. If none fits, explain words the error from the
 * attempts that got furthest. Arguments stay text, and the Command accessors read them again by
 * slot name when the line is played.
 */
#include "app/scenario/scenario.h"

#include <algorithm>
#include "platform/core/compat.h"
#include <cmath>
#include <cstdio>
#include <limits>

namespace sk::scenario {

// The whole word must be the number, so "12x" fails. std::from_chars takes no leading plus and
// skips no spaces, and a value beyond 64 bits fails as well.
bool parseInt(std::string_view s, long long& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// from_chars also reads "inf" and "nan", so the finite test is what keeps them out. Exponents such
// as 1e3 are accepted.
bool parseFloat(std::string_view s, double& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// A # starts a comment even in the middle of a word, but is plain text between quotes. There are
// no escapes, so a quoted text cannot hold a double quote. An empty pair of quotes gives an empty
// word, which still counts as an argument.
Result<std::vector<std::string>> splitWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) return Status::error("a quoted text is not closed");
            words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // A quote also ends a bare word, so ab"c d" gives the two words ab and c d. The first
            // character is known to be an ordinary one, so the loop moves on by at least one.
            std::size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '"' &&
                   line[end] != '#')
                ++end;
            words.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

// args and slots run in parallel: attempt records one slot for each word it takes, literals
// included, and leaves out the optional slots it passed over. Null therefore means that the line
// did not give the argument.
const std::string* Command::arg(std::string_view slotName) const {
    for (std::size_t i = 0; i < args.size() && i < slots.size(); ++i)
        if (slots[i]->name == slotName || (slots[i]->name.empty() && slots[i]->what == slotName)) return &args[i];
    return nullptr;
}

std::string Command::word(std::string_view slotName, std::string fallback) const {
    const std::string* a = arg(slotName);
    return a ? *a : fallback;
}

double Command::number(std::string_view slotName, double fallback) const {
    double v = fallback;
    if (const std::string* a = arg(slotName)) parseFloat(*a, v);
    return v;
}

// A word that is not a number at all leaves the fallback in place. For `kill all head`,
// integer("N", -1) gives -1, which lets a caller tell `all` from a count.
long long Command::integer(std::string_view slotName, long long fallback) const {
    long long v = fallback;
    if (const std::string* a = arg(slotName)) parseInt(*a, v);
    return v;
}

namespace {

using Kind = Slot::Kind;

// Matches the fifteen digits of the grammar's own number text, so a limit reads the same in a
// message as in the docs.
std::string fmt(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// A word as a message quotes it: a long one is cut (at a character's start) so the message
// stays a line.
std::string said(const std::string& w) {
    constexpr std::size_t kLongest = 40;
    if (w.size() <= kLongest) return "'" + w + "'";
    // w[cut] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx) the cut
    // falls inside a character, so it moves back to where that character starts.
    std::size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(w[cut]) & 0xC0) == 0x80) --cut;
    return "'" + w.substr(0, cut) + "...'";
}

std::string listed(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
}

// Why one word does not fill a slot. `ofKind` is false when the word is not even of the
// slot's kind (so an optional slot passes it on), true when it is but out of range.
struct Misfit {
    std::string reason;
    bool ofKind = false;
};

// An empty result means that the word fits. Only the form of the word and its range are tested
// here; a name's existence needs the game and is checked before the play.
std::optional<Misfit> misfit(const Slot& s, const std::string& w, long long fps) {
    auto range = [&](double v) -> std::optional<Misfit> {
        // The frame limit follows the rate in force: 86400 s at `fps 30` gives 2592000 frames, at
        // 60 it gives 5184000.
        double max = s.framesOfADay ? kDaySeconds * static_cast<double>(fps) : s.max;
        if (v >= s.min && v <= max) return std::nullopt;
        // A slot with its own range text uses it for both ends, so a negative seed is told the
        // full range and not just that it is too small.
        if (!s.range.empty()) return Misfit{s.what + " must be " + s.range + ", not " + said(w), true};
        if (v < s.min) {
            if (s.min == 0) return Misfit{s.what + " must not be negative", true};
            return Misfit{s.what + " must be at least " + fmt(s.min), true};
        }
        std::string why = s.framesOfADay ? " (a day at " + std::to_string(fps) + " frames a second)"
                          : max == kDaySeconds ? " (a day)"
                                               : "";
        return Misfit{s.what + " must be at most " + fmt(max) + why + ", not " + said(w), true};
    };
    switch (s.kind) {
    case Kind::Literal:
        if (w == s.words[0]) return std::nullopt;
        return Misfit{"'" + s.words[0] + "'"};
    case Kind::Choice:
        if (std::find(s.words.begin(), s.words.end(), w) != s.words.end()) return std::nullopt;
        return Misfit{s.what + " must be one of " + listed(s.words) + ", not " + said(w)};
    case Kind::Integer: {
        // Words come before the number, so `all` is taken before parseInt could refuse it.
        if (std::find(s.words.begin(), s.words.end(), w) != s.words.end()) return std::nullopt;
        long long v = 0;
        if (!parseInt(w, v)) {
            double f = 0;
            // a whole number too large for 64 bits is of the kind, just out of range
            if (parseFloat(w, f) && f == std::floor(f) && w.find_first_of(".eE") == std::string::npos)
                return range(f);
            std::string also;
            for (const auto& x : s.words) also += " or '" + x + "'";
            return Misfit{s.what + " must be " + (s.range.empty() ? "a whole number" : s.range) + also + ", not " +
                          said(w)};
        }
        return range(static_cast<double>(v));
    }
    case Kind::Number: {
        double v = 0;
        // Left as not of the kind, so an optional number lets the word go on to the next slot,
        // unlike a number that is out of range.
        if (!parseFloat(w, v)) return Misfit{s.what + " must be a number, not " + said(w)};
        return range(v);
    }
    case Kind::SignedNumber: {
        if (w.empty() || (w[0] != '+' && w[0] != '-'))
            return Misfit{"the clock moves by a signed number of hours, e.g. +24, not " + said(w)};
        // from_chars knows a minus but not a plus, so a leading plus is taken off first. The sign
        // has already shown what was meant, so a bad number behind it counts as of the kind.
        double v = 0;
        if (!parseFloat(w[0] == '+' ? std::string_view(w).substr(1) : std::string_view(w), v))
            return Misfit{s.what + " must be a number, not " + said(w), true};
        return range(v);
    }
    case Kind::Text: return std::nullopt;
    case Kind::Name:
        if (s.game == GameName::TypeField || s.game == GameName::TypeOperation) {
            // Wants text on both sides of the first dot: "GameManager." and ".HeadSho" are refused
            // here, while a wrong name of the right shape is left for the host.
            auto dot = w.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == w.size())
                return Misfit{std::string("expected ") + s.name + ", not " + said(w)};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// How far one form got with a line's words, and why it stopped there.
struct Attempt {
    const Form* form = nullptr;
    std::vector<const Slot*> slots;
    std::size_t at = 0;           // the word it stopped at (words.size(): it wanted more)
    const Slot* slot = nullptr;   // the slot that word did not fill
    std::string reason;           // empty: the form takes the line
    enum class Stop { Taken, BadWord, TooFew, TooMany } stop = Stop::Taken;
};

// Goes from left to right without backtracking. `i` moves only when a slot takes its word, so it
// also tells how far the form got, which is what explain compares.
Attempt attempt(const Form& form, const std::vector<std::string>& words, long long fps) {
    Attempt a;
    a.form = &form;
    std::size_t i = 0;
    for (const Slot& s : form.slots) {
        if (i == words.size()) {
            // Optional slots at the end may stay empty; a required one with no word left stops the
            // form.
            if (s.optional) continue;
            a.at = i;
            a.stop = Attempt::Stop::TooFew;
            return a;
        }
        if (auto m = misfit(s, words[i], fps)) {
            // The word is kept and tried on the next slot. If no slot is left for it, the form
            // ends with too many words.
            if (s.optional && !m->ofKind) continue;
            a.at = i;
            a.slot = &s;
            a.reason = m->reason;
            a.stop = Attempt::Stop::BadWord;
            return a;
        }
        a.slots.push_back(&s);
        ++i;
    }
    if (i < words.size()) {
        a.at = i;
        a.stop = Attempt::Stop::TooMany;
    }
    return a;
}

// The forms of the command that went furthest explain the line's fault.
std::string explain(std::string_view command, const std::vector<Attempt>& tries, const std::vector<std::string>& words) {
    // Called only when no form took the line and the command has at least one, so best is never
    // empty. For `ads secondary init maybe` the other forms stop at the first or second word and
    // the init form at the third, so only that one speaks.
    std::size_t furthest = 0;
    for (const Attempt& t : tries) furthest = std::max(furthest, t.at);
    std::vector<const Attempt*> best;
    for (const Attempt& t : tries)
        if (t.at == furthest) best.push_back(&t);
    // A word where the forms offer words of their own: one list of every word they take.
    std::vector<std::string> offered;
    // Holds the common `what` of the best attempts and is emptied once two differ. `ads foo` stops
    // at a network choice in one form and at literals in others, so the message opens with "the
    // ads line" and lists primary, secondary, app-open, latency and outcome once each.
    std::string sameWhat = best.front()->slot ? best.front()->slot->what : std::string();
    bool offersWords = true;
    for (const Attempt* t : best) {
        if (t->stop != Attempt::Stop::BadWord ||
            (t->slot->kind != Kind::Literal && t->slot->kind != Kind::Choice)) {
            offersWords = false;
            break;
        }
        for (const auto& w : t->slot->words)
            if (std::find(offered.begin(), offered.end(), w) == offered.end()) offered.push_back(w);
        if (t->slot->what != sameWhat) sameWhat.clear();
    }
    if (offersWords) {
        // Each of the best attempts stopped on a bad word here, so furthest is a valid index.
        const std::string& w = words[furthest];
        std::string what = sameWhat.empty() ? lineNoun(command) : sameWhat;
        return what + " must be one of " + listed(offered) + ", not " + said(w) + " (did you mean '" +
               nearestWord(w, offered) + "'?)";
    }
    // The best attempts do not all offer words, so the first one with a bad word gives its own
    // reason.
    for (const Attempt* t : best)
        if (t->stop == Attempt::Stop::BadWord) {
            if (t->slot->kind == Kind::Choice)
                return t->reason + " (did you mean '" + nearestWord(words[furthest], t->slot->words) + "'?)";
            return t->reason;
        }
    // What is left is a line too short or too long, which the usage answers best: `wait` alone
    // gives "expected: wait SECONDS".
    std::string usages;
    for (const Attempt* t : best) usages += (usages.empty() ? "" : ", or ") + usage(*t->form);
    return "expected: " + usages;
}

}  // namespace

// The first faulty line ends the parse with an error that carries its number, so a caller gets
// either the whole scenario or none of it.
Result<Scenario> parse(std::string_view text) {
    Scenario out;
    bool booted = false;
    long long fps = 60;
    int lineNo = 0;
    std::size_t pos = 0;
    std::vector<std::string> commandNames;
    // A command with several forms is listed once, in table order, as a candidate for the
    // suggestion.
    for (const Form& f : forms())
        if (std::find(commandNames.begin(), commandNames.end(), f.command) == commandNames.end())
            commandNames.push_back(f.command);
    // The test is <= so that empty text still passes through once and ends in the error for a
    // scenario without commands. The breaks below leave the loop after the last line, with or
    // without a newline at its end.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        auto fail = [&](const std::string& why) {
            return Status::error("line " + std::to_string(lineNo) + ": " + why);
        };
        auto words = splitWords(raw);
        if (!words) return fail(words.error());
        if (words->empty()) {
            if (end == text.size()) break;
            continue;
        }
        Command c;
        c.line = lineNo;
        c.name = words->front();
        c.args.assign(words->begin() + 1, words->end());
        c.text = std::string(raw);
        std::vector<Attempt> tries;
        for (const Form& f : forms())
            if (f.command == c.name) tries.push_back(attempt(f, c.args, fps));
        if (tries.empty())
            return fail("unknown command " + said(c.name) + " (did you mean '" + nearestWord(c.name, commandNames) +
                        "'?)");
        // Takes the first fitting form in table order, the rule the rows of the grammar rely on.
        auto taken = std::find_if(tries.begin(), tries.end(), [](const Attempt& t) { return t.stop == Attempt::Stop::Taken; });
        if (taken == tries.end()) return fail(explain(c.name, tries, c.args));
        const Form& form = *taken->form;
        // `boot` itself belongs before boot, so this also turns away a second one.
        if (form.phase == Phase::BeforeBoot && booted) return fail("'" + c.name + "' must come before boot");
        if (form.phase == Phase::AfterBoot && !booted) return fail("'" + c.name + "' needs a running game: boot first");
        c.verb = form.verb;
        c.slots = taken->slots;
        if (c.verb == Verb::Boot) booted = true;
        // Later frame counts are checked against this rate. `fps` must stand before boot and
        // `frames` after it, so the rate is settled by then. The read needs c.slots, set just
        // above, and has to come before c is moved away.
        if (c.verb == Verb::Fps) fps = c.integer("N", 60);
        out.commands.push_back(std::move(c));
        if (end == text.size()) break;
    }
    if (out.commands.empty()) return Status::error("no command: the scenario holds only blank lines and comments");
    return out;
}

} // namespace sk::scenario
