#pragma once
// Authored fields read into a component by hand, as a scene load reads them: for the tests
// of each room's type registrations.

#include <functional>
#include <string>

#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace sk::testing {

// A read context for fields that name no other entity: references are dropped unresolved.
class PlainFieldContext final : public FieldReadContext {
public:
    explicit PlainFieldContext(World& w) : world_(w) {}
    World& world() override { return world_; }
    void resolveLater(std::string, std::function<Status(Entity&)>) override {}

private:
    World& world_;
};

// Reads each field of `fields` into `c` through the registered type `typeName` and checks
// that every one reads without error and writes back the value it was given.
void expectFieldsRoundTrip(World& world, Component& c, const char* typeName, const Json& fields);

} // namespace sk::testing
