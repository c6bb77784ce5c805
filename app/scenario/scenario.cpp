#include "app/scenario/scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace sk::scenario {

bool parseInt(std::string_view s, long long& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool parseFloat(std::string_view s, double& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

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

namespace {

using Args = std::vector<std::string>;
using Check = std::function<Status(const Args&)>;

enum class Phase { BeforeBoot, AfterBoot, Any };

struct Rule {
    Phase phase;
    Check check;
};

Status count(const Args& a, std::size_t min, std::size_t max, const char* usage) {
    if (a.size() < min || a.size() > max) return Status::error(std::string("expected: ") + usage);
    return {};
}

Status oneOf(const std::string& word, std::initializer_list<const char*> allowed, const char* what) {
    for (const char* a : allowed)
        if (word == a) return {};
    std::string list;
    for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    return Status::error(std::string(what) + " must be one of " + list + ", not '" + word + "'");
}

Status integer(const std::string& word, const char* what, long long min = -(1ll << 62)) {
    long long v;
    if (!parseInt(word, v)) return Status::error(std::string(what) + " must be a whole number, not '" + word + "'");
    if (v < min) return Status::error(std::string(what) + " must be at least " + std::to_string(min));
    return {};
}

Status number(const std::string& word, const char* what, bool nonNegative = false) {
    double v;
    if (!parseFloat(word, v)) return Status::error(std::string(what) + " must be a number, not '" + word + "'");
    if (nonNegative && v < 0) return Status::error(std::string(what) + " must not be negative");
    return {};
}

Status typeField(const std::string& word) {
    auto dot = word.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == word.size())
        return Status::error("expected TYPE.FIELD, not '" + word + "'");
    return {};
}

#define TRY(expr)                              \
    do {                                       \
        if (Status s_ = (expr); !s_) return s_; \
    } while (0)

const std::map<std::string, Rule, std::less<>>& rules() {
    static const std::map<std::string, Rule, std::less<>> table = {
        {"seed", {Phase::BeforeBoot, [](const Args& a) {
                      TRY(count(a, 1, 1, "seed N"));
                      return integer(a[0], "the seed", 0);
                  }}},
        {"fps", {Phase::BeforeBoot, [](const Args& a) {
                     TRY(count(a, 1, 1, "fps N"));
                     return integer(a[0], "frames per second", 1);
                 }}},
        {"pref", {Phase::Any, [](const Args& a) {
                      TRY(count(a, 2, 2, "pref KEY N"));
                      long long v;
                      if (!parseInt(a[1], v) || v < INT32_MIN || v > INT32_MAX)
                          return Status::error("a stored value must be a 32-bit whole number, not '" + a[1] + "'");
                      return Status();
                  }}},
        {"pref-text", {Phase::Any, [](const Args& a) { return count(a, 2, 2, "pref-text KEY TEXT"); }}},
        {"ads", {Phase::Any, [](const Args& a) {
                     TRY(count(a, 2, 2, "ads primary|secondary|app-open on|off"));
                     TRY(oneOf(a[0], {"primary", "secondary", "app-open"}, "the network"));
                     return oneOf(a[1], {"on", "off"}, "the fill");
                 }}},
        {"consent", {Phase::Any, [](const Args& a) {
                         static const char* usage =
                             "consent required|not-required|no-form, consent answer consent|dismiss [AFTER_SECONDS], "
                             "or consent update-delay SECONDS";
                         TRY(count(a, 1, 3, usage));
                         if (a[0] == "answer") {
                             TRY(count(a, 2, 3, "consent answer consent|dismiss [AFTER_SECONDS]"));
                             TRY(oneOf(a[1], {"consent", "dismiss"}, "the answer"));
                             return a.size() == 3 ? number(a[2], "the time", true) : Status();
                         }
                         if (a[0] == "update-delay") {
                             TRY(count(a, 2, 2, "consent update-delay SECONDS"));
                             return number(a[1], "the delay", true);
                         }
                         TRY(count(a, 1, 1, usage));
                         return oneOf(a[0], {"required", "not-required", "no-form", "answer", "update-delay"},
                                      "the consent line");
                     }}},
        {"clock", {Phase::Any, [](const Args& a) {
                       TRY(count(a, 1, 1, "clock +HOURS"));
                       if (a[0].empty() || (a[0][0] != '+' && a[0][0] != '-'))
                           return Status::error("the clock moves by a signed number of hours, e.g. +24, not '" + a[0] +
                                                "'");
                       return number(a[0][0] == '+' ? a[0].substr(1) : a[0], "the hours");
                   }}},
        {"online", {Phase::Any, [](const Args& a) {
                        TRY(count(a, 1, 1, "online on|off"));
                        return oneOf(a[0], {"on", "off"}, "the connection");
                    }}},
        {"boot", {Phase::BeforeBoot, [](const Args& a) { return count(a, 0, 1, "boot [SCENE]"); }}},
        {"wait", {Phase::AfterBoot, [](const Args& a) {
                      TRY(count(a, 1, 1, "wait SECONDS"));
                      return number(a[0], "the time", true);
                  }}},
        {"frames", {Phase::AfterBoot, [](const Args& a) {
                        TRY(count(a, 1, 1, "frames N"));
                        return integer(a[0], "the frame count", 0);
                    }}},
        {"press", {Phase::AfterBoot, [](const Args& a) { return count(a, 1, 2, "press DISPATCHER [ARG]"); }}},
        {"back", {Phase::AfterBoot, [](const Args& a) { return count(a, 0, 0, "back"); }}},
        {"call", {Phase::AfterBoot, [](const Args& a) {
                      TRY(count(a, 1, 2, "call TYPE.OPERATION [ARG]"));
                      return typeField(a[0]);
                  }}},
        {"kill", {Phase::AfterBoot, [](const Args& a) {
                      TRY(count(a, 2, 3, "kill N|all head|body [DISTANCE]"));
                      if (a[0] != "all") TRY(integer(a[0], "the number of enemies", 1));
                      TRY(oneOf(a[1], {"head", "body"}, "the body part"));
                      if (a.size() == 3) TRY(number(a[2], "the distance", true));
                      return Status();
                  }}},
        {"die", {Phase::AfterBoot, [](const Args& a) { return count(a, 0, 0, "die"); }}},
        {"pickup", {Phase::AfterBoot, [](const Args& a) {
                        TRY(count(a, 1, 1, "pickup Cash|Health|AmmoCheck"));
                        return oneOf(a[0], {"Cash", "Health", "AmmoCheck"}, "the pickup");
                    }}},
        {"autopilot", {Phase::AfterBoot, [](const Args& a) {
                           TRY(count(a, 1, 1, "autopilot on|off"));
                           return oneOf(a[0], {"on", "off"}, "the autopilot");
                       }}},
        {"input", {Phase::AfterBoot, [](const Args& a) {
                       TRY(count(a, 2, 2, "input ACTION on|off, or input AXIS VALUE"));
                       static const std::initializer_list<const char*> actions = {
                           "fire",   "aim",  "reload",     "crouch",      "prone",  "sprint",     "jump",
                           "lean-left", "lean-right", "camera", "use", "move-order", "pause"};
                       for (const char* act : actions)
                           if (a[0] == act) return oneOf(a[1], {"on", "off"}, "the input state");
                       double value;
                       if (parseFloat(a[1], value)) return Status();
                       if (a[1] == "on" || a[1] == "off") {
                           std::string names;
                           for (const char* act : actions) names += (names.empty() ? "" : ", ") + std::string(act);
                           return Status::error("'" + a[0] + "' is not an action (" + names +
                                                "); an axis takes a number, not '" + a[1] + "'");
                       }
                       return number(a[1], "the axis value");
                   }}},
        {"teleport", {Phase::AfterBoot, [](const Args& a) {
                          TRY(count(a, 3, 3, "teleport X Y Z"));
                          for (const auto& w : a) TRY(number(w, "a coordinate"));
                          return Status();
                      }}},
        {"app", {Phase::AfterBoot, [](const Args& a) {
                     TRY(count(a, 1, 1, "app background|foreground"));
                     return oneOf(a[0], {"background", "foreground"}, "the application state");
                 }}},
        {"expect", {Phase::AfterBoot, [](const Args& a) {
                        if (a.empty()) return Status::error("expect needs what to check");
                        const std::string& what = a[0];
                        Args rest(a.begin() + 1, a.end());
                        if (what == "scene") return count(rest, 1, 1, "expect scene NAME");
                        if (what == "pref") {
                            TRY(count(rest, 2, 2, "expect pref KEY N"));
                            return integer(rest[1], "the stored value");
                        }
                        if (what == "text") {
                            TRY(count(rest, 2, 2, "expect text TYPE.FIELD TEXT"));
                            return typeField(rest[0]);
                        }
                        if (what == "active") {
                            TRY(count(rest, 2, 2, "expect active TYPE.FIELD true|false"));
                            TRY(typeField(rest[0]));
                            return oneOf(rest[1], {"true", "false"}, "the state");
                        }
                        if (what == "static") return count(rest, 2, 2, "expect static NAME VALUE");
                        if (what == "field") {
                            TRY(count(rest, 2, 2, "expect field TYPE.FIELD VALUE"));
                            return typeField(rest[0]);
                        }
                        if (what == "count") {
                            TRY(count(rest, 2, 2, "expect count TYPE N"));
                            return integer(rest[1], "the count", 0);
                        }
                        if (what == "apart") {
                            TRY(count(rest, 2, 2, "expect apart TYPE DISTANCE"));
                            return number(rest[1], "the distance", true);
                        }
                        if (what == "timescale") {
                            TRY(count(rest, 1, 1, "expect timescale X"));
                            return number(rest[0], "the time scale", true);
                        }
                        if (what == "log" || what == "no-log") return count(rest, 1, 1, "expect log TEXT");
                        if (what == "ad") {
                            TRY(count(rest, 3, 4, "expect ad NETWORK KIND EVENT [COUNT]"));
                            TRY(oneOf(rest[0], {"primary", "secondary", "consent"}, "the network"));
                            TRY(oneOf(rest[1], {"init", "banner", "interstitial", "rewarded", "app-open", "form"},
                                      "the ad kind"));
                            if (rest.size() == 4) TRY(integer(rest[3], "the count", 0));
                            return Status();
                        }
                        return Status::error("unknown expectation '" + what + "'");
                    }}},
    };
    return table;
}

#undef TRY

}  // namespace

Result<Scenario> parse(std::string_view text) {
    Scenario out;
    bool booted = false;
    int lineNo = 0;
    std::size_t pos = 0;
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
        auto rule = rules().find(c.name);
        if (rule == rules().end()) return fail("unknown command '" + c.name + "'");
        if (rule->second.phase == Phase::BeforeBoot && booted)
            return fail("'" + c.name + "' must come before boot");
        if (rule->second.phase == Phase::AfterBoot && !booted)
            return fail("'" + c.name + "' needs a running game: boot first");
        if (Status s = rule->second.check(c.args); !s) return fail(s.message());
        if (c.name == "boot") booted = true;
        out.commands.push_back(std::move(c));
        if (end == text.size()) break;
    }
    return out;
}

} // namespace sk::scenario
