#pragma once
// Registers the physics component types so scene files can author them:
// BoxCollider, SphereCollider, CapsuleCollider, MeshCollider and Rigidbody.

namespace sk {

class TypeRegistry;

void registerPhysicsTypes(TypeRegistry& types);

} // namespace sk
