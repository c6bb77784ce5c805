#pragma once
// The registry's closest-target search, two ways: the linear scan over the soldiers in
// registry order (the rule), and a grid over their positions that gives the same answer
// without looking at soldiers far away. Ties go to the soldier first in registry order in
// both.
//
// The grid is kept current by listening to the soldiers' transforms: a soldier that moved
// is put back in its cell at the next search, so a search sees every move made before it.
// It is rebuilt when the registry changes (register, unregister, or a change of the list's
// size made to it directly).

#include <cstdint>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sk {

class NpcAgent;

struct NpcSearch {
    const Entity* caller = nullptr;  // never picked, nor any soldier on it
    const NpcAgent* agent = nullptr;  // never picked
    vec3 position{0};
    float range = 0;  // strictly closer than this
    int faction = 0;  // picks only soldiers this faction may attack
};

struct NpcFound {
    NpcAgent* agent = nullptr;
    float distance = kInfinity;
};

// The first soldier in `npcs` at the smallest distance from the search point.
NpcFound closestByScan(const std::vector<Ref<NpcAgent>>& npcs, const NpcSearch& search);

class NpcSpatialIndex final : public TransformListener {
public:
    NpcSpatialIndex() = default;
    ~NpcSpatialIndex();
    NpcSpatialIndex(const NpcSpatialIndex&) = delete;
    NpcSpatialIndex& operator=(const NpcSpatialIndex&) = delete;

    // What closestByScan(npcs, search) returns.
    NpcFound closest(const std::vector<Ref<NpcAgent>>& npcs, const NpcSearch& search);
    // The registry changed: rebuild before the next search.
    void invalidate() { stale_ = true; }

    void transformMoved(Transform& t, std::uint32_t key) override;
    void transformGone(Transform& t, std::uint32_t key) override;

private:
    static constexpr std::uint32_t kNone = 0xffffffffu;
    static constexpr std::uint32_t kOutside = 0xfffffffeu;  // cell of soldiers off the grid

    struct Entry {
        NpcAgent* agent = nullptr;
        Transform* transform = nullptr;  // listened to; null once it is gone
        vec3 position{0};
        std::uint32_t cell = kNone;  // kNone: in no list
        std::uint32_t prev = kNone, next = kNone;
        bool pending = false;  // moved since its position was read
    };

    void rebuild(const std::vector<Ref<NpcAgent>>& npcs);
    void stopListening();
    void takeInMoves();
    std::uint32_t cellOf(vec3 p) const;
    void link(std::uint32_t i, std::uint32_t cell);
    void unlink(std::uint32_t i);
    void consider(std::uint32_t i, const std::vector<Ref<NpcAgent>>& npcs, const NpcSearch& s, NpcFound& best,
                  std::uint32_t& bestIndex);

    std::vector<Entry> entries_;  // registry order
    std::vector<std::uint32_t> heads_;  // per cell, row by row (z major)
    std::uint32_t outsideHead_ = kNone;
    std::size_t outsideCount_ = 0;
    std::vector<std::uint32_t> moved_;
    float originX_ = 0, originZ_ = 0, cellSize_ = 4;
    int cellsX_ = 0, cellsZ_ = 0;
    const Ref<NpcAgent>* listData_ = nullptr;  // the list the index was built over
    std::size_t listSize_ = 0;
    bool stale_ = true;
    bool mismatch_ = false;
};

}  // namespace sk
