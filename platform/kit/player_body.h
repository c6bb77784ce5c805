#pragma once
// The player's visible body, shown in third person. When it starts it enters itself into
// the camera rig; each frame it shows or hides its model by the camera's view and tells
// the camera whether the body keeps facing the view (constantLooking).

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace sk {

class PlayerBody : public Component {
public:
    Ref<Entity> bodyModel;          // shown in third person
    bool alwaysFaceView = false;    // the body turns with the view even when idle
    float showDelay = 0.1f;         // after a switch to third person, before the body shows

    // State.
    float viewSwitchTime = 0;  // game clock of the camera's last switch back to first person

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("bodyModel", &T::bodyModel).field("alwaysFaceView", &T::alwaysFaceView).field("showDelay", &T::showDelay);
    }

    void start() override;
    void update() override;
};

}  // namespace sk
