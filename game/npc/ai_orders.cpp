// The player's orders to an ally (follow me, stay here, move there), the quick-use joke,
// and the debug shapes.

#include "game/npc/ai.h"
#include "platform/core/debug_draw.h"
#include "platform/core/world.h"
#include "platform/media/audio_source.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/physics_world.h"

namespace game {

using namespace sk;

namespace {
constexpr float kOrderToggleGap = 0.5f;  // one toggle per half second
constexpr float kQuickUseGap = 0.5f;     // uses closer than this count toward the joke
constexpr float kGizmoRadius = 0.2f;
}  // namespace

// One use by the player flips the ally between following and staying, at most once per half
// second, and separately feeds the joke counter.
void AI::CommandNPC() {
    const float t = now();
    const bool takesOrders = factionNum == 1 && followOnUse;
    Random& rng = world().random();

    if (takesOrders && t > commandedTime + kOrderToggleGap) {
        orderedMove = false;
        // Clears the flag GoToPosition sets, before a new turn starts below.
        cancelRotate = false;
        commandedTime = t;
        // Skipped during a shot cycle or while another turn is running; the order itself still
        // takes effect.
        if (attackFinished && !turning && playerTransform)
            startRoutine(RotateTowards(playerTransform->position(), 10, 2, false));

        ClipRef first, second;
        if (followPlayer) {  // stay
            first = stayFx1;
            second = stayFx2;
            // StandWatch walks back to startPosition, so the ally holds the spot where it was told
            // to stay, not its earlier post.
            startPosition = transform().position();
            followPlayer = false;
        } else {  // follow
            first = followFx1;
            second = followFx2;
            followPlayer = true;
        }
        ClipRef reply = rng.value() > 0.5f ? first : second;
        // A joke begun at 10 s with a 3 s jokeFx holds replies back until after 13 s.
        bool jokeOver = !jokeFx || jokePlaying + jokeFx->length < t;
        if ((first || second) && jokeOver && reply) speak(reply, true);
    }

    // Every use counts toward the joke, the ones the toggle ignored too.
    if (jokeFx && takesOrders) {
        // The first use of a run opens its own window, so it passes the test below however long
        // ago the last one was.
        if (jokeCount == 0) talkedTime = t;
        if (t < talkedTime + kQuickUseGap) {
            talkedTime = t;
            ++jokeCount;
            // With jokeActivate at 3, quick uses one to three return here and the fourth plays the
            // joke.
            if (jokeCount <= jokeActivate) return;
            ClipRef joke = jokeFx2 ? (rng.value() > 0.5f ? jokeFx : jokeFx2) : jokeFx;
            speak(joke, true);
            jokePlaying = t;
            jokeCount = 0;
        } else {
            // A late use ends the run without counting; the next use starts a new one.
            jokeCount = 0;
        }
    }
}

// Only moves the home point; the StandWatch or Patrol loop does the walking on a later step. With
// runToPos false, an ally that is following keeps following, because both loops then put the
// player first.
void AI::GoToPosition(vec3 position, bool runToPos) {
    startPosition = position;
    orderedMove = runToPos;
    cancelRotate = true;  // a running turn ends at its next frame
}

void AI::onDrawDebug(DebugDraw& draw) {
    if (!drawDebugGizmos) return;
    const Transform& me = transform();
    const vec3 pos = me.position();
    draw.sphere(pos, kGizmoRadius, Color::yellow());
    draw.sphere(pos + kUp * eyeHeight, kGizmoRadius, Color::red());

    const vec3 e = pos + me.up() * eyeHeight;
    const vec3 l = lastVisibleTargetPosition;
    // Red means something blocks the line to the last seen target position, green that it is
    // clear.
    Color sight = world().service<PhysicsWorld>().lineTest(e, l) ? Color::red() : Color::green();
    draw.line(e, l, sight);
    draw.sphere(l, kGizmoRadius, sight);

    if (target) draw.line(e, target->position() + me.up() * targetEyeHeight, Color::yellow());

    draw.sphere(e + me.forward() * 0.6f, kGizmoRadius, Color::green());

    if (NavAgent* nav = getComponent<NavAgent>()) {
        vec3 left = angleAxis(-90, kUp) * me.forward();
        draw.sphere(e + left * nav->radius, kGizmoRadius, Color::blue());
        draw.sphere(e - left * nav->radius, kGizmoRadius, Color::blue());
    }
}

}  // namespace game
