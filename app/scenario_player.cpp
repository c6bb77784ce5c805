/*
 * Acts out scenario commands on the live world: run() looks up the targets each command needs and
 * feeds them a hit, a trigger touch, a button press, a scripted input or a teleport. The one thing
 * kept between commands is the scripted input, made by the first command that sets an action or
 * axis and holding what was set since. beforeFrame() has to keep running after that, so that a
 * player made later gets the same input. A missing target adds a failure to the caller's list.
 */
#include "app/scenario_player.h"

#include <algorithm>
#include <limits>

#include "app/scenario/input_words.h"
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


// Looked up at each use rather than kept, since a restart would leave a stored pointer stale.
PlayerController* player(World& world) { return world.findObjectOfType<PlayerController>(); }

// The enemies that still count, in the order they took their tag.
std::vector<DamageReceiver*> livingEnemies(World& world) {
    std::vector<DamageReceiver*> out;
    for (Entity* e : world.findAllWithTag("Finish")) {
        // The tag may sit above the receiver or below it, so both directions are tried, children
        // first.
        DamageReceiver* r = e->getComponentInChildren<DamageReceiver>();
        if (!r) r = e->getComponentInParent<DamageReceiver>();
        // Two tagged entities can lead to one receiver; it is listed once, so killing 2 means two
        // enemies and not one enemy twice.
        if (r && r->hitPoints > 0 && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    }
    return out;
}

// A part counts as the head when it has a headshot sound, and as the body when it has none. The
// first match wins; null when the receiver has no such part.
LocationDamage* relayOf(DamageReceiver& r, bool head) {
    for (LocationDamage* part : r.entity().getComponentsInChildren<LocationDamage>())
        if (static_cast<bool>(part->headshotSound) == head) return part;
    return nullptr;
}

}  // namespace

// Does nothing until a scenario scripts an input, so the player's own backend stays till then. The
// backend is set only when it differs, so repeated calls are harmless.
void PlayerDriver::beforeFrame(World& world) {
    if (!input_) return;
    if (PlayerController* p = player(world))
        if (p->input && p->input->backend() != input_.get()) p->input->setBackend(input_);
}

void PlayerDriver::run(World& world, const Command& c, std::vector<Failure>& failures) {
    using scenario::Verb;
    switch (c.verb) {
    case Verb::Kill: {
        PlayerController* shooter = player(world);
        auto enemies = livingEnemies(world);
        const std::string count = c.word("N");
        // "all" becomes the number alive, so with none alive it is 0 and passes if there is a
        // player. Asking for 3 with 2 alive fails before any shot is made.
        const long long wanted = count == "all" ? static_cast<long long>(enemies.size()) : c.integer("N");
        const double distance = c.number("DISTANCE", 5);
        if (!shooter || wanted > static_cast<long long>(enemies.size())) {
            addFailure(failures, c, count + " living enemies and a player",
                 std::to_string(enemies.size()) + " enemies" + (shooter ? "" : ", no player"));
            return;
        }
        const bool head = c.word("the body part") == "head";
        for (long long i = 0; i < wanted; ++i) {
            DamageReceiver& enemy = *enemies[static_cast<std::size_t>(i)];
            LocationDamage* part = relayOf(enemy, head);
            if (!part) {
                // Only this enemy is skipped; the rest still get their shot, so one command can
                // add several failures.
                addFailure(failures, c, std::string("a ") + (head ? "head" : "body") + " part on " + enemy.entity().path(),
                     "none");
                continue;
            }
            // one shot from `distance` away, along the line from the player to the part
            vec3 target = part->transform().position();
            vec3 from = shooter->transform().position();
            vec3 dir = target - from;
            // With player and part at the same point there is no direction, and normalizing a zero
            // vector would give NaN.
            dir = glm::length(dir) > 1e-4f ? glm::normalize(dir) : kForward;
            Damage shot;
            // A quarter of the largest float, so a multiplier of up to 4 on the way still gives a
            // finite number.
            shot.amount = std::numeric_limits<float>::max() / 4;
            shot.direction = dir;
            // The distance only changes where the shot is said to come from; the player stays put.
            // Player at z 0, part at z 20, distance 5: the shot comes from z 15.
            shot.attackerPosition = target - dir * static_cast<float>(distance);
            shot.attacker = &shooter->transform();
            shot.fromPlayer = true;
            part->applyDamage(shot);
        }
        return;
    }
    case Verb::Die: {
        PlayerController* p = player(world);
        if (!p) {
            addFailure(failures, c, "a player", "none");
            return;
        }
        Damage lethal;
        // Always above what is left: a player with 100 hit points takes 1100.
        lethal.amount = p->hitPoints + 1000;
        lethal.attackerPosition = p->transform().position() + kForward;
        p->applyDamage(lethal);
        return;
    }
    case Verb::Pickup: {
        const std::string tag = c.word("the pickup");
        PlayerController* p = player(world);
        Entity* nearest = nullptr;
        float best = std::numeric_limits<float>::max();
        if (p)
            for (Entity* e : world.findAllWithTag(tag)) {
                float d = distance(e->transform().position(), p->transform().position());
                if (d < best) best = d, nearest = e;
            }
        // Without a player no entity is measured, so nearest stays null too; the one test below
        // covers every missing piece, and p can be used after it.
        Collider* touched = nearest ? nearest->getComponent<Collider>() : nullptr;
        if (!touched) {
            addFailure(failures, c, "an active " + tag + " pickup with a collider and a player", "none");
            return;
        }
        // The player's trigger handler is called directly, so nobody has to walk there and no
        // physics step is needed.
        p->onTriggerEnter(*touched);
        return;
    }
    case Verb::InputPause: {
        const char* key = c.word("the input state") == "on" ? "Pause" : "Resume";
        if (pressButton(world, "Game_Function", key) == PressResult::NotFound)
            addFailure(failures, c, std::string("an active button bound to Game_Function ") + key, "none");
        return;
    }
    case Verb::InputAction: {
        if (!input_) input_ = std::make_shared<ScriptedInput>();
        // Attached now instead of at the next frame, so the value set below already reaches the
        // current player.
        beforeFrame(world);
        const std::string action = c.word("ACTION");
        for (const auto& [word, a] : scenario::kInputActions)
            if (word == action) input_->set(a, c.word("the input state") == "on");
        return;
    }
    case Verb::InputAxis: {
        if (!input_) input_ = std::make_shared<ScriptedInput>();
        beforeFrame(world);
        const std::string axis = c.word("AXIS");
        const float value = static_cast<float>(c.number("VALUE"));
        bool mapped = false;
        for (const auto& [word, a] : scenario::kInputAxes)
            if (word == axis) input_->setAxis(a, value), mapped = true;
        // An axis name missing from the table goes to the touch axes under the same name, and is
        // not a failure.
        if (!mapped) world.service<TouchAxes>().set(axis, value);
        return;
    }
    case Verb::Teleport: {
        PlayerController* p = player(world);
        PlayerMotor* motor = p ? p->entity().getComponent<PlayerMotor>() : nullptr;
        if (!motor) {
            addFailure(failures, c, "a player with a motor", "none");
            return;
        }
        PlayerMover* mover = world.findObjectOfType<PlayerMover>();
        // Without a mover anywhere in the world, one is added to the player.
        if (!mover) mover = &p->entity().addComponent<PlayerMover>();
        const vec3 to{c.number("X"), c.number("Y"), c.number("Z")};
        mover->teleport(*motor, to);
        return;
    }
    default: return;
    }
}

} // namespace sk::app
