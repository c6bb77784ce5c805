#pragma once
// A UI image: a picture by name, drawn filled up to `fillAmount` (health bars).

#include <algorithm>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace sk {

class Image : public Component {
public:
    std::string sprite;  // picture name; empty draws a plain rectangle
    vec4 color{1, 1, 1, 1};

    // Always within 0..1: a player healed past 100 shows a full bar, not an overfull one.
    float fillAmount() const { return std::clamp(fillAmount_, 0.0f, 1.0f); }
    void setFillAmount(float f) { fillAmount_ = std::clamp(f, 0.0f, 1.0f); }

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("sprite", &T::sprite).field("color", &T::color).field("fillAmount", &T::fillAmount_);
    }

private:
    float fillAmount_ = 1;
};

} // namespace sk
