// Scene data reaches the physics components through their field tables.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/reflect.h"
#include "platform/physics/layer_mask_codec.h"
#include "platform/physics/register_physics.h"
#include "tests/platform/physics/physics_fixture.h"
#include "tests/support/field_reading.h"

namespace sk {
namespace {

using RegisterTest = testing::PhysicsTest;

TEST_F(RegisterTest, EveryAuthoredFieldReadsAndWritesBack) {
    // The lookups below go through the world's own registry, so the types have to be registered
    // there before the first find.
    registerPhysicsTypes(world->types());
    testing::PlainFieldContext ctx(*world);
    struct Case {
        const char* type;
        const char* field;
        Json value;
    };
    // The fractions are exact in binary, so they survive a trip through a float field: 0.375 comes
    // back as 0.375, while 0.1 would return slightly off and fail the exact comparison. Whole
    // numbers may come back as floats, since the JSON library compares 80 and 80.0 as equal.
    const Case cases[] = {
        {"BoxCollider", "isTrigger", true},
        {"BoxCollider", "center", Json::array({0, 1, 0})},
        {"BoxCollider", "navigationStatic", true},
        {"BoxCollider", "size", Json::array({2, 3, 4})},
        {"SphereCollider", "radius", 0.25},
        {"CapsuleCollider", "radius", 0.375},
        {"CapsuleCollider", "height", 1.5},
        {"CapsuleCollider", "direction", 2},
        {"MeshCollider", "vertices", Json::array({Json::array({0, 0, 0}), Json::array({1, 0, 0})})},
        {"MeshCollider", "indices", Json::array({0, 1, 0})},
        {"Rigidbody", "isKinematic", true},
        {"Rigidbody", "mass", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        const TypeInfo* type = world->types().find(c.type);
        ASSERT_NE(type, nullptr);
        const FieldInfo* field = type->field(c.field);
        ASSERT_NE(field, nullptr);
        // A new component for each case, so a value read by an earlier case cannot make a later
        // one pass.
        auto component = type->create();
        ASSERT_TRUE(field->read(*component, c.value, ctx).ok());
        EXPECT_EQ(field->write(*component), c.value);
    }
}

TEST_F(RegisterTest, LayerMasksReadFromEitherIntegerForm) {
    testing::PlainFieldContext ctx(*world);
    struct Case {
        Json value;
        bool ok;
        std::uint32_t bits;
    };
    // Negative numbers keep their 32-bit pattern: -1 sets every bit, as 4294967295 does, and -5
    // gives 0xFFFFFFFB. 4294967296 is one past the largest 32-bit value, so it is refused rather
    // than wrapped to 0.
    const Case cases[] = {
        {0, true, 0},
        {5, true, 5},
        {-1, true, ~0u},
        {4294967295u, true, ~0u},
        {-5, true, static_cast<std::uint32_t>(-5)},
        {4294967296ull, false, 0},
        {2.5, false, 0},
        {"Default", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // Starts at a value no case expects, so the 0 case passes only if the read really stored
        // it.
        LayerMask mask{123};
        Status s = FieldCodec<LayerMask>::read(c.value, mask, ctx);
        EXPECT_EQ(s.ok(), c.ok) << s.message();
        if (c.ok) {
            EXPECT_EQ(mask.value, c.bits);
        }
    }
}

TEST_F(RegisterTest, ACapsuleWithABadAxisIsNamedInTheLog) {
    Entity& e = entity("Guard", {0, 0, 0});
    auto& capsule = e.addComponent<CapsuleCollider>();
    capsule.direction = 5;
    // The capsule was already enabled when its direction changed; switching it off and on
    // registers it again with the bad axis in place.
    capsule.setEnabled(false);
    capsule.setEnabled(true);
    EXPECT_TRUE(logs->contains("CapsuleCollider direction 5 is not 0 (x), 1 (y) or 2 (z); using 2 at Guard"));
}

} // namespace
} // namespace sk
