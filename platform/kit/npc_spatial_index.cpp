#include "platform/kit/npc_spatial_index.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_registry.h"

namespace sk {

namespace {
// Soldiers are a couple of metres apart; a few of them to a cell keeps a search to the
// cells around it. Levels wider than the grid get wider cells.
constexpr float kCellSize = 4;
constexpr int kMaxCellsPerSide = 256;
// Beyond this the float grid arithmetic is too coarse to prune on; such soldiers (and
// searches from out there) go through the linear path.
constexpr float kGridDomain = 1e5f;
// Cell bounds and distances round differently; prune a cell only when it is clearly out.
constexpr float kPruneSlack = 0.25f;

bool onGrid(vec3 p) { return std::abs(p.x) < kGridDomain && std::abs(p.z) < kGridDomain && std::isfinite(p.y); }

bool pickable(const NpcAgent* other, const NpcSearch& s) {
    return other && &other->entity() != s.caller && other != s.agent && factionMayTarget(s.faction, other->factionNum);
}
}  // namespace

NpcFound closestByScan(const std::vector<Ref<NpcAgent>>& npcs, const NpcSearch& s) {
    NpcFound best;
    for (const Ref<NpcAgent>& ref : npcs) {
        NpcAgent* other = ref.get();
        if (!other || &other->entity() == s.caller || other == s.agent) continue;
        float d = distance(s.position, other->transform().position());
        if (d < s.range && d < best.distance && factionMayTarget(s.faction, other->factionNum)) best = {other, d};
    }
    return best;
}

NpcSpatialIndex::~NpcSpatialIndex() { stopListening(); }

void NpcSpatialIndex::stopListening() {
    for (Entry& e : entries_)
        if (e.transform) e.transform->removeListener(*this);
}

void NpcSpatialIndex::transformMoved(Transform&, std::uint32_t key) {
    if (key >= entries_.size() || entries_[key].pending) return;
    entries_[key].pending = true;
    moved_.push_back(key);
}

void NpcSpatialIndex::transformGone(Transform&, std::uint32_t key) {
    if (key >= entries_.size()) return;
    Entry& e = entries_[key];
    e.transform = nullptr;
    e.agent = nullptr;
    unlink(key);
}

std::uint32_t NpcSpatialIndex::cellOf(vec3 p) const {
    if (!onGrid(p)) return kOutside;
    int cx = static_cast<int>(std::floor((p.x - originX_) / cellSize_));
    int cz = static_cast<int>(std::floor((p.z - originZ_) / cellSize_));
    if (cx < 0 || cz < 0 || cx >= cellsX_ || cz >= cellsZ_) return kOutside;
    return static_cast<std::uint32_t>(cz * cellsX_ + cx);
}

void NpcSpatialIndex::link(std::uint32_t i, std::uint32_t cell) {
    Entry& e = entries_[i];
    std::uint32_t& head = cell == kOutside ? outsideHead_ : heads_[cell];
    e.cell = cell;
    e.prev = kNone;
    e.next = head;
    if (head != kNone) entries_[head].prev = i;
    head = i;
    if (cell == kOutside) ++outsideCount_;
}

void NpcSpatialIndex::unlink(std::uint32_t i) {
    Entry& e = entries_[i];
    if (e.cell == kNone) return;
    std::uint32_t& head = e.cell == kOutside ? outsideHead_ : heads_[e.cell];
    if (e.prev != kNone) entries_[e.prev].next = e.next;
    else head = e.next;
    if (e.next != kNone) entries_[e.next].prev = e.prev;
    if (e.cell == kOutside) --outsideCount_;
    e.cell = e.prev = e.next = kNone;
}

void NpcSpatialIndex::rebuild(const std::vector<Ref<NpcAgent>>& npcs) {
    stopListening();
    entries_.assign(npcs.size(), Entry{});
    moved_.clear();
    outsideHead_ = kNone;
    outsideCount_ = 0;

    // positions first: they size the grid
    float minX = kInfinity, minZ = kInfinity, maxX = -kInfinity, maxZ = -kInfinity;
    for (std::uint32_t i = 0; i < npcs.size(); ++i) {
        NpcAgent* agent = npcs[i].get();
        if (!agent) continue;
        Entry& e = entries_[i];
        e.agent = agent;
        e.transform = &agent->transform();
        e.transform->addListener(*this, i);
        e.position = e.transform->position();
        if (!onGrid(e.position)) continue;
        minX = std::min(minX, e.position.x);
        maxX = std::max(maxX, e.position.x);
        minZ = std::min(minZ, e.position.z);
        maxZ = std::max(maxZ, e.position.z);
    }
    if (minX > maxX) minX = maxX = minZ = maxZ = 0;
    // room to walk about before soldiers leave the grid
    const float margin = 16;
    minX -= margin, minZ -= margin, maxX += margin, maxZ += margin;
    const float span = std::max(maxX - minX, maxZ - minZ);
    cellSize_ = std::max(kCellSize, span / kMaxCellsPerSide);
    originX_ = minX;
    originZ_ = minZ;
    cellsX_ = std::clamp(static_cast<int>(std::ceil((maxX - minX) / cellSize_)), 1, kMaxCellsPerSide);
    cellsZ_ = std::clamp(static_cast<int>(std::ceil((maxZ - minZ) / cellSize_)), 1, kMaxCellsPerSide);
    // room to spare: soldiers spreading out mid-fight widen the grid of the next rebuild
    const std::size_t cells = static_cast<std::size_t>(cellsX_) * static_cast<std::size_t>(cellsZ_);
    if (heads_.capacity() < cells) heads_.reserve(2 * cells);
    heads_.assign(cells, kNone);
    moved_.reserve(entries_.size());  // each soldier is in it once at most
    for (std::uint32_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].agent) link(i, cellOf(entries_[i].position));

    listData_ = npcs.data();
    listSize_ = npcs.size();
    stale_ = mismatch_ = false;
}

void NpcSpatialIndex::takeInMoves() {
    // each notice re-reads the position, which is what arms the next one
    for (std::uint32_t i : moved_) {
        Entry& e = entries_[i];
        e.pending = false;
        if (!e.transform) continue;
        e.position = e.transform->position();
        std::uint32_t cell = cellOf(e.position);
        if (cell != e.cell) {
            unlink(i);
            link(i, cell);
        }
    }
    moved_.clear();
}

void NpcSpatialIndex::consider(std::uint32_t i, const std::vector<Ref<NpcAgent>>& npcs, const NpcSearch& s,
                               NpcFound& best, std::uint32_t& bestIndex) {
    NpcAgent* other = npcs[i].get();
    if (!other) return;
    if (other != entries_[i].agent) {  // the list was edited in place
        mismatch_ = true;
        return;
    }
    if (!pickable(other, s)) return;
    float d = distance(s.position, entries_[i].position);
    if (!(d < s.range)) return;
    // the scan keeps the first of equal distances: registry order breaks ties
    if (d < best.distance || (best.agent && d == best.distance && i < bestIndex)) {
        best = {other, d};
        bestIndex = i;
    }
}

NpcFound NpcSpatialIndex::closest(const std::vector<Ref<NpcAgent>>& npcs, const NpcSearch& s) {
    if (stale_ || npcs.data() != listData_ || npcs.size() != listSize_ ||
        (outsideCount_ > 16 && outsideCount_ * 8 > entries_.size()))
        rebuild(npcs);
    if (!onGrid(s.position) || !(s.range > 0)) return closestByScan(npcs, s);
    takeInMoves();

    NpcFound best;
    std::uint32_t bestIndex = kNone;
    for (std::uint32_t i = outsideHead_; i != kNone; i = entries_[i].next) consider(i, npcs, s, best, bestIndex);

    // Rings of cells around the search point, nearest first, until a ring cannot hold
    // anything closer than the best so far (or the range).
    const float fx = (s.position.x - originX_) / cellSize_;
    const float fz = (s.position.z - originZ_) / cellSize_;
    const int qx = static_cast<int>(std::floor(fx));
    const int qz = static_cast<int>(std::floor(fz));
    auto visitCell = [&](int cx, int cz) {
        std::uint32_t head = heads_[static_cast<std::size_t>(cz) * static_cast<std::size_t>(cellsX_) + static_cast<std::size_t>(cx)];
        if (head == kNone) return;
        const float x0 = originX_ + static_cast<float>(cx) * cellSize_, z0 = originZ_ + static_cast<float>(cz) * cellSize_;
        const float dx = std::max({0.0f, x0 - s.position.x, s.position.x - (x0 + cellSize_)});
        const float dz = std::max({0.0f, z0 - s.position.z, s.position.z - (z0 + cellSize_)});
        const float limit = std::min(best.distance, s.range);
        if (std::sqrt(dx * dx + dz * dz) - kPruneSlack > limit) return;
        for (std::uint32_t i = head; i != kNone; i = entries_[i].next) consider(i, npcs, s, best, bestIndex);
    };
    auto row = [&](int z, int x0, int x1) {
        if (z < 0 || z >= cellsZ_) return;
        for (int x = std::max(x0, 0); x <= std::min(x1, cellsX_ - 1); ++x) visitCell(x, z);
    };
    auto column = [&](int x, int z0, int z1) {
        if (x < 0 || x >= cellsX_) return;
        for (int z = std::max(z0, 0); z <= std::min(z1, cellsZ_ - 1); ++z) visitCell(x, z);
    };
    // the last ring that still touches the grid
    const int reach = std::max({qx, cellsX_ - 1 - qx, qz, cellsZ_ - 1 - qz});
    for (int r = 0; r <= reach; ++r) {
        // every cell of ring r lies at least r - 1 cells from the search point
        const float ringNear = static_cast<float>(r - 1) * cellSize_ - kPruneSlack;
        if (r > 1 && ringNear > std::min(best.distance, s.range)) break;
        row(qz - r, qx - r, qx + r);
        if (r == 0) continue;
        row(qz + r, qx - r, qx + r);
        column(qx - r, qz - r + 1, qz + r - 1);
        column(qx + r, qz - r + 1, qz + r - 1);
    }

    if (mismatch_) {
        stale_ = true;
        return closestByScan(npcs, s);
    }
    return best;
}

}  // namespace sk
