#pragma once
// Registers the camera's component types with the scene loader, the inspector and the
// scenario runner.

namespace sk {
class TypeRegistry;
}

void registerCameraTypes(sk::TypeRegistry& types);
