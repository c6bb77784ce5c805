/*
 * Draws repeatable numbers from one seed: reseed fills two state words, nextU32 advances them, and
 * the other draws scale its output.
 */
#include "platform/core/random.h"

namespace sk {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::reseed(std::uint64_t seed) {
    // The mix is one-to-one and seed moves between calls, so the words cannot both be zero, where
    // the generator would stick.
    s_[0] = splitmix(seed);
    s_[1] = splitmix(seed);
}

std::uint32_t Random::nextU32() {  // xoroshiro128+
    std::uint64_t s0 = s_[0], s1 = s_[1];
    std::uint64_t result = s0 + s1;
    s1 ^= s0;
    s_[0] = rotl(s0, 24) ^ s1 ^ (s1 << 16);
    s_[1] = rotl(s1, 37);
    return static_cast<std::uint32_t>(result >> 32);
}

float Random::value() {
    // 24 bits spread over [0, 1] so that both ends can come up
    return static_cast<float>(nextU32() >> 8) * (1.0f / 16777215.0f);
}

float Random::range(float min, float max) { return min + (max - min) * value(); }

int Random::range(int min, int maxExclusive) {
    // An empty range draws nothing, so the stream stays where it was.
    if (maxExclusive <= min) return min;
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // With span 6, a draw of 0x80000000 gives min + 3.
    return static_cast<int>(min + static_cast<std::int64_t>((static_cast<std::uint64_t>(nextU32()) * span) >> 32));
}

} // namespace sk
