/*
 * Enters each physics component type in the registry under its class name, the string by which
 * scene data and lookups by type name refer to it.
 */
#include "platform/physics/register_physics.h"

#include "platform/core/field_codecs.h"
#include "platform/core/reflect.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigidbody.h"

namespace sk {

void registerPhysicsTypes(TypeRegistry& types) {
    types.add<BoxCollider>("BoxCollider");
    types.add<SphereCollider>("SphereCollider");
    types.add<CapsuleCollider>("CapsuleCollider");
    types.add<MeshCollider>("MeshCollider");
    types.add<Rigidbody>("Rigidbody");
}

} // namespace sk
