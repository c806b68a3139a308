#pragma once
// A small deterministic random source (splitmix64). The standard distributions differ between
// library implementations; these helpers give the same numbers everywhere for one seed.
#include <QtGlobal>

#include <cmath>

namespace demo {

class Rng {
public:
    explicit Rng(quint64 seed, quint64 stream = 0) : m_state(seed ^ (stream * 0xD1B54A32D192ED03ull)) { next(); }

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }   // [0, 1)
    int range(int lo, int hi) { return lo + int(next() % quint64(hi - lo + 1)); }   // lo..hi
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(double p) { return unit() < p; }
    // Money: a uniform amount rounded to cents.
    double money(double lo, double hi) { return std::round(uniform(lo, hi) * 100.0) / 100.0; }
    template <typename C>
    const auto &pick(const C &c) { return c[range(0, int(c.size()) - 1)]; }

private:
    quint64 m_state;
};

} // namespace demo
