/*
 * Paints a plan of a running world and keeps a log of recent shots. drawMap first gathers the
 * geometry and its extent, derives a scale from that, then lays down ground, solids, markers,
 * soldiers, start and player, each over the last, and puts the legend below. ShotLog works apart
 * from this: it is fed once a frame during play, and its shots reach the drawing through
 * MapExtras.
 */
#include "app/map/map_picture.h"

#include "app/map/glyphs.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/npc/ai.h"
#include "platform/core/camera.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_attack.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/shot.h"
#include "platform/kit/waypoint_group.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace sk::app {

namespace {

// The legend names several of these colours, so a changed value shows in both map and key, while a
// new kind of mark needs its own entry in drawLegend.
constexpr Color kBackground{0.08f, 0.08f, 0.10f, 1};
constexpr Color kNav{0.16f, 0.34f, 0.38f, 1};
constexpr Color kNavEdge{0.24f, 0.48f, 0.52f, 0.6f};
constexpr Color kCover{0.62f, 0.52f, 0.36f, 1};
constexpr Color kWall{0.74f, 0.74f, 0.76f, 1};
constexpr Color kStart{0.2f, 0.9f, 0.3f, 1};
constexpr Color kCash{1.0f, 0.8f, 0.1f, 1};
constexpr Color kHealth{0.95f, 0.15f, 0.15f, 1};
constexpr Color kAmmo{1.0f, 0.55f, 0.1f, 1};
constexpr Color kHostile{0.92f, 0.22f, 0.22f, 1};
constexpr Color kAlly{0.3f, 0.6f, 1.0f, 1};
constexpr Color kPlayer{1, 1, 1, 1};
constexpr Color kPlayerShot{1.0f, 0.35f, 1.0f, 0.95f};
constexpr Color kSoldierShot{1.0f, 0.5f, 0.1f, 0.9f};
constexpr Color kLegendBackground{0.13f, 0.13f, 0.15f, 1};
constexpr Color kLabel{0.85f, 0.85f, 0.85f, 1};

// Cover is what a standing player can shoot over; anything taller is a wall.
constexpr float kCoverHeight = 1.6f;
// Colliders topping out this close to the ground are the ground.
constexpr float kGroundSlack = 0.35f;

Color faded(Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }

// Colliders of the player and the soldiers are drawn as their markers instead.
bool partOfACharacter(const Entity& e) {
    return e.getComponentInParent<DamageReceiver>() || e.getComponentInParent<PlayerMotor>() ||
           e.getComponentInParent<NpcAgent>();
}

// An agent with no damage receiver on itself or a parent counts as alive, so it is still drawn.
bool alive(const NpcAgent& a) {
    auto* r = a.entity().getComponentInParent<DamageReceiver>();
    return !r || !r->dead();
}

// What gather collects for the drawing steps. The collider pointers are borrowed from the world,
// so a Scene is good only while those colliders exist.
struct Scene {
    std::vector<std::array<vec3, 3>> nav;
    std::vector<Collider*> solids;
    float ground = 0;
    Bounds bounds = Bounds::empty();
};

// Collects whatever decides the extent of the picture, which has to be known before the canvas can
// be made.
Scene gather(World& world, const MapExtras& extras) {
    Scene s;
    world.service<NavSystem>().forEachTriangle([&](vec3 a, vec3 b, vec3 c) { s.nav.push_back({a, b, c}); });
    float lowest = kInfinity;
    for (const auto& t : s.nav)
        for (vec3 v : t) {
            lowest = std::min(lowest, v.y);
            s.bounds.encapsulate(v);
        }
    // Without a nav mesh lowest is still infinite, and the ground falls back to height 0.
    s.ground = lowest < kInfinity ? lowest : 0.0f;
    for (Collider* c : world.findObjectsOfType<Collider>()) {
        if (!c->registered() || c->actsAsTrigger() || partOfACharacter(c->entity())) continue;
        Bounds b = c->bounds();
        // With the ground at 0, a slab topping out at 0.3 is skipped and a box at 0.4 is kept.
        // Skipped colliders do not widen the bounds either.
        if (b.max.y < s.ground + kGroundSlack) continue;
        s.solids.push_back(c);
        s.bounds.encapsulate(b);
    }
    // Soldiers and the route count towards the bounds too, so marks beyond the walls still fall
    // inside the picture.
    for (NpcAgent* a : world.findObjectsOfType<NpcAgent>()) s.bounds.encapsulate(a->transform().position());
    for (vec3 p : extras.route) s.bounds.encapsulate(p);
    if (Entity* start = world.findWithTag("StartingPoint")) s.bounds.encapsulate(start->transform().position());
    return s;
}

void drawGround(Canvas& canvas, const Scene& s) {
    for (const auto& t : s.nav) canvas.fillTriangle(t[0], t[1], t[2], kNav);
    // Edges wait for a second pass, or the fill of a later triangle would cover them. An edge
    // shared by two triangles is drawn twice and looks stronger: 0.6 over 0.6 covers 0.84.
    for (const auto& t : s.nav)
        for (int i = 0; i < 3; ++i) canvas.line(t[i], t[(i + 1) % 3], kNavEdge, 1);
}

void drawSolids(Canvas& canvas, const Scene& s) {
    // the low ones first, so a wall standing on cover shows on top
    std::vector<Collider*> solids = s.solids;
    std::sort(solids.begin(), solids.end(), [](Collider* a, Collider* b) { return a->bounds().max.y < b->bounds().max.y; });
    std::vector<vec3> verts;
    std::vector<int> tris;
    for (Collider* c : solids) {
        // appendTriangles adds to the vectors, so they are emptied for each collider; reusing them
        // saves allocations.
        verts.clear();
        tris.clear();
        c->appendTriangles(verts, tris);
        // Heights are measured from the lowest nav mesh point, not from the floor under the
        // collider. With that at 0, a top at 1.5 is cover and one at 2.0 is a wall.
        Color color = c->bounds().max.y - s.ground <= kCoverHeight ? kCover : kWall;
        // Written as i + 2 < size because size - 2 would wrap around for an empty unsigned count.
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3)
            canvas.fillTriangle(verts[std::size_t(tris[i])], verts[std::size_t(tris[i + 1])],
                                verts[std::size_t(tris[i + 2])], color);
    }
}

void drawStart(Canvas& canvas, World& world) {
    for (Entity* start : world.findAllWithTag("StartingPoint")) {
        // The larger white dot goes first, so 2 pixels of it remain as a rim around the green one.
        canvas.dot(start->transform().position(), 8, kPlayer);
        canvas.dot(start->transform().position(), 6, kStart);
    }
}

void drawMarkers(Canvas& canvas, World& world) {
    for (Entity* e : world.findAllWithTag("Cash")) canvas.dot(e->transform().position(), 4, kCash);
    for (Entity* e : world.findAllWithTag("Health")) canvas.cross(e->transform().position(), 5, kHealth);
    for (Entity* e : world.findAllWithTag("AmmoCheck")) canvas.square(e->transform().position(), 4, kAmmo);
}

// Works in three passes: routes and range rings, then debug shapes, then the bodies. Merging them
// would let one soldier's route or ring cover another's marker. Dead agents are skipped in each
// pass.
void drawSoldiers(Canvas& canvas, World& world) {
    std::vector<NpcAgent*> agents = world.findObjectsOfType<NpcAgent>();
    for (NpcAgent* a : agents) {
        if (!alive(*a)) continue;
        Color c = factionTargetsPlayer(a->factionNum) ? kHostile : kAlly;
        if (WaypointGroup* route = a->waypointGroup.get()) {
            // A missing waypoint leaves a gap: if the middle one of three is null, neither line is
            // drawn, but the outer two keep their dots.
            for (int i = 0; i + 1 < route->count(); ++i)
                if (route->at(i) && route->at(i + 1))
                    canvas.line(route->at(i)->position(), route->at(i + 1)->position(), faded(c, 0.5f), 1.5f);
            // The fainter line closes the loop. With just two points it would only retrace the
            // line already drawn, hence the test for more than two.
            if (route->count() > 2 && route->at(0) && route->at(route->count() - 1))
                canvas.line(route->at(route->count() - 1)->position(), route->at(0)->position(), faded(c, 0.3f), 1);
            for (int i = 0; i < route->count(); ++i)
                if (route->at(i)) canvas.dot(route->at(i)->position(), 2.5f, faded(c, 0.7f));
        }
        vec3 at = a->transform().position();
        canvas.ring(at, a->attackRangeAmt, faded(c, 0.3f), 1);
    }
    // the agent's own shapes, as the editor would show them with its gizmos on
    CanvasDebugDraw debug(canvas);
    for (NpcAgent* a : agents) {
        auto* ai = dynamic_cast<game::AI*>(a);
        if (!ai || !alive(*a) || !ai->isActiveAndEnabled()) continue;
        // The flag belongs to the live agent, so its old value is put back after the call and
        // drawing the map leaves the setting as it was.
        bool was = ai->drawDebugGizmos;
        ai->drawDebugGizmos = true;
        ai->onDrawDebug(debug);
        ai->drawDebugGizmos = was;
    }
    for (NpcAgent* a : agents) {
        if (!alive(*a)) continue;
        Color c = factionTargetsPlayer(a->factionNum) ? kHostile : kAlly;
        vec3 at = a->transform().position();
        vec3 fwd = a->transform().forward();
        fwd.y = 0;
        // An agent facing straight up or down has no direction left once y is cleared, and
        // normalising a zero vector would give NaN.
        if (glm::length(fwd) > 1e-4f) canvas.line(at, at + glm::normalize(fwd) * 2.0f, c, 2.5f);
        canvas.dot(at, 7.5f, kBackground);
        canvas.dot(at, 6.5f, c);
    }
}

void drawPlayer(Canvas& canvas, World& world, const MapExtras& extras) {
    for (std::size_t i = 1; i < extras.route.size(); ++i)
        canvas.line(extras.route[i - 1], extras.route[i], faded(kPlayer, 0.7f), 1.5f);
    for (const Shot& s : extras.shots) canvas.line(s.from, s.to, s.byPlayer ? kPlayerShot : kSoldierShot, 1.5f);
    // Looked up after the route and shots are drawn, so those still appear when the world has no
    // player.
    PlayerMotor* motor = world.findObjectOfType<PlayerMotor>();
    if (!motor) return;
    vec3 at = motor->transform().position();
    // The mouse look's heading wins where there is one; otherwise the yaw of the body is used.
    // Both are taken as degrees.
    float heading = motor->mouseLook ? motor->mouseLook->heading : quatToEuler(motor->transform().rotation()).y;
    float h = glm::radians(heading);
    // Heading 0 points along +z, up the picture, and 90 along +x, to the right, which is why sine
    // goes with x and cosine with z.
    canvas.line(at, at + vec3(std::sin(h), 0, std::cos(h)) * 4.0f, kPlayer, 3.0f);
    canvas.dot(at, 8.5f, kBackground);
    canvas.dot(at, 7.5f, kPlayer);
}

// The colours of the picture, named, in rows below the map.
void drawLegend(Canvas& canvas, const MapExtras& extras) {
    struct Key {
        const char* label;
        Color color;
    };
    std::vector<Key> keys = {{"nav mesh", kNav},  {"cover", kCover},     {"wall", kWall},
                             {"start", kStart},   {"cash", kCash},       {"health", kHealth},
                             {"ammunition", kAmmo}, {"enemy", kHostile}, {"ally", kAlly}};
    if (extras.showPlayer)
        keys.insert(keys.end(), {{"player", kPlayer}, {"player shot", kPlayerShot}, {"soldier shot", kSoldierShot}});
    constexpr int kScale = 2, kPad = 12, kRow = 26, kSwatch = 14, kGap = 28;
    const int charWidth = (kGlyphWidth + 1) * kScale;
    // lay the keys out in rows as wide as the picture
    std::vector<std::vector<const Key*>> rows(1);
    int x = kPad;
    for (const Key& k : keys) {
        // Swatch, 8 pixels of space, then the label: "wall" takes 14 + 8 + 4 * 12 = 70. The
        // painting loop below advances by the same amounts, so change both together.
        const int w = kSwatch + 8 + static_cast<int>(std::string_view(k.label).size()) * charWidth;
        // The test for an empty row keeps a key wider than the picture from leaving a blank row
        // before it.
        if (x + w > canvas.width() - kPad && !rows.back().empty()) {
            rows.emplace_back();
            x = kPad;
        }
        // Holds pointers into keys, so keys must not grow once this loop has begun.
        rows.back().push_back(&k);
        x += w + kGap;
    }
    const int titleRows = extras.title.empty() ? 0 : 1;
    // Read before addBand, which changes height(); this is the first row of the band.
    const int top = canvas.height();
    // Two rows of keys and a title give 24 + 26 * 3 = 102 pixels.
    canvas.addBand(kPad * 2 + kRow * (static_cast<int>(rows.size()) + titleRows), kLegendBackground);
    int y = top + kPad;
    if (titleRows) {
        canvas.text(kPad, y + 4, extras.title, kPlayer, kScale);
        y += kRow;
    }
    for (const auto& row : rows) {
        x = kPad;
        for (const Key* k : row) {
            canvas.fillRect(x, y + 2, kSwatch, kSwatch, faded(k->color, 1));  // opaque: the key is the colour itself
            x += kSwatch + 8;
            x += canvas.text(x, y + 2, k->label, kLabel, kScale) + kGap;
        }
        y += kRow;
    }
}

}  // namespace

// Compares each gun's shot counter with the value from the last call and records one line for a
// gun whose counter changed, however many shots that was. Call it after every step, or several
// shots merge into one.
void ShotLog::observe(World& world) {
    float now = world.clock().time();
    // Finds the remembered counter for a gun. A gun met for the first time is stored with its
    // present count, so shots fired before that are not reported. The reference points into a
    // vector and holds only until the next insertion.
    auto seen = [](auto& list, auto* gun) -> int& {
        for (auto& s : list)
            if (s.gun == gun) return s.fired;
        list.push_back({gun, gun->shotsFired});
        return list.back().fired;
    };
    for (ActiveWeapon* w : world.findObjectsOfType<ActiveWeapon>()) {
        int& fired = seen(weapons_, w);
        if (w->shotsFired == fired) continue;
        // Updated before the checks that may skip the shot, so a shot without a camera is dropped
        // rather than reported late from another position.
        fired = w->shotsFired;
        Camera* cam = Camera::main(world);
        PlayerController* player = world.findObjectOfType<PlayerController>();
        if (!cam) continue;
        const Transform& view = cam->transform();
        const Transform& shooter = player ? player->transform() : view;
        // Traces the shot again from the camera's present pose; a miss is drawn out to the
        // weapon's full range.
        auto hit = traceShot(world, view.position(), view.forward(), w->range, w->bulletMask, shooter);
        shots_.push_back({view.position(), hit ? hit->point : view.position() + view.forward() * w->range, now, true});
    }
    for (NpcAttack* a : world.findObjectsOfType<NpcAttack>()) {
        int& fired = seen(attacks_, a);
        if (a->shotsFired == fired) continue;
        fired = a->shotsFired;
        auto* agent = a->entity().getComponentInParent<NpcAgent>();
        if (!agent) continue;
        // No ray is traced for soldiers: the line ends where the agent last saw its target,
        // whether or not the shot landed there.
        shots_.push_back({agent->eyePoint(), agent->lastVisibleTargetPosition, now, false});
    }
    // Forgets counters whose gun handle has become empty. The recorded shots stay, as they hold
    // plain positions.
    std::erase_if(weapons_, [](const auto& s) { return !s.gun; });
    std::erase_if(attacks_, [](const auto& s) { return !s.gun; });
}

// Returns copies in the order they were recorded; a shot exactly at the given time is included.
std::vector<Shot> ShotLog::since(float time) const {
    std::vector<Shot> out;
    for (const Shot& s : shots_)
        if (s.time >= time) out.push_back(s);
    return out;
}

Result<Canvas> drawMap(World& world, const MapExtras& extras) {
    Scene s = gather(world, extras);
    if (s.bounds.isEmpty()) return Status::error("nothing to draw: the scene has no nav mesh, walls or soldiers");
    // Leaves 3 units of margin on each side, which also keeps the side at 6 or more for the
    // division below. The vec2's y holds world z.
    vec2 min(s.bounds.min.x - 3, s.bounds.min.z - 3), max(s.bounds.max.x + 3, s.bounds.max.z + 3);
    float side = std::max(max.x - min.x, max.y - min.y);
    // Fits the longer side to maxSide within limits: 1200 pixels over 60 units gives 20 a unit,
    // and over 10 units 120 is cut to 40. Over 2000 units, 0.6 is raised to 1, so the picture
    // comes out larger than maxSide.
    float scale = std::clamp(static_cast<float>(extras.maxSide) / side, 1.0f, 40.0f);
    Canvas canvas(min, max, scale, kBackground);
    drawGround(canvas, s);
    drawSolids(canvas, s);
    drawMarkers(canvas, world);
    drawSoldiers(canvas, world);
    drawStart(canvas, world);  // over the soldiers' sight lines, which often end there
    if (extras.showPlayer) drawPlayer(canvas, world, extras);
    // Comes last because the band makes the raster taller: a world shape drawn afterwards and
    // reaching below the map would no longer be clipped there but spill into the legend.
    drawLegend(canvas, extras);
    return canvas;
}

} // namespace sk::app
