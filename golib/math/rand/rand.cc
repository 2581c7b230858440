// The shared random source.
#include "golib/math/rand/rand.h"
#include "golib/runtime/panic.h"

#include <sys/random.h>

namespace golib::rand {

int64_t Rand::Int63n(int64_t n) {
  if (n <= 0)
    runtime::Panic("invalid argument to Int63n");
  // Rejection sampling keeps the result uniform.
  uint64_t un = static_cast<uint64_t>(n);
  // The largest value kept, chosen so that 0 to max is a whole number of runs of n. For n = 10,
  // 2^63 % 10 is 8, so the top 8 values are drawn again.
  uint64_t max = (uint64_t{1} << 63) - 1 - ((uint64_t{1} << 63) % un);
  uint64_t v;
  do
    v = engine_() >> 1;
  while (v > max);
  return static_cast<int64_t>(v % un);
}

namespace {

struct shared_source {
  std::mutex mu;
  Rand rand{[] {
    uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, 0) != sizeof seed)
      seed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&seed)) ^ 0x9E3779B97F4A7C15u;
    return seed;
  }()};
};

// Made and seeded on the first call; the language makes that initialization happen once even when
// threads race.
shared_source& source() {
  static shared_source s;
  return s;
}

// f runs with mu held and must use the Rand it is given: calling a package function such as Int63
// from it would lock mu a second time.
template <typename F> auto locked(F f) {
  shared_source& s = source();
  std::lock_guard<std::mutex> lock(s.mu);
  return f(s.rand);
}

} // namespace

int64_t Int63() {
  return locked([](Rand& r) { return r.Int63(); });
}
uint64_t Uint64() {
  return locked([](Rand& r) { return r.Uint64(); });
}
uint32_t Uint32() {
  return locked([](Rand& r) { return r.Uint32(); });
}
int64_t Int63n(int64_t n) {
  return locked([n](Rand& r) { return r.Int63n(n); });
}
int Intn(int n) {
  return locked([n](Rand& r) { return r.Intn(n); });
}
double Float64() {
  return locked([](Rand& r) { return r.Float64(); });
}

} // namespace golib::rand
