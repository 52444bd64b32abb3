#pragma once

// std
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace platform {

// The program-wide pseudo-random generator. It is seeded from the game clock's millisecond tick
// count (randomize()); tests replace the seed source or the clock to get reproducible draws.
class RandomGenerator
{
public:
    static RandomGenerator &instance();

    void seed(uint32_t seed);
    // Seeds from the seed source, by default the millisecond tick count.
    void randomize();
    // A whole number from 0 to n - 1, each equally likely; 0 when n < 1.
    int32_t random(int32_t n);

    // Where randomize() takes its seed; an empty function restores the tick count.
    void setSeedSource(std::function<uint32_t()> source);

    // Makes the next draws return these values (each taken modulo n) before the generator
    // resumes; lets a test replay an exact sequence of draws.
    void setDraws(std::vector<int32_t> draws);

private:
    RandomGenerator();
    uint64_t nextBits();

    uint64_t m_state = 0;
    std::deque<int32_t> m_draws;
    std::function<uint32_t()> m_seedSource;
};

// Shorthands for the program-wide generator.
inline void Randomize()
{
    RandomGenerator::instance().randomize();
}
inline int32_t Random(int32_t n)
{
    return RandomGenerator::instance().random(n);
}

} // namespace platform
