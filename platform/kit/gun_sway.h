#pragma once
// Lags the weapons entity behind the view: its local position drifts against look motion
// and settles back to rest. The camera switches it off in third person and sets its
// offsets when it comes back.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace sk {

class MouseLook;

class GunSway : public Component {
public:
    float swayAmount = 0.003f;  // units per degree of look motion
    float maxSway = 0.05f;
    float smooth = 8;
    float sideOffset = 0;   // written by the camera
    float raiseOffset = 0;  // written by the camera
    Ref<MouseLook> mouseLook;  // found in the world when unset

    vec3 restPosition{0};  // local position when the sway began

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("swayAmount", &T::swayAmount).field("maxSway", &T::maxSway).field("smooth", &T::smooth);
    }

    void onEnable() override;
    void start() override;
    void update() override;

private:
    bool restTaken_ = false;
};

}  // namespace sk
