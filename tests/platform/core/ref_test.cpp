// Ref<T>: reads as empty once its target is destroyed, whoever else still holds it.

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/world_fixture.h"

namespace sk {
namespace {

class Thing : public Component {
public:
    int value = 7;
};

struct Speaker {
    virtual ~Speaker() = default;
    virtual const Object* refOwner() const = 0;
    virtual int say() const = 0;
};

class Talker : public Component, public Speaker {
public:
    const Object* refOwner() const override { return this; }
    int say() const override { return 42; }
};

class RefTest : public testing::WorldTest {};

TEST_F(RefTest, EmptiesWhenTheComponentOrItsEntityIsDestroyed) {
    Entity& e = world->createEntity("E");
    Thing& t = e.addComponent<Thing>();
    Ref<Thing> a(t);
    Ref<Component> b = a;  // converting copy
    Ref<Thing> c;
    c = a;
    EXPECT_EQ(a->value, 7);
    world->destroy(t);
    frames(1);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(c.get(), nullptr);
    EXPECT_TRUE(c == nullptr);
    Ref<Entity> entity(e);
    world->destroy(e);
    frames(1);
    EXPECT_FALSE(entity);
}

TEST_F(RefTest, InterfaceRefsFollowTheirOwner) {
    Talker& talker = world->createEntity("T").addComponent<Talker>();
    Ref<Speaker> s(static_cast<Speaker*>(&talker));
    EXPECT_EQ(s->say(), 42);
    world->destroy(talker.entity());
    frames(1);
    EXPECT_FALSE(s);
}

TEST_F(RefTest, OutlivesItsWorld) {
    Ref<Entity> kept;
    {
        World w;
        kept = Ref<Entity>(w.createEntity("gone"));
        EXPECT_TRUE(kept);
    }
    EXPECT_FALSE(kept) << "a process-wide static that outlives a world must read as none";
}

// Life blocks are pooled: a block still held by a ref must not go to the objects made after
// its target died, nor may freed ones be lost (a thousand objects come and go here).
TEST_F(RefTest, StaysEmptyWhileObjectsComeAndGoAfterItsTarget) {
    Entity& gone = world->createEntity("gone");
    Ref<Entity> held(gone);
    world->destroy(gone);
    frames(1);
    std::vector<Ref<Thing>> later;
    for (int round = 0; round < 4; ++round) {
        std::vector<Entity*> made;
        for (int i = 0; i < 250; ++i) {
            Entity& e = world->createEntity("later");
            later.emplace_back(e.addComponent<Thing>());
            made.push_back(&e);
        }
        EXPECT_FALSE(held);
        for (Entity* e : made) world->destroy(*e);
        frames(1);
    }
    EXPECT_FALSE(held);
    for (const Ref<Thing>& t : later) EXPECT_FALSE(t);
    Thing& fresh = world->createEntity("fresh").addComponent<Thing>();
    Ref<Thing> now(fresh);
    EXPECT_EQ(now->value, 7);
    EXPECT_FALSE(held);
}

} // namespace
} // namespace sk
