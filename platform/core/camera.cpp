#include "platform/core/camera.h"

#include "platform/core/world.h"

namespace sk {

Camera* Camera::main(const World& world) {
    for (Camera* c : world.findObjectsOfType<Camera>())
        if (c->enabled() && c->entity().compareTag("MainCamera")) return c;
    return nullptr;
}

} // namespace sk

#include "platform/core/field_codecs.h"

namespace sk {

void registerCoreTypes(TypeRegistry& types) { types.add<Camera>("Camera"); }

} // namespace sk
