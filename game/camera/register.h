#pragma once
// Registers the camera's component types with the scene loader, the inspector and the
// scenario runner.

namespace sk {
class TypeRegistry;
}

namespace game {

void registerCameraTypes(sk::TypeRegistry& types);

}  // namespace game
