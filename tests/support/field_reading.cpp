/*
 * Takes each JSON field through the registered type's reader into the component, then compares the
 * writer's output with the same JSON, so a loss in either direction shows.
 */
#include "tests/support/field_reading.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace sk::testing {

void expectFieldsRoundTrip(World& world, Component& c, const char* typeName, const Json& fields) {
    const TypeInfo* type = world.types().find(typeName);
    // ASSERT leaves only this helper, so the calling test carries on after a failure.
    ASSERT_NE(type, nullptr) << typeName;
    PlainFieldContext ctx(world);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const FieldInfo* f = type->field(it.key());
        ASSERT_NE(f, nullptr) << typeName << "." << it.key();
        Status s = f->read(c, *it, ctx);
        ASSERT_TRUE(s.ok()) << typeName << "." << it.key() << ": " << s.message();
        EXPECT_EQ(f->write(c), *it) << typeName << "." << it.key();
    }
}

} // namespace sk::testing
