// The universal integers beside GMP on the same values: add, multiply and divide of 10 to 1000
// base-32768 digits, the greatest common divisor of 1,000 to 10,000 bits, and the decimal
// image of 1,000 and 10,000 digits. Each Uintp case releases its temporaries every round.
#include "ada/frontend/types.h"
#include "ada/frontend/uintp.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <random>

namespace {

using namespace Uintp;

// One pair of operands in both representations. Copying the struct copies the mpz_t headers but
// not their limbs, so Clear must run on just one copy.
struct Pair {
  Uint A, B;
  mpz_t Ma, Mb;
};

// Horner's scheme from the most significant digit: a shift by 15 bits multiplies by 32768, so
// digits 1, 2 give 32770. The sign is dropped by abs, which suits the nonnegative operands made
// here.
void To_Mpz(Uint u, mpz_t out) {
  Digit_Vector d;
  Load_Digits(u, d);
  mpz_set_ui(out, 0);
  for (Int digit : d) {
    mpz_mul_2exp(out, out, 15);
    mpz_add_ui(out, out, static_cast<unsigned long>(std::abs(digit)));
  }
}

Uint Random_Value(std::mt19937& rng, Int digits) {
  Digit_Vector d(static_cast<std::size_t>(digits));
  for (Int& digit : d)
    digit = std::uniform_int_distribution<Int>(0, Base - 1)(rng);
  // A nonzero leading digit makes the value exactly as long as asked; digits must be at least 1.
  d[0] = std::uniform_int_distribution<Int>(1, Base - 1)(rng);
  return Uint_From_Digits(d, false);
}

// A (digits) and B (digits / 2, at least 2 digits), kept below the floor of every release.
Pair Make_Pair(Int digits_a, Int digits_b) {
  Types::Initialize();
  Initialize();
  // The fixed seed gives the Uintp and GMP runs of one size the same operands.
  std::mt19937 rng(4711);
  Pair p;
  p.A = Random_Value(rng, digits_a);
  p.B = Random_Value(rng, digits_b);
  Uints_Floor = Uints.Last();
  Udigits_Floor = Udigits.Last();
  mpz_init(p.Ma);
  mpz_init(p.Mb);
  To_Mpz(p.A, p.Ma);
  To_Mpz(p.B, p.Mb);
  return p;
}

void Clear(Pair& p) {
  mpz_clear(p.Ma);
  mpz_clear(p.Mb);
}

template <typename F> void Run_Uintp(benchmark::State& state, Int a, Int b, F f) {
  Pair p = Make_Pair(a, b);
  // Marked after the operands exist, so each release drops only what f made. The release is part
  // of the measured time.
  Table_Mark mark = Uint_Mark();
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(p.A, p.B));
    Uint_Release(mark);
  }
  Clear(p);
}

template <typename F> void Run_Gmp(benchmark::State& state, Int a, Int b, F f) {
  Pair p = Make_Pair(a, b);
  mpz_t r;
  // r is reused by every round and keeps its storage, so GMP rarely allocates after the first one.
  mpz_init(r);
  for (auto _ : state) {
    f(r, p.Ma, p.Mb);
    benchmark::ClobberMemory();
  }
  mpz_clear(r);
  Clear(p);
}

Int Digits(const benchmark::State& state) {
  return static_cast<Int>(state.range(0));
}

void BM_Uintp_Add(benchmark::State& s) {
  Run_Uintp(s, Digits(s), Digits(s), [](Uint a, Uint b) { return Uint_Add(a, b); });
}
void BM_Gmp_Add(benchmark::State& s) {
  Run_Gmp(s, Digits(s), Digits(s), mpz_add);
}
void BM_Uintp_Mul(benchmark::State& s) {
  Run_Uintp(s, Digits(s), Digits(s), [](Uint a, Uint b) { return Uint_Mul(a, b); });
}
void BM_Gmp_Mul(benchmark::State& s) {
  Run_Gmp(s, Digits(s), Digits(s), mpz_mul);
}
void BM_Uintp_Div(benchmark::State& s) {
  // Half-length divisor: 1000 digits are divided by 500.
  Run_Uintp(s, Digits(s), std::max(2, Digits(s) / 2),
            [](Uint a, Uint b) { return Uint_Div(a, b); });
}
void BM_Gmp_Div(benchmark::State& s) {
  Run_Gmp(s, Digits(s), std::max(2, Digits(s) / 2), mpz_tdiv_q);
}
// range(0) in bits; 15 bits per digit.
void BM_Uintp_GCD(benchmark::State& s) {
  // 1000 bits give 66 digits and a second operand of 65; the argument must be at least 30 to leave
  // that operand one digit.
  Int d = Digits(s) / 15;
  Run_Uintp(s, d, d - 1, [](Uint a, Uint b) { return Uint_GCD(a, b); });
}
void BM_Gmp_GCD(benchmark::State& s) {
  Int d = Digits(s) / 15;
  Run_Gmp(s, d, d - 1, mpz_gcd);
}
// range(0) in decimal digits.
void BM_Uintp_Image(benchmark::State& s) {
  // A 15-bit digit is worth about 4.5 decimal ones, hence 10 / 45: 1000 becomes 223 digits, an
  // image of at most 1007 characters. The second operand is unused.
  Int d = Digits(s) * 10 / 45 + 1;
  Run_Uintp(s, d, 2, [](Uint a, Uint) {
    Uint_Image(a, Uint_Format::Decimal);
    // The image itself is left in the package's own state; its length serves as the result to
    // keep.
    return Uint_Image_Length;
  });
}
void BM_Gmp_Image(benchmark::State& s) {
  Int d = Digits(s) * 10 / 45 + 1;
  // The 64 spare bytes cover the rounding up of d, a sign and the terminating null.
  std::vector<char> buffer(static_cast<std::size_t>(Digits(s)) + 64);
  Run_Gmp(s, d, 2, [&](mpz_t, const mpz_t a, const mpz_t) { mpz_get_str(buffer.data(), 10, a); });
}

BENCHMARK(BM_Uintp_Add)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Gmp_Add)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Uintp_Mul)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Gmp_Mul)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Uintp_Div)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Gmp_Div)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Uintp_GCD)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Gmp_GCD)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Uintp_Image)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Gmp_Image)->Arg(1000)->Arg(10000);

} // namespace
