// The grid behind the closest-target search gives exactly what the linear scan gives: the
// same soldier (first in registry order among equally near ones) at the same distance,
// over layouts full of ties, after moves, teleports off the grid and deaths.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/kit/npc_registry.h"
#include "platform/kit/npc_spatial_index.h"
#include "tests/platform/kit/kit_fixture.h"

namespace sk::testing {
namespace {

struct Placed {
    vec3 position;
    int faction;
};

struct Layout {
    const char* name;
    std::function<std::vector<Placed>()> soldiers;
};

std::vector<Placed> ringOfEquals() {
    // four at exactly 5 m around the origin, registered against the grid's cell order
    std::vector<Placed> out;
    for (vec3 p : {vec3(0, 0, -5), vec3(5, 0, 0), vec3(-5, 0, 0), vec3(0, 0, 5), vec3(3, 0, 4), vec3(-4, 0, -3)})
        out.push_back({p, 2});
    out.push_back({vec3(0), 3});
    return out;
}

std::vector<Placed> stacked() {
    std::vector<Placed> out;
    for (int i = 0; i < 9; ++i) out.push_back({vec3(7, 0, -2), 1 + i % 3});
    for (int i = 0; i < 4; ++i) out.push_back({vec3(-7, 0, 2), 1 + i % 3});
    return out;
}

std::vector<Placed> onCellBorders() {
    std::vector<Placed> out;
    for (int x = -3; x <= 3; ++x)
        for (int z = -3; z <= 3; ++z) out.push_back({vec3(x * 4.0f, 0, z * 4.0f), 1 + (x + z + 9) % 3});
    return out;
}

std::vector<Placed> floorsAbove() {
    std::vector<Placed> out;
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < 5; ++i) out.push_back({vec3(i * 1.5f, f * 3.5f, 0), 1 + (f + i) % 3});
    return out;
}

std::vector<Placed> crowd() {
    std::vector<Placed> out;
    for (int i = 0; i < 300; ++i) out.push_back({vec3(-19 + (i % 16) * 2.5f, 0, -19 + (i / 16) * 2.5f), 2 + i % 2});
    return out;
}

std::vector<Placed> wideAndStrays() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-1500, 1500);
    std::vector<Placed> out;
    for (int i = 0; i < 120; ++i) out.push_back({vec3(across(rng), 0, across(rng)), 1 + i % 3});
    out.push_back({vec3(3e6f, 0, 0), 2});  // far beyond the grid
    out.push_back({vec3(std::numeric_limits<float>::quiet_NaN(), 0, 0), 2});
    out.push_back({vec3(0, std::numeric_limits<float>::infinity(), 0), 2});
    return out;
}

const Layout kLayouts[] = {
    {"ring of equals", ringOfEquals}, {"stacked", stacked},     {"on cell borders", onCellBorders},
    {"floors above", floorsAbove},    {"crowd", crowd},         {"wide and strays", wideAndStrays},
};

class SpatialIndex : public WorldTest, public ::testing::WithParamInterface<Layout> {
protected:
    std::vector<Ref<NpcAgent>> npcs;
    std::vector<TestAgent*> agents;
    NpcSpatialIndex index;

    void place(const std::vector<Placed>& soldiers) {
        for (std::size_t i = 0; i < soldiers.size(); ++i) {
            Entity& e = world->createEntity("Soldier" + std::to_string(i));
            e.transform().setPosition(soldiers[i].position);
            auto& a = e.addComponent<TestAgent>();
            a.factionNum = soldiers[i].faction;
            agents.push_back(&a);
            npcs.emplace_back(&a);
        }
        index.invalidate();
    }

    // Every search point against every range and faction, from nowhere and from each soldier.
    void expectSameAsScan(const std::string& when) {
        std::vector<vec3> points = {vec3(0), vec3(2, 0, 2), vec3(4, 0, 4), vec3(-6.5f, 1, 3), vec3(40, 0, -40),
                                    vec3(1e4f, 0, 0), vec3(2e5f, 0, 0)};
        std::vector<std::pair<const Entity*, const NpcAgent*>> callers = {{nullptr, nullptr}};
        for (const Ref<NpcAgent>& r : npcs)
            if (r) callers.push_back({&r->entity(), r.get()});
        const float ranges[] = {0, 3, 5, 5.0001f, 30, 2500, kInfinity};
        int checked = 0;
        for (std::size_t c = 0; c < callers.size(); c += callers.size() > 40 ? 7 : 1) {
            std::vector<vec3> from = points;
            if (callers[c].second) from.push_back(callers[c].second->transform().position());
            for (vec3 p : from)
                for (float range : ranges)
                    for (int faction = 1; faction <= 3; ++faction) {
                        NpcSearch s{callers[c].first, callers[c].second, p, range, faction};
                        NpcFound scan = closestByScan(npcs, s);
                        NpcFound grid = index.closest(npcs, s);
                        ASSERT_EQ(grid.agent, scan.agent)
                            << when << ": from (" << p.x << ", " << p.y << ", " << p.z << ") range " << range
                            << " faction " << faction << " caller " << c;
                        if (scan.agent) {
                            ASSERT_EQ(grid.distance, scan.distance) << when;
                        }
                        ++checked;
                    }
        }
        EXPECT_GT(checked, 0);
    }
};

TEST_P(SpatialIndex, ReturnsWhatTheLinearScanReturns) {
    place(GetParam().soldiers());
    expectSameAsScan("as placed");

    // walk some a little (most stay in their cell), teleport others across the level and
    // beyond the grid, without any frame in between
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> step(-1.5f, 1.5f), jump(-300, 300);
    for (std::size_t i = 0; i < agents.size(); ++i) {
        Transform& t = agents[i]->transform();
        if (!std::isfinite(t.position().x)) continue;
        if (i % 5 == 0) t.setPosition(vec3(jump(rng), 0, jump(rng)));
        else if (i % 7 == 0) t.setPosition(vec3(6e5f, 0, -6e5f));
        else if (i % 2 == 0) t.setPosition(t.position() + vec3(step(rng), 0, step(rng)));
    }
    expectSameAsScan("after moves");

    // a soldier takes another's exact spot: a tie where only registry order decides
    agents.back()->transform().setPosition(agents.front()->transform().position());
    expectSameAsScan("after a tie by moving");

    // a third die; the list keeps their empty refs until they unregister
    for (std::size_t i = 1; i < agents.size(); i += 3) world->destroy(agents[i]->entity());
    frames(1);
    expectSameAsScan("after deaths");
    std::erase_if(npcs, [](const Ref<NpcAgent>& r) { return !r; });
    std::erase_if(agents, [&](TestAgent* a) {
        return std::none_of(npcs.begin(), npcs.end(), [&](const Ref<NpcAgent>& r) { return r.get() == a; });
    });
    expectSameAsScan("after the list dropped the dead");  // noticed by its length
}

INSTANTIATE_TEST_SUITE_P(Layouts, SpatialIndex, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

// Through the registry: the search uses the index and the player check comes after it.
TEST_F(KitTest, RegistrySearchFollowsMovesAndOrderWithoutAFrame) {
    makeRegistry();
    Soldier caller = makeSoldier("Caller", 2, vec3(0));
    Soldier a = makeSoldier("A", 3, vec3(10, 0, 0));
    Soldier b = makeSoldier("B", 3, vec3(0, 0, 10));  // as near as A, registered later
    registry->findClosestTarget(*caller.entity, *caller.agent, vec3(0), 30, 2);
    EXPECT_EQ(caller.agent->TargetAIComponent.get(), a.agent);

    a.entity->transform().setPosition(vec3(20, 0, 0));
    registry->findClosestTarget(*caller.entity, *caller.agent, vec3(0), 30, 2);
    EXPECT_EQ(caller.agent->TargetAIComponent.get(), b.agent);

    registry->unregisterAgent(*b.agent);
    registry->findClosestTarget(*caller.entity, *caller.agent, vec3(0), 30, 2);
    EXPECT_EQ(caller.agent->TargetAIComponent.get(), a.agent);
}

}  // namespace
}  // namespace sk::testing
