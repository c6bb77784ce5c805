#pragma once
// A pointing device: every frame a straight ray along the entity's forward direction puts
// the laser dot just in front of whatever it meets, and a ray on an enemy's body makes the
// published attack unit fire (at its own rate: the unit ignores calls between bursts).

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace game {

class LaserPointer : public sk::Component {
public:
    sk::Ref<sk::Entity> PointerObject;  // the dot; without one the ray only looks
    float Length = 100000;

    void update() override;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("PointerObject", &T::PointerObject).field("Length", &T::Length);
    }
};

}  // namespace game
