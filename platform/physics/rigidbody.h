#pragma once
// A rigid body marker. There are no dynamics: it groups the colliders below it into one
// body (queries report it as the hit's rigidbody, and the colliders of one body never
// report triggers to each other) and carries the flags that game code reads.

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace sk {

class Rigidbody final : public Component {
public:
    bool isKinematic = false;
    float mass = 1;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("isKinematic", &T::isKinematic);
        t.field("mass", &T::mass);
    }
};

} // namespace sk
