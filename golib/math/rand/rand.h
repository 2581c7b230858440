// Go's math/rand: pseudo-random integers from a source seeded at start-up from the
// system's entropy, safe to call from several threads; a Rand of its own for a fixed seed.
#pragma once

#include <cstdint>
#include <mutex>
#include <random>

namespace golib::rand {

class Rand {
public:
  explicit Rand(uint64_t seed) : engine_(seed) {}
  int64_t Int63() { return static_cast<int64_t>(engine_() >> 1); }
  uint64_t Uint64() { return engine_(); }
  uint32_t Uint32() { return static_cast<uint32_t>(engine_() >> 32); }
  // In [0, n); n must be positive.
  int64_t Int63n(int64_t n);
  int Intn(int n) { return static_cast<int>(Int63n(n)); }
  double Float64() { return static_cast<double>(engine_() >> 11) / 9007199254740992.0; }

private:
  std::mt19937_64 engine_;
};

int64_t Int63();
uint64_t Uint64();
uint32_t Uint32();
int64_t Int63n(int64_t n);
int Intn(int n);
double Float64();

} // namespace golib::rand
