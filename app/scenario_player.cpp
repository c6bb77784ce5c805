#include "app/scenario_player.h"

#include <algorithm>
#include <limits>
#include <map>

#include "app/scenario/scenario.h"
#include "platform/core/world.h"
#include "platform/device/touch_axes.h"
#include "platform/kit/damage.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/location_damage.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/player_mover.h"
#include "platform/physics/collider.h"
#include "platform/ui/button_press.h"

namespace sk::app {

using scenario::Command;
using scenario::Failure;

namespace {

void fail(std::vector<Failure>& f, const Command& c, std::string expected, std::string actual) {
    f.push_back({c.line, c.text, std::move(expected), std::move(actual)});
}

PlayerController* player(World& world) { return world.findObjectOfType<PlayerController>(); }

// The enemies that still count, in the order they took their tag.
std::vector<DamageReceiver*> livingEnemies(World& world) {
    std::vector<DamageReceiver*> out;
    for (Entity* e : world.findAllWithTag("Finish")) {
        DamageReceiver* r = e->getComponentInChildren<DamageReceiver>();
        if (!r) r = e->getComponentInParent<DamageReceiver>();
        if (r && r->hitPoints > 0 && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    }
    return out;
}

LocationDamage* relayOf(DamageReceiver& r, bool head) {
    for (LocationDamage* part : r.entity().getComponentsInChildren<LocationDamage>())
        if (static_cast<bool>(part->headshotSound) == head) return part;
    return nullptr;
}

const std::map<std::string, Action, std::less<>>& actions() {
    static const std::map<std::string, Action, std::less<>> table = {
        {"fire", Action::Fire},          {"aim", Action::Zoom},           {"reload", Action::Reload},
        {"crouch", Action::Crouch},      {"prone", Action::Prone},        {"sprint", Action::Sprint},
        {"jump", Action::Jump},          {"lean-left", Action::LeanLeft}, {"lean-right", Action::LeanRight},
        {"camera", Action::CameraToggle}, {"use", Action::Use},           {"move-order", Action::MoveOrder},
    };
    return table;
}

const std::map<std::string, Axis, std::less<>>& axes() {
    static const std::map<std::string, Axis, std::less<>> table = {
        {"move-x", Axis::MoveX}, {"move-z", Axis::MoveY}, {"look-x", Axis::LookX}, {"look-y", Axis::LookY}};
    return table;
}

}  // namespace

void PlayerDriver::beforeFrame(World& world) {
    if (!input_) return;
    if (PlayerController* p = player(world))
        if (p->input && p->input->backend() != input_.get()) p->input->setBackend(input_);
}

bool PlayerDriver::run(World& world, const Command& c, std::vector<Failure>& failures) {
    const auto& a = c.args;
    if (c.name == "kill") {
        PlayerController* shooter = player(world);
        auto enemies = livingEnemies(world);
        long long wanted = static_cast<long long>(enemies.size());
        if (a[0] != "all") scenario::parseInt(a[0], wanted);
        double distance = 5;
        if (a.size() > 2) scenario::parseFloat(a[2], distance);
        if (!shooter || wanted > static_cast<long long>(enemies.size())) {
            fail(failures, c, a[0] + " living enemies and a player", std::to_string(enemies.size()) + " enemies" +
                                                                         (shooter ? "" : ", no player"));
            return true;
        }
        bool head = a[1] == "head";
        for (long long i = 0; i < wanted; ++i) {
            DamageReceiver& enemy = *enemies[static_cast<std::size_t>(i)];
            LocationDamage* part = relayOf(enemy, head);
            if (!part) {
                fail(failures, c, std::string("a ") + (head ? "head" : "body") + " part on " + enemy.entity().path(),
                     "none");
                continue;
            }
            // one shot from `distance` away, along the line from the player to the part
            vec3 target = part->transform().position();
            vec3 from = shooter->transform().position();
            vec3 dir = target - from;
            dir = glm::length(dir) > 1e-4f ? glm::normalize(dir) : kForward;
            Damage shot;
            shot.amount = std::numeric_limits<float>::max() / 4;
            shot.direction = dir;
            shot.attackerPosition = target - dir * static_cast<float>(distance);
            shot.attacker = &shooter->transform();
            shot.fromPlayer = true;
            part->applyDamage(shot);
        }
        return true;
    }
    if (c.name == "die") {
        PlayerController* p = player(world);
        if (!p) {
            fail(failures, c, "a player", "none");
            return true;
        }
        Damage lethal;
        lethal.amount = p->hitPoints + 1000;
        lethal.attackerPosition = p->transform().position() + kForward;
        p->applyDamage(lethal);
        return true;
    }
    if (c.name == "pickup") {
        PlayerController* p = player(world);
        Entity* nearest = nullptr;
        float best = std::numeric_limits<float>::max();
        if (p)
            for (Entity* e : world.findAllWithTag(a[0])) {
                float d = distance(e->transform().position(), p->transform().position());
                if (d < best) best = d, nearest = e;
            }
        Collider* touched = nearest ? nearest->getComponent<Collider>() : nullptr;
        if (!touched) {
            fail(failures, c, "an active " + a[0] + " pickup with a collider and a player", "none");
            return true;
        }
        p->onTriggerEnter(*touched);
        return true;
    }
    if (c.name == "input") {
        if (a[0] == "pause") {
            if (a[1] == "on") pressButton(world, "Game_Function", "Pause");
            return true;
        }
        if (!input_) input_ = std::make_shared<ScriptedInput>();
        beforeFrame(world);
        if (auto act = actions().find(a[0]); act != actions().end()) {
            input_->set(act->second, a[1] == "on");
            return true;
        }
        double v = 0;
        scenario::parseFloat(a[1], v);
        if (auto ax = axes().find(a[0]); ax != axes().end()) input_->setAxis(ax->second, static_cast<float>(v));
        else world.service<TouchAxes>().set(a[0], static_cast<float>(v));
        return true;
    }
    if (c.name == "teleport") {
        PlayerController* p = player(world);
        PlayerMotor* motor = p ? p->entity().getComponent<PlayerMotor>() : nullptr;
        if (!motor) {
            fail(failures, c, "a player with a motor", "none");
            return true;
        }
        PlayerMover* mover = world.findObjectOfType<PlayerMover>();
        if (!mover) mover = &p->entity().addComponent<PlayerMover>();
        vec3 to{0};
        for (int i = 0; i < 3; ++i) {
            double v = 0;
            scenario::parseFloat(a[static_cast<std::size_t>(i)], v);
            to[i] = static_cast<float>(v);
        }
        mover->teleport(*motor, to);
        return true;
    }
    return false;
}

} // namespace sk::app
