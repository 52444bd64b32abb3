// own
#include "random.h"
#include "gameclock.h"

namespace platform {

namespace {

uint32_t tickCount()
{
    return GameClock::current().tickCount();
}

} // namespace

RandomGenerator &RandomGenerator::instance()
{
    static RandomGenerator generator;
    return generator;
}

RandomGenerator::RandomGenerator()
{
    randomize();
}

void RandomGenerator::seed(uint32_t seed)
{
    m_state = seed;
}

void RandomGenerator::randomize()
{
    seed(m_seedSource ? m_seedSource() : tickCount());
}

void RandomGenerator::setSeedSource(std::function<uint32_t()> source)
{
    m_seedSource = std::move(source);
}

void RandomGenerator::setDraws(std::vector<int32_t> draws)
{
    m_draws.assign(draws.begin(), draws.end());
}

uint64_t RandomGenerator::nextBits()
{
    // splitmix64: every seed, small ones included, gives a well-mixed sequence.
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int32_t RandomGenerator::random(int32_t n)
{
    if (n < 1)
        return 0;
    if (!m_draws.empty()) {
        const int32_t draw = m_draws.front();
        m_draws.pop_front();
        return ((draw % n) + n) % n;
    }
    // Rejection keeps every result equally likely.
    const uint64_t range = static_cast<uint64_t>(n);
    const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    uint64_t bits;
    do {
        bits = nextBits();
    } while (bits >= limit);
    return static_cast<int32_t>(bits % range);
}

} // namespace platform
