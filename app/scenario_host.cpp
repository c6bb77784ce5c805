#include "app/scenario_host.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

#include "app/report.h"
#include "platform/ads/ad_networks.h"
#include "platform/ads/simulated_consent.h"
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

Component* firstOfType(World& world, std::string_view typeName) {
    const TypeInfo* info = world.types().find(typeName);
    if (!info) return nullptr;
    for (Component* c : world.findObjectsOfType<Component>())
        if (std::type_index(typeid(*c)) == info->type) return c;
    return nullptr;
}

Entity* entityAtPath(World& world, std::string_view path) {
    std::size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (Entity* root : world.rootEntities()) {
        if (root->name() != rootName) continue;
        if (slash == std::string_view::npos) return root;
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
    noon.tm_mon = 5;
    noon.tm_mday = 15;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const SystemTime start = std::chrono::system_clock::from_time_t(std::mktime(&noon));
    const Clock& clock = world.clock();
    world.service<WallClock>().setSource([start, &clock] {
        return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                           std::chrono::duration<double>(clock.realTimeExact()));
    });
}
}  // namespace

std::unique_ptr<World> ScenarioHost::makeWorld(std::uint64_t seed) {
    GameOptions o = options_;
    o.seed = seed;
    resetGameStatics();
    auto world = makeGameWorld(o);
    if (!world) {
        setupError_ = world.status();
        auto empty = std::make_unique<World>();
        return empty;
    }
    pinWallClock(**world);
    return std::move(*world);
}

Status ScenarioHost::boot(World& world, const std::string& scene) {
    if (!setupError_) return setupError_;
    return bootGame(world, scene);
}

void ScenarioHost::beforeFrame(World& world) {
    if (autopilot_) autopilot_->frame(world);
    else player_.beforeFrame(world);
}

namespace {

bool onOff(const std::string& w) { return w == "on"; }

void fail(std::vector<Failure>& f, const Command& c, std::string expected, std::string actual) {
    f.push_back({c.line, c.text, std::move(expected), std::move(actual)});
}

// TYPE.FIELD of the first live component of TYPE, as JSON.
struct FieldRead {
    Component* component = nullptr;
    std::optional<Json> value;
    std::string problem;
};

FieldRead readTypeField(World& world, const std::string& typeDotField) {
    FieldRead r;
    auto dot = typeDotField.find('.');
    std::string type = typeDotField.substr(0, dot), field = typeDotField.substr(dot + 1);
    const TypeInfo* info = world.types().find(type);
    if (!info) {
        r.problem = "no component type named " + type;
        return r;
    }
    r.component = firstOfType(world, type);
    if (!r.component) {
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

bool sameValue(const Json& actual, const std::string& want) {
    if (actual.is_number()) {
        double w = 0;
        return scenario::parseFloat(want, w) && std::abs(actual.get<double>() - w) <= 1e-4;
    }
    if (actual.is_boolean()) return want == (actual.get<bool>() ? "true" : "false");
    if (actual.is_string()) return actual.get<std::string>() == want;
    if (actual.is_null()) return want == "none" || want == "null";
    return jsonText(actual, -1) == want;
}

std::string shown(const Json& j) { return j.is_string() ? j.get<std::string>() : jsonText(j, -1); }

}  // namespace

bool ScenarioHost::run(World& world, const Command& c, std::vector<Failure>& failures) {
    const auto& a = c.args;
    if (player_.run(world, c, failures)) return true;
    if (c.name == "press") {
        std::string arg = a.size() > 1 ? a[1] : std::string();
        PressResult r = pressButton(world, a[0], arg);
        if (r == PressResult::NotFound)
            fail(failures, c, "an active button bound to " + a[0] + (arg.empty() ? "" : " " + arg), "none");
        return true;
    }
    if (c.name == "back") {
        if (pressBackKey(world) == PressResult::NotFound) fail(failures, c, "a shown button the back key presses", "none");
        return true;
    }
    if (c.name == "call") {
        auto dot = a[0].find('.');
        std::string type = a[0].substr(0, dot), op = a[0].substr(dot + 1);
        const TypeInfo* info = world.types().find(type);
        Component* target = info ? firstOfType(world, type) : nullptr;
        const BoundMethod* m = info ? world.service<MethodRegistry>().find(info->type, op) : nullptr;
        if (!target || !m) {
            fail(failures, c, "a live " + type + " with the operation " + op,
                 !info ? "no such type" : !target ? "no live component" : "no such operation");
            return true;
        }
        std::string arg = a.size() > 1 ? a[1] : std::string();
        Entity* argEntity = nullptr;
        if (m->arg == MethodArg::Entity) {
            argEntity = world.find(arg);
            if (!argEntity) {
                fail(failures, c, "an entity named " + arg, "none");
                return true;
            }
        }
        m->call(*target, arg, argEntity);
        return true;
    }
    if (c.name == "autopilot") {
        if (autopilot_) autopilot_->release();
        autopilot_.reset();
        if (onOff(a[0])) {
            // one mission of the level last chosen (level 1 on a fresh store); it stops at
            // the end panel so the lines after it can check what the panel shows
            AutopilotPlan plan;
            plan.firstLevel = plan.lastLevel = std::max(1, world.prefs().getInt("Level_No"));
            plan.pressAtEnd = false;
            autopilot_ = std::make_unique<Autopilot>(plan);
        }
        return true;
    }
    if (c.name == "clock") {
        double hours = 0;
        scenario::parseFloat(a[0][0] == '+' ? a[0].substr(1) : a[0], hours);
        world.service<WallClock>().advance(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double, std::ratio<3600>>(hours)));
        return true;
    }
    if (c.name == "online") {
        auto* rec = world.service<Application>().recorder();
        if (rec)
            rec->setReachability(onOff(a[0]) ? NetworkReachability::ReachableViaLocalAreaNetwork
                                             : NetworkReachability::NotReachable);
        return true;
    }
    if (c.name == "ads") {
        auto& ads = world.service<ads::AdNetworks>();
        ads::LoadScript script = onOff(a[1]) ? ads::LoadScript{} : ads::LoadScript::failing();
        if (a[0] == "primary") {
            if (auto* p = ads.simulatedPrimary())
                for (ads::AdKind k : {ads::AdKind::Banner, ads::AdKind::Interstitial, ads::AdKind::Rewarded,
                                      ads::AdKind::AppOpen})
                    p->setLoad(k, script);
        } else if (a[0] == "app-open") {
            if (auto* p = ads.simulatedPrimary()) p->setLoad(ads::AdKind::AppOpen, script);
        } else if (auto* s = ads.simulatedSecondary()) {
            s->setLoad(script);
        }
        return true;
    }
    if (c.name == "consent") {
        auto* consent = world.service<ads::AdNetworks>().simulatedConsent();
        if (!consent) return true;
        double seconds = 0;
        if (a[0] == "answer") {
            if (a.size() > 2) scenario::parseFloat(a[2], seconds);
            consent->queueAnswer({a[1] == "consent", static_cast<float>(seconds)});
        } else if (a[0] == "update-delay") {
            scenario::parseFloat(a[1], seconds);
            consent->setUpdateLatency(static_cast<float>(seconds));
        } else if (auto mode = ads::consentModeFromString(a[0])) {
            consent->setMode(*mode);
        }
        return true;
    }
    if (c.name == "app") {
        if (auto* s = world.service<ads::AdNetworks>().simulatedAppState())
            s->set(a[0] == "background" ? ads::AppState::Background : ads::AppState::Foreground);
        return true;
    }
    return false;
}

bool ScenarioHost::check(World& world, const Command& c, std::vector<Failure>& failures) {
    const std::string& what = c.args[0];
    if (what == "field") {
        FieldRead r = readTypeField(world, c.args[1]);
        if (!r.value) fail(failures, c, c.args[1] + " = " + c.args[2], r.problem);
        else if (!sameValue(*r.value, c.args[2])) fail(failures, c, c.args[1] + " = " + c.args[2], shown(*r.value));
        return true;
    }
    if (what == "text" || what == "active") {
        FieldRead r = readTypeField(world, c.args[1]);
        const std::string& want = c.args[2];
        if (!r.value) {
            fail(failures, c, c.args[1] + " " + want, r.problem);
            return true;
        }
        if (!r.value->is_string()) {
            fail(failures, c, c.args[1] + " holding an entity", r.value->is_null() ? "none" : shown(*r.value));
            return true;
        }
        Entity* e = entityAtPath(world, r.value->get<std::string>());
        if (what == "active") {
            bool active = e && e->activeInHierarchy();
            if ((want == "true") != active)
                fail(failures, c, r.value->get<std::string>() + (want == "true" ? " active" : " inactive"),
                     e ? (active ? "active" : "inactive") : "gone");
            return true;
        }
        Text* label = e ? e->getComponent<Text>() : nullptr;
        if (!label) fail(failures, c, "a label at " + r.value->get<std::string>(), "none");
        else if (label->text != want) fail(failures, c, "\"" + want + "\"", "\"" + label->text + "\"");
        return true;
    }
    if (what == "count" || what == "apart") {
        const TypeInfo* info = world.types().find(c.args[1]);
        if (!info) {
            fail(failures, c, "live " + c.args[1] + " components", "no such type");
            return true;
        }
        std::vector<Component*> live;
        for (Component* comp : world.findObjectsOfType<Component>())
            if (comp->enabled() && std::type_index(typeid(*comp)) == info->type) live.push_back(comp);
        if (what == "count") {
            long long want = 0;
            scenario::parseInt(c.args[2], want);
            if (static_cast<long long>(live.size()) != want)
                fail(failures, c, c.args[2] + " live " + c.args[1], std::to_string(live.size()));
            return true;
        }
        double want = 0;
        scenario::parseFloat(c.args[2], want);
        for (std::size_t i = 0; i < live.size(); ++i)
            for (std::size_t j = i + 1; j < live.size(); ++j) {
                float d = distance(live[i]->transform().position(), live[j]->transform().position());
                if (d < want)
                    fail(failures, c, "every two live " + c.args[1] + " at least " + c.args[2] + " apart",
                         live[i]->entity().path() + " and " + live[j]->entity().path() + " " + std::to_string(d) +
                             " apart");
            }
        return true;
    }
    if (what == "static") {
        StaticsTable statics = gameStatics();
        const auto* read = statics.find(c.args[1]);
        if (!read) fail(failures, c, c.args[1] + " = " + c.args[2], "no such static");
        else if (Json v = (*read)(); !sameValue(v, c.args[2])) fail(failures, c, c.args[1] + " = " + c.args[2], shown(v));
        return true;
    }
    if (what == "ad") {
        auto& timeline = world.service<ads::AdNetworks>().timeline();
        std::size_t n = 0;
        timeline.forEachCount([&](const ads::AdTimelineEntry& e, std::size_t count) {
            if (ads::toString(e.network) == c.args[1] && ads::toString(e.kind) == c.args[2] &&
                ads::toString(e.event) == c.args[3])
                n += count;
        });
        long long want = -1;
        if (c.args.size() > 4) scenario::parseInt(c.args[4], want);
        std::string expected = c.args[1] + " " + c.args[2] + " " + c.args[3] + (want >= 0 ? " x" + c.args[4] : "");
        if (want < 0 ? n == 0 : n != static_cast<std::size_t>(want))
            fail(failures, c, expected, std::to_string(n) + " on the timeline");
        return true;
    }
    return false;
}

} // namespace sk::app
