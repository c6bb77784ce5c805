#pragma once
// A camera: where the view is drawn from. The main camera is the first enabled camera on
// an active entity tagged "MainCamera".

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace sk {

class World;

class Camera : public Component {
public:
    float fieldOfView = 60;
    float nearClip = 0.05f;
    float farClip = 1000;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("fieldOfView", &T::fieldOfView);
        t.field("nearClip", &T::nearClip);
        t.field("farClip", &T::farClip);
    }

    static Camera* main(const World& world);
};

} // namespace sk

namespace sk {
class TypeRegistry;
// The component types of the core itself (Camera).
void registerCoreTypes(TypeRegistry& types);
} // namespace sk
