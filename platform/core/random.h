#pragma once
// The world's random source. Seeded, so a run with a seed repeats exactly.

#include <cstdint>

namespace sk {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);

    std::uint32_t nextU32();
    float value();                        // uniform in [0, 1], both ends included
    float range(float min, float max);    // uniform in [min, max], both ends included
    int range(int min, int maxExclusive); // uniform in [min, maxExclusive); min when empty

private:
    std::uint64_t s_[2];
};

} // namespace sk
