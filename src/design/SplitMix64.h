#pragma once

#include <cstdint>

// A small, fixed-seed generator: the same draws on every run and platform.
class SplitMix64
{
public:
    static constexpr std::uint64_t golden = 0x9E3779B97F4A7C15ULL;

    explicit SplitMix64(std::uint64_t seed = golden)
        : m_state(seed)
    {
    }

    // A double in [0, 1).
    double next()
    {
        m_state += golden;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return double(z >> 11) * 0x1.0p-53;
    }

private:
    std::uint64_t m_state;
};
