#pragma once
// The map picture of the level in play, seen from above: the nav mesh, walls and cover,
// the starting point, pickups, soldiers with facing, faction colour, sight range and
// route, the soldier agent's own debug shapes, and, when given, the player with the
// autopilot's route and the shots of the last second.
//
// Colours: nav mesh teal; cover tan, walls light grey; start green with a white ring;
// cash gold dots, health red crosses, ammunition orange squares; soldiers red (they fight
// the player) or blue (allies) with a facing line, a faint sight ring and their route;
// player white; the player's shots magenta, the soldiers' orange. A legend below the map
// names each colour, under the picture's title.

#include <string>
#include <vector>

#include "app/map/canvas.h"
#include "platform/core/object.h"
#include "platform/core/status.h"
#include "platform/core/world.h"

namespace sk {
class ActiveWeapon;
class NpcAttack;
}  // namespace sk

namespace sk::app {

struct Shot {
    vec3 from{0};
    vec3 to{0};
    float time = 0;  // game clock
    bool byPlayer = false;
};

// Watches every gun in the world once per frame (after the step) and notes each shot
// fired since the last look: the player's along the view to what it meets, a soldier's
// from its eye to the point it aimed at.
class ShotLog {
public:
    void observe(World& world);
    std::vector<Shot> since(float time) const;
    const std::vector<Shot>& all() const { return shots_; }

private:
    template <class Gun>
    struct Seen {
        Ref<Gun> gun;
        int fired = 0;
    };
    std::vector<Seen<ActiveWeapon>> weapons_;
    std::vector<Seen<NpcAttack>> attacks_;
    std::vector<Shot> shots_;
};

struct MapExtras {
    bool showPlayer = false;
    std::vector<vec3> route;  // the autopilot's path, start first
    std::vector<Shot> shots;
    int maxSide = 1200;       // pixels of the map's longer side
    std::string title;        // above the legend: "LEVEL 5 AT 15 S"
};

Result<Canvas> drawMap(World& world, const MapExtras& extras = {});

} // namespace sk::app
