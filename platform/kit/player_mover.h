#pragma once
// Teleports the player: on entering its trigger (or when called) the player's body jumps
// to the destination, and the camera's follow state is placed at the new eye position so
// the view cuts instead of gliding. A cinematic cut toggles the same way.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace sk {

class Collider;
class PlayerMotor;

class PlayerMover : public Component {
public:
    Ref<Transform> destination;
    bool moveOnTrigger = true;
    bool cinematic = false;  // a cinematic camera is on

    // Moves the player's body to `position` and writes the cut into the camera rig.
    void teleport(PlayerMotor& motor, vec3 position);
    void toggleCinematic();

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("destination", &T::destination).field("moveOnTrigger", &T::moveOnTrigger);
    }

    void onTriggerEnter(Collider& other) override;
};

}  // namespace sk
