#pragma once
// Growth for the world's pools that grow with the number of soldiers. A vector that doubles
// holds up to twice what it uses; these grow by a quarter (never less than a fixed step),
// which keeps a push amortised constant and the spare room small.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace sk {

// The capacity a pool of `size` entries grows to when it is full.
inline std::size_t grownRoom(std::size_t size, std::size_t step) { return size + std::max(step, size / 4); }

// Room for one more entry in `v`, grown as above when it is full.
template <class T>
void roomForOne(std::vector<T>& v, std::size_t step = 256) {
    if (v.size() == v.capacity()) v.reserve(grownRoom(v.size(), step));
}

}  // namespace sk
