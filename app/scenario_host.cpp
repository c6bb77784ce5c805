#include "app/scenario_host.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/report.h"
#include "platform/ads/ad_networks.h"
#include "platform/ads/simulated_consent.h"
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
        auto mode = ads::consentModeFromString(a[0]);
        if (auto* consent = world.service<ads::AdNetworks>().simulatedConsent(); consent && mode) consent->setMode(*mode);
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
        for (const auto& e : timeline.entries())
            if (ads::toString(e.network) == c.args[1] && ads::toString(e.kind) == c.args[2] &&
                ads::toString(e.event) == c.args[3])
                ++n;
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
