#include "platform/core/camera.h"

#include "platform/core/world.h"

namespace sk {

// Asked several times a frame: through the tag list, not a scan of every component, and
// still the camera that comes first in creation order.
Camera* Camera::main(const World& world) {
    Camera* first = nullptr;
    for (Entity* e : world.taggedEntities("MainCamera")) {
        if (!e->activeInHierarchy() || e->destroyed()) continue;
        for (const auto& c : e->components()) {
            auto* cam = dynamic_cast<Camera*>(c.get());
            if (cam && cam->enabled() && (!first || cam->creationOrder() < first->creationOrder())) first = cam;
        }
    }
    return first;
}

} // namespace sk

#include "platform/core/field_codecs.h"

namespace sk {

void registerCoreTypes(TypeRegistry& types) { types.add<Camera>("Camera"); }

} // namespace sk
