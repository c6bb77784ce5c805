/*
 * Connects parsed scenario lines to a running game world. makeWorld() builds the seeded world with
 * a fixed wall clock, and checkNames() then tests the words of the lines against that world's
 * registries, so a misspelt name is reported with a suggestion before play. During play run()
 * carries out one command at a time, handing player actions to player_ and most `expect` lines to
 * check(), while beforeFrame() lets either the autopilot or the player act. What goes wrong in
 * play is added to the caller's failure list instead of being returned. Ad settings build up in
 * ads_ and are sent to the simulated networks by applyAds().
 */
#include "app/scenario_host.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

#include "app/report.h"
#include "app/scenario/grammar.h"
#include "platform/ads/ad_networks.h"
#include "platform/ads/simulated_consent.h"
#include "game/progress/keys.h"
#include "platform/calendar/calendar.h"
#include "platform/calendar/wall_clock.h"
#include "platform/core/field_codecs.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"
#include "platform/device/application.h"
#include "platform/ui/button_press.h"
#include "platform/ui/method_registry.h"
#include "platform/ui/text.h"

namespace sk::app {

using scenario::Command;
using scenario::Failure;

// Looks up the registered type, then compares typeid exactly, so a component of a derived class
// does not count as its base. Null means either an unregistered name or no such component in the
// world; call() and readTypeField() turn both into a failure.
Component* firstOfType(World& world, std::string_view typeName) {
    const TypeInfo* info = world.types().find(typeName);
    if (!info) return nullptr;
    // one on a shown entity first; else one on a hidden panel, which a line may still call
    for (bool includeInactive : {false, true})
        for (Component* c : world.findObjectsOfType<Component>(includeInactive))
            if (std::type_index(typeid(*c)) == info->type) return c;
    return nullptr;
}

namespace {
// Depth-first search that tests the entity itself before its children, so the match nearest the
// start of the walk wins when names repeat. It does not look at the active state, which is what
// lets entityNamed() reach hidden entities.
Entity* findNamed(Entity& e, std::string_view name) {
    if (e.name() == name) return &e;
    for (Transform* child : e.transform().children())
        if (Entity* found = findNamed(child->entity(), name)) return found;
    return nullptr;
}
}  // namespace

// The world's own lookup goes first, so its answer is preferred over a match from the tree walk
// when several entities share the name. The walk is the fallback, and it passes over a destroyed
// match and goes on with the next root.
Entity* entityNamed(World& world, std::string_view name) {
    if (Entity* shown = world.find(name)) return shown;
    for (Entity* root : world.rootEntities())
        if (Entity* found = findNamed(*root, name); found && !found->destroyed()) return found;
    return nullptr;
}

// For "Canvas/Panel/Title" the slash is at 6, so the root must be named "Canvas" and "Panel/Title"
// is looked up below it. Without a slash the whole path is the root's name.
Entity* entityAtPath(World& world, std::string_view path) {
    std::size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (Entity* root : world.rootEntities()) {
        if (root->name() != rootName) continue;
        if (slash == std::string_view::npos) return root;
        // Roots may share a name, so one that lacks the rest of the path does not end the search;
        // the next root of that name is tried.
        if (Transform* t = root->transform().find(path.substr(slash + 1))) return &t->entity();
    }
    return nullptr;
}

namespace {
// Local noon of a fixed day, moved on with the run's real time: a scenario's calendar days
// come out the same whenever and wherever it runs; `clock +HOURS` moves it on.
void pinWallClock(World& world) {
    std::tm noon{};
    noon.tm_year = 2026 - 1900;
    // tm_mon counts from 0, so 5 is June, just as tm_year counts from 1900.
    noon.tm_mon = 5;
    noon.tm_mday = 15;
    noon.tm_hour = 12;
    // A negative value makes mktime work out for itself whether daylight saving applies; 0 would
    // claim standard time and could move noon by an hour where summer time is in force.
    noon.tm_isdst = -1;
    const SystemTime start = std::chrono::system_clock::from_time_t(std::mktime(&noon));
    const Clock& clock = world.clock();
    // The start is copied but the clock is held by reference, so the clock must outlive this
    // source. Each call computes the time afresh: 90 seconds of real time on the clock read as
    // 12:01:30.
    world.service<WallClock>().setSource([start, &clock] {
        return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                           std::chrono::duration<double>(clock.realTimeExact()));
    });
}
}  // namespace

// Works on a copy of the options, so the seed of one run does not stay in options_. The statics
// are reset before the world is built, because resetting them later would wipe whatever the
// building had put there.
Result<std::unique_ptr<World>> ScenarioHost::makeWorld(std::uint64_t seed) {
    GameOptions o = options_;
    o.seed = seed;
    resetGameStatics();
    auto world = makeGameWorld(o);
    if (!world) {
        // The status is kept in the host as well as returned, so the reason for a failed setup is
        // still there after the caller has dropped the result.
        setupError_ = world.status();
        return world.status();
    }
    pinWallClock(**world);
    return std::move(*world);
}

Status ScenarioHost::boot(World& world, const std::string& scene) { return bootGame(world, scene); }

// One driver acts per frame: while an autopilot exists, player_ gets no beforeFrame() call, and it
// takes over again once the autopilot is dropped.
void ScenarioHost::beforeFrame(World& world) {
    if (autopilot_) autopilot_->frame(world);
    else player_.beforeFrame(world);
}

// ---- names ----------------------------------------------------------------------------------

namespace {

using scenario::GameName;
using scenario::Verb;

std::string unknown(const Command& c, const std::string& what, const std::string& word,
                    const std::vector<std::string>& known) {
    std::string near = scenario::nearestWord(word, known);
    return "line " + std::to_string(c.line) + ": " + what + " '" + word + "'" +
           (near.empty() ? std::string() : " (did you mean '" + near + "'?)");
}

std::vector<std::string> typeNames(World& world) {
    std::vector<std::string> out;
    for (const TypeInfo* t : world.types().all()) out.push_back(t->name);
    return out;
}

// Several types may offer an operation of the same name, so each name is kept once, in the order
// first met. A press line names the operation without its type, which is why the names of all
// types are pooled.
std::vector<std::string> dispatcherNames(World& world) {
    std::vector<std::string> out;
    const auto& methods = world.service<MethodRegistry>();
    for (const TypeInfo* t : world.types().all())
        for (std::string& n : methods.namesFor(t->type))
            if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(std::move(n));
    return out;
}

// The calendar keeps its two keys in the game's store, so a scenario may name them too.
bool storedKey(std::string_view key) {
    return game::progressKey(key) || key == kLastRewardKey || key == kLastRewardTimeKey;
}

// The keys a mistyped one may have meant: the single keys as they are, a composed key with
// the number or weapon name the word was written with.
std::vector<std::string> storedKeysNear(const std::string& word) {
    std::vector<std::string> out{kLastRewardKey, kLastRewardTimeKey};
    // Counts the digits at the end of the word: "Abc_12" has 6 characters and its last non-digit
    // at index 3, so 6 - 4 = 2. For a word made of digits alone the search gives npos, and npos +
    // 1 wraps to 0, so the whole length counts.
    const std::size_t digits = word.size() - (word.find_last_not_of("0123456789") + 1);
    for (const game::ProgressKey& k : game::progressKeys()) {
        const std::string name(k.name);
        switch (k.form) {
        case game::KeyForm::Single: out.push_back(name); break;
        // The number is put after the key's name, using the digits the word ended in, so the
        // suggestion keeps the level that was asked for; "1" fills in when there were none.
        case game::KeyForm::LevelNumber: out.push_back(name + (digits ? word.substr(word.size() - digits) : "1")); break;
        case game::KeyForm::WeaponName:
            // Here the variable part stands in front of the key's name. With a word of 10
            // characters and a name of 6, the first 4 characters are kept and the name is put
            // after them. The size test keeps the subtraction from wrapping below zero.
            if (word.size() > name.size()) out.push_back(word.substr(0, word.size() - name.size()) + name);
            break;
        }
    }
    return out;
}

// One word that names something of the game.
Status checkName(World& world, const game::Statics& statics, const Command& c, const scenario::Slot& slot,
                 const std::string& word) {
    // The slot says which registry the word belongs to; a slot of kind None holds free text or a
    // number and passes untouched. Every rejection carries the known names of that same registry,
    // so the suggestion is one the check would accept.
    switch (slot.game) {
    case GameName::None: return {};
    case GameName::Scene: {
        if (world.scenes().indexOf(word) >= 0) return {};
        std::vector<std::string> scenes;
        for (const SceneDef& d : world.scenes().buildList()) scenes.push_back(d.name);
        return Status::error(unknown(c, "no scene named", word, scenes));
    }
    case GameName::Type:
        if (world.types().find(word)) return {};
        return Status::error(unknown(c, "no component type named", word, typeNames(world)));
    case GameName::Static:
        if (statics.find(word)) return {};
        return Status::error(unknown(c, "no shared static named", word, statics.names()));
    case GameName::PrefKey:
        if (storedKey(word)) return {};
        return Status::error(unknown(c, "no key of the progress store named", word, storedKeysNear(word)));
    case GameName::Dispatcher: {
        std::vector<std::string> known = dispatcherNames(world);
        if (std::find(known.begin(), known.end(), word) != known.end()) return {};
        return Status::error(unknown(c, "no button operation named", word, known));
    }
    case GameName::TypeField:
    case GameName::TypeOperation: {
        const auto dot = word.find('.');
        const std::string type = word.substr(0, dot), member = word.substr(dot + 1);
        const TypeInfo* info = world.types().find(type);
        // The type is settled before the member, since the fields and operations to suggest can
        // only be listed once the type is known.
        if (!info) return Status::error(unknown(c, "no component type named", type, typeNames(world)));
        if (slot.game == GameName::TypeField) {
            if (info->field(member)) return {};
            std::vector<std::string> fields;
            for (const FieldInfo& f : info->fields) fields.push_back(f.name);
            return Status::error(unknown(c, type + " has no field", member, fields));
        }
        const auto& methods = world.service<MethodRegistry>();
        const BoundMethod* m = methods.find(info->type, member);
        if (!m) return Status::error(unknown(c, type + " has no operation a button may call named", member,
                                             methods.namesFor(info->type)));
        // what the operation takes must be what the line gives
        const bool given = c.arg("ARG") != nullptr;
        // Only the presence of ARG is compared with what the operation takes. Whether an entity of
        // that name exists is left to call(), because entities come and go while the scenario
        // plays.
        if (m->arg == MethodArg::None && given)
            return Status::error("line " + std::to_string(c.line) + ": " + word + " takes no argument");
        if (m->arg != MethodArg::None && !given)
            return Status::error("line " + std::to_string(c.line) + ": " + word + " takes " +
                                 methodArgName(m->arg) + " argument");
        return {};
    }
    }
    return {};
}

}  // namespace

// Walks words and slots side by side, args[i] having filled slots[i], and stops at the first name
// that is unknown. The index is held below both sizes, so a word without a slot is not checked.
Status ScenarioHost::checkNames(World& world, const scenario::Scenario& s) {
    const game::Statics& statics = gameStatics();
    for (const Command& c : s.commands)
        for (std::size_t i = 0; i < c.args.size() && i < c.slots.size(); ++i)
            if (Status st = checkName(world, statics, c, *c.slots[i], c.args[i]); !st) return st;
    return {};
}

// ---- lines ----------------------------------------------------------------------------------

namespace {

// Any word other than "on" counts as off, an empty one included.
bool onOff(const std::string& w) { return w == "on"; }


// TYPE.FIELD of the first live component of TYPE, as JSON. The names are the game's: the
// run checked them before its first frame.
struct FieldRead {
    Component* component = nullptr;
    std::optional<Json> value;
    std::string problem;
};

// An empty value means the read failed and problem says why. A field that holds nothing is a
// different case: value is then set and contains JSON null, so callers must test the optional
// before looking inside it.
FieldRead readTypeField(World& world, const std::string& typeDotField) {
    FieldRead r;
    auto dot = typeDotField.find('.');
    std::string type = typeDotField.substr(0, dot), field = typeDotField.substr(dot + 1);
    const TypeInfo* info = world.types().find(type);
    r.component = firstOfType(world, type);
    if (!info || !r.component) {
        r.problem = "no live " + type;
        return r;
    }
    const FieldInfo* f = info->field(field);
    if (!f) {
        r.problem = type + " has no field " + field;
        return r;
    }
    r.value = f->write(*r.component);
    return r;
}

// The type of the actual value decides how the wanted word is read, so "1" matches the number 1
// but not the boolean true, which needs "true".
bool sameValue(const Json& actual, const std::string& want) {
    if (actual.is_number()) {
        double w = 0;
        // The tolerance absorbs float rounding: 0.1 stored as a float and widened to double
        // differs from 0.1 by about 1.5e-9 and still matches. A word that is not a number never
        // equals one.
        return scenario::parseFloat(want, w) && std::abs(actual.get<double>() - w) <= 1e-4;
    }
    if (actual.is_boolean()) return want == (actual.get<bool>() ? "true" : "false");
    if (actual.is_string()) return actual.get<std::string>() == want;
    if (actual.is_null()) return want == "none" || want == "null";
    // Arrays and objects are compared as text, so the wanted word has to match the output of
    // jsonText() character for character, spacing included.
    return jsonText(actual, -1) == want;
}

// Strings are shown bare, without JSON quotes, in the form the scenario line writes them.
std::string shown(const Json& j) { return j.is_string() ? j.get<std::string>() : jsonText(j, -1); }

// "fail" also ends up as Watched; setOutcome() marks that case through the failure text instead.
ads::UserAction actionOf(const std::string& outcome) {
    if (outcome == "skip") return ads::UserAction::Skipped;
    if (outcome == "close") return ads::UserAction::Closed;
    return ads::UserAction::Watched;
}

}  // namespace

// Sends the whole of ads_ every time, so a command changes one setting and the others go out again
// unchanged. A network that is not simulated gives a null pointer and is skipped.
void ScenarioHost::applyAds(World& world) {
    auto& networks = world.service<ads::AdNetworks>();
    auto script = [](bool fill, float latency) {
        // A load without fill is given the latency too, so the refusal arrives after the same
        // delay as an ad would.
        return fill ? ads::LoadScript::after(latency) : ads::LoadScript::failing(std::string("No fill."), latency);
    };
    if (auto* p = networks.simulatedPrimary()) {
        for (ads::AdKind k : {ads::AdKind::Banner, ads::AdKind::Interstitial, ads::AdKind::Rewarded})
            p->setLoad(k, script(ads_.primaryFill, ads_.primaryLatency));
        // App-open ads have their own fill switch but share the primary network's latency.
        p->setLoad(ads::AdKind::AppOpen, script(ads_.appOpenFill, ads_.primaryLatency));
        p->setInitLatency(ads_.primaryLatency);
    }
    if (auto* s = networks.simulatedSecondary()) {
        s->setLoad(script(ads_.secondaryFill, ads_.secondaryLatency));
        ads::SecondaryInitScript init;
        init.succeed = ads_.secondaryInit;
        init.latency = ads_.secondaryLatency;
        s->setInit(init);
    }
}

// With no network named the word is empty, so it differs from both names and both networks get the
// script; naming one leaves the other as it was. On the primary network banners are not scripted.
void ScenarioHost::setOutcome(World& world, const Command& c) {
    const std::string outcome = c.word("the outcome"), network = c.word("the network");
    ads::ShowScript show;
    show.action = actionOf(outcome);
    if (outcome == "fail") show.failure = "The ad failed to show.";
    auto& networks = world.service<ads::AdNetworks>();
    if (auto* p = networks.simulatedPrimary(); p && network != "secondary")
        for (ads::AdKind k : {ads::AdKind::Interstitial, ads::AdKind::Rewarded, ads::AdKind::AppOpen}) p->setShow(k, show);
    if (auto* s = networks.simulatedSecondary(); s && network != "primary") s->setShow(show);
}

// checkNames() has vetted the names, but whether a component of the type is live is known only
// now, so its absence is a failure of the line. The operation receives the argument as text and,
// if it takes an entity, the entity found by that name; otherwise that pointer is null.
void ScenarioHost::call(World& world, const Command& c, std::vector<Failure>& failures) {
    const std::string what = c.word("TYPE.OPERATION");
    const auto dot = what.find('.');
    const std::string type = what.substr(0, dot), op = what.substr(dot + 1);
    const TypeInfo* info = world.types().find(type);
    Component* target = firstOfType(world, type);
    if (!info || !target) {
        addFailure(failures, c, "a live " + type + " to call " + op + " on", "none");
        return;
    }
    const BoundMethod* m = world.service<MethodRegistry>().find(info->type, op);
    if (!m) {
        addFailure(failures, c, type + " with the operation " + op, "no such operation");
        return;
    }
    const std::string arg = c.word("ARG");
    Entity* argEntity = nullptr;
    if (m->arg == MethodArg::Entity) {
        argEntity = entityNamed(world, arg);
        if (!argEntity) {
            addFailure(failures, c, "an entity named " + arg, "none");
            return;
        }
    }
    m->call(*target, arg, argEntity);
}

void ScenarioHost::run(World& world, const Command& c, std::vector<Failure>& failures) {
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // out a newly added verb.
    switch (c.verb) {
    case Verb::Kill: case Verb::Die: case Verb::Pickup: case Verb::InputAction: case Verb::InputPause:
    case Verb::InputAxis: case Verb::Teleport:
        player_.run(world, c, failures);
        return;
    case Verb::Press: {
        const std::string dispatcher = c.word("DISPATCHER"), arg = c.word("ARG");
        // NotFound is the only result that makes the line fail.
        if (pressButton(world, dispatcher, arg) == PressResult::NotFound)
            addFailure(failures, c, "an active button bound to " + dispatcher + (arg.empty() ? "" : " " + arg), "none");
        return;
    }
    case Verb::Back:
        if (pressBackKey(world) == PressResult::NotFound) addFailure(failures, c, "a shown button the back key presses", "none");
        return;
    case Verb::Call: call(world, c, failures); return;
    case Verb::Autopilot:
        // A running autopilot is released while it still exists and then dropped, for "on" as well
        // as "off". A second "on" therefore starts over with a new plan, and "off" gives the
        // frames back to player_.
        if (autopilot_) autopilot_->release();
        autopilot_.reset();
        if (onOff(c.word("the autopilot"))) {
            // one mission of the level last chosen (level 1 on a fresh store); it stops at
            // the end panel so the lines after it can check what the panel shows
            AutopilotPlan plan;
            plan.firstLevel = plan.lastLevel = std::max(1, world.prefs().getInt("Level_No"));
            plan.pressAtEnd = false;
            autopilot_ = std::make_unique<Autopilot>(plan);
        }
        return;
    case Verb::Clock: {
        // The plus sign is taken off before parsing. "+1.5" becomes 1.5 units of 3600 seconds, so
        // the wall clock moves on by 5400 seconds; the cast is needed because fractional hours do
        // not convert to the clock's whole ticks by themselves.
        const std::string& signedHours = c.args[0];
        double hours = 0;
        scenario::parseFloat(signedHours[0] == '+' ? signedHours.substr(1) : signedHours, hours);
        world.service<WallClock>().advance(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double, std::ratio<3600>>(hours)));
        return;
    }
    case Verb::Online: {
        const bool online = onOff(c.word("the connection"));
        // The game's own view of the connection and the ad networks are switched together, so they
        // do not disagree about being online. Each part is skipped if it has no recorder or
        // simulation.
        if (auto* rec = world.service<Application>().recorder())
            rec->setReachability(online ? NetworkReachability::ReachableViaLocalAreaNetwork
                                        : NetworkReachability::NotReachable);
        auto& networks = world.service<ads::AdNetworks>();
        if (auto* p = networks.simulatedPrimary()) p->setOffline(!online);
        if (auto* s = networks.simulatedSecondary()) s->setOffline(!online);
        return;
    }
    case Verb::AdsFill: {
        const std::string network = c.word("the network");
        const bool fill = onOff(c.word("the fill"));
        // Switching the primary network carries app-open with it, while an app-open line changes
        // that alone. Order matters: primary off, then app-open on, leaves only app-open filling
        // on that network; the other way round leaves both off.
        if (network == "primary") ads_.primaryFill = ads_.appOpenFill = fill;
        else if (network == "app-open") ads_.appOpenFill = fill;
        else ads_.secondaryFill = fill;
        applyAds(world);
        return;
    }
    case Verb::AdsLatency: {
        // The conditional below picks which member is assigned: the primary latency for "primary",
        // the secondary one for any other word.
        const float seconds = static_cast<float>(c.number("SECONDS"));
        (c.word("the network") == "primary" ? ads_.primaryLatency : ads_.secondaryLatency) = seconds;
        applyAds(world);
        return;
    }
    case Verb::AdsSecondaryInit:
        ads_.secondaryInit = c.word("the initialisation") == "ok";
        applyAds(world);
        return;
    case Verb::AdsOutcome: setOutcome(world, c); return;
    case Verb::ConsentMode: case Verb::ConsentAnswer: case Verb::ConsentUpdateDelay: {
        // Without a simulated consent platform these three commands do nothing and report no
        // failure. A mode word that consentModeFromString() does not know leaves the current mode
        // in place.
        auto* consent = world.service<ads::AdNetworks>().simulatedConsent();
        if (!consent) return;
        if (c.verb == Verb::ConsentAnswer)
            consent->queueAnswer({c.word("the answer") == "consent", static_cast<float>(c.number("AFTER_SECONDS"))});
        else if (c.verb == Verb::ConsentUpdateDelay)
            consent->setUpdateLatency(static_cast<float>(c.number("SECONDS")));
        else if (auto mode = ads::consentModeFromString(c.word("the consent platform")))
            consent->setMode(*mode);
        return;
    }
    case Verb::App:
        if (auto* s = world.service<ads::AdNetworks>().simulatedAppState())
            s->set(c.word("the application state") == "background" ? ads::AppState::Background
                                                                     : ads::AppState::Foreground);
        return;
    case Verb::ExpectText: case Verb::ExpectActive: case Verb::ExpectStatic: case Verb::ExpectField:
    case Verb::ExpectCount: case Verb::ExpectApart: case Verb::ExpectAd:
        check(world, c, failures);
        return;
    // the runner's own
    case Verb::Seed: case Verb::Fps: case Verb::Pref: case Verb::PrefText: case Verb::Boot: case Verb::Wait:
    case Verb::Frames: case Verb::ExpectScene: case Verb::ExpectPref: case Verb::ExpectTimescale:
    case Verb::ExpectLog: case Verb::ExpectNoLog:
        return;
    }
}

// Looks at the world once, as it is at this moment, and adds a failure for each mismatch without
// changing the game. A scenario that expects something later needs a wait before the line.
void ScenarioHost::check(World& world, const Command& c, std::vector<Failure>& failures) {
    switch (c.verb) {
    case Verb::ExpectField: {
        const std::string field = c.word("TYPE.FIELD"), want = c.word("VALUE");
        FieldRead r = readTypeField(world, field);
        if (!r.value) addFailure(failures, c, field + " = " + want, r.problem);
        else if (!sameValue(*r.value, want)) addFailure(failures, c, field + " = " + want, shown(*r.value));
        return;
    }
    case Verb::ExpectText:
    case Verb::ExpectActive: {
        const std::string field = c.word("TYPE.FIELD");
        const std::string want = c.verb == Verb::ExpectText ? c.word("TEXT") : c.word("the state");
        FieldRead r = readTypeField(world, field);
        if (!r.value) {
            addFailure(failures, c, field + " " + want, r.problem);
            return;
        }
        // Both forms go through a field that refers to an entity, which reads as the entity's
        // path. Null or another kind of value cannot lead to one, so the line fails here before
        // any lookup.
        if (!r.value->is_string()) {
            addFailure(failures, c, field + " holding an entity", r.value->is_null() ? "none" : shown(*r.value));
            return;
        }
        const std::string path = r.value->get<std::string>();
        Entity* e = entityAtPath(world, path);
        if (c.verb == Verb::ExpectActive) {
            // An entity that is gone counts as inactive: expecting "false" passes for it, while
            // expecting "true" fails and reports "gone" instead of "inactive".
            bool active = e && e->activeInHierarchy();
            if ((want == "true") != active)
                addFailure(failures, c, path + (want == "true" ? " active" : " inactive"),
                     e ? (active ? "active" : "inactive") : "gone");
            return;
        }
        Text* label = e ? e->getComponent<Text>() : nullptr;
        if (!label) addFailure(failures, c, "a label at " + path, "none");
        else if (label->text != want) addFailure(failures, c, "\"" + want + "\"", "\"" + label->text + "\"");
        return;
    }
    case Verb::ExpectCount:
    case Verb::ExpectApart: {
        const std::string type = c.word("TYPE");
        const TypeInfo* info = world.types().find(type);
        std::vector<Component*> live;
        // Disabled components are left out and the type must match exactly, as in firstOfType().
        // An unregistered type leaves the list empty, which would count as 0.
        for (Component* comp : world.findObjectsOfType<Component>())
            if (info && comp->enabled() && std::type_index(typeid(*comp)) == info->type) live.push_back(comp);
        if (c.verb == Verb::ExpectCount) {
            if (static_cast<long long>(live.size()) != c.integer("N"))
                addFailure(failures, c, c.word("N") + " live " + type, std::to_string(live.size()));
            return;
        }
        const double want = c.number("DISTANCE");
        // Starting j after i visits each pair once: three live components give 3 pairs, and each
        // pair that is too close adds its own failure. With fewer than two there is nothing to
        // compare and the line passes.
        for (std::size_t i = 0; i < live.size(); ++i)
            for (std::size_t j = i + 1; j < live.size(); ++j) {
                float d = distance(live[i]->transform().position(), live[j]->transform().position());
                // The comparison is strict, so two components 2.0 apart satisfy a DISTANCE of 2.
                if (d < want)
                    addFailure(failures, c, "every two live " + type + " at least " + c.word("DISTANCE") + " apart",
                         live[i]->entity().path() + " and " + live[j]->entity().path() + " " + std::to_string(d) +
                             " apart");
            }
        return;
    }
    case Verb::ExpectStatic: {
        const std::string name = c.word("NAME"), want = c.word("VALUE");
        const game::StaticEntry* entry = gameStatics().find(name);
        if (!entry) addFailure(failures, c, name + " = " + want, "no such static");
        else if (Json v = entry->read(); !sameValue(v, want)) addFailure(failures, c, name + " = " + want, shown(v));
        return;
    }
    case Verb::ExpectAd: {
        const std::string network = c.word("NETWORK"), kind = c.word("KIND"), event = c.word("EVENT");
        const std::string* placement = c.arg("PLACEMENT");
        std::size_t n = 0;
        // Adds up the occurrences of the matching entries. Without a PLACEMENT the entries of
        // every placement are added together, so 2 in one and 1 in another make 3.
        world.service<ads::AdNetworks>().timeline().forEachCount([&](const ads::AdTimelineEntry& e, std::size_t times) {
            if (ads::toString(e.network) == network && ads::toString(e.kind) == kind && ads::toString(e.event) == event &&
                (!placement || e.placement == *placement))
                n += times;
        });
        const std::string* count = c.arg("COUNT");
        std::string expected = network + " " + kind + (placement ? " " + *placement : "") + " " + event +
                               (count ? " x" + *count : "");
        // With COUNT the total must be exact, so a COUNT of 0 states that the event did not
        // happen. Without it one occurrence is enough: a total of 3 passes a bare line but fails a
        // COUNT of 2.
        if (count ? n != static_cast<std::size_t>(c.integer("COUNT")) : n == 0)
            addFailure(failures, c, expected, std::to_string(n) + " on the timeline");
        return;
    }
    default: return;
    }
}

} // namespace sk::app
