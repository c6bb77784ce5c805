#pragma once
// A body of water: a trigger volume whose top is the surface. The player's body swims
// while its centre is deeper than swimDepth below the surface; while the camera's eye is
// below it the camera's underwater view is on.

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace sk {

class Collider;
class PlayerMotor;

class WaterZone : public Component {
public:
    float swimDepth = 0.3f;
    Ref<Collider> volume;  // the trigger; found on the entity when unset

    // State.
    bool underwaterEffects = false;
    Ref<PlayerMotor> swimmer;  // the player's body while it is inside

    float surfaceHeight() const;

    void start() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void onDisable() override;

private:
    void setUnderwater(bool on);
    PlayerMotor* bodyOf(Collider& other) const;
};

}  // namespace sk
