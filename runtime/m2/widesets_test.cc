// M2WIDESET against a model that works one bit at a time, over random sets of every width
// from 1 to 201 bits, and the index errors that must halt.
#include "runtime/m2/M2WIDESET.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Runs the set operations beside a slow model and compares whole byte vectors. Both use one
// layout, in which bit i is bit i % 8 of byte i / 8. The model rewrites members in a copy of the
// destination, so an operation that disturbs the spare bits of the last byte fails too. The
// generator has a fixed seed, so a failure repeats, and the trace shows its highbit and count. The
// death test covers bits past the last byte and sets of unequal HIGH.
bool bit(const Bytes& s, unsigned i) {
  return (s[i / 8] >> (i % 8)) & 1;
}
void put(Bytes& s, unsigned i, bool v) {
  if (v)
    s[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
  else
    s[i / 8] &= static_cast<unsigned char>(~(1u << (i % 8)));
}

// The model: member bits 0..highbit; the result's other bits are the destination's own.
struct Model {
  unsigned highbit;
  unsigned n() const { return highbit + 1; }

  // f reads the source vectors while the results go to a copy, so the model stays right when dest
  // and source are one vector, as in shift(l, l, by).
  template <typename F> Bytes each(const Bytes& dest, F f) const {
    Bytes out = dest;
    for (unsigned i = 0; i < n(); i++)
      put(out, i, f(i));
    return out;
  }
  // Bit i of src moved by `by` towards higher bits (negative: lower), within the members.
  Bytes shift(const Bytes& dest, const Bytes& src, long by) const {
    // The source index is signed so that it can fall below zero: i = 1 with by = 3 gives -2, which
    // yields an empty bit instead of a wrapped index.
    return each(dest, [&](unsigned i) {
      long from = static_cast<long>(i) - by;
      return from >= 0 && from < static_cast<long>(n()) && bit(src, static_cast<unsigned>(from));
    });
  }
  Bytes rotate(const Bytes& dest, const Bytes& src, long by) const {
    long m = static_cast<long>(n());
    return each(dest, [&](unsigned i) {
      // The remainder of a negative number is negative in C++, hence the added m: with ten
      // members, i = 1 and by = 3, -2 becomes 8.
      long from = ((static_cast<long>(i) - by) % m + m) % m;
      return bit(src, static_cast<unsigned>(from));
    });
  }
  bool equal(const Bytes& a, const Bytes& b) const {
    for (unsigned i = 0; i < n(); i++)
      if (bit(a, i) != bit(b, i))
        return false;
    return true;
  }
  // Equal sets pass; the proper comparisons add !eq.
  bool subset(const Bytes& a, const Bytes& b) const {
    for (unsigned i = 0; i < n(); i++)
      if (bit(a, i) && !bit(b, i))
        return false;
    return true;
  }
};

// Drops the sign, which the callers put back: -23 with ten members gives 3, used as -3. A count
// equal to the width gives 0, so the set stays as it is.
long reduced(long count, unsigned n) {
  return (count < 0 ? -count : count) % n;
}

TEST(WideSets, AgreeWithBitModel) {
  std::mt19937 rng(20261227);
  for (unsigned highbit = 0; highbit <= 200; highbit++) {
    Model m{highbit};
    unsigned high = highbit / 8;
    for (int round = 0; round < 12; round++) {
      Bytes l(high + 1), r(high + 1), d(high + 1);
      for (unsigned i = 0; i <= high; i++) {
        l[i] = static_cast<unsigned char>(rng());
        r[i] = static_cast<unsigned char>(rng());
        d[i] = static_cast<unsigned char>(rng());
      }
      if (round % 4 == 0)
        r = l; // equal sets, up to non-member bits
      // Flips just the spare bits of the last byte: for highbit % 8 = 2 the mask is 0xF8. l and r
      // then differ as bytes but must compare equal as sets.
      if (round % 4 == 0)
        r[high] ^= static_cast<unsigned char>(~(0xffu >> (7 - highbit % 8)));
      // Counts run from -300 to 300, beyond the widest set, so the reduction is exercised in both
      // directions.
      long count = static_cast<long>(rng() % 601) - 300;
      SCOPED_TRACE(testing::Message() << "highbit " << highbit << " count " << count);

      Bytes out = d;
      m2pim_M2WIDESET_Or(out.data(), high, l.data(), high, r.data(), high, highbit);
      EXPECT_EQ(out, m.each(d, [&](unsigned i) { return bit(l, i) || bit(r, i); }));
      out = d;
      m2pim_M2WIDESET_And(out.data(), high, l.data(), high, r.data(), high, highbit);
      EXPECT_EQ(out, m.each(d, [&](unsigned i) { return bit(l, i) && bit(r, i); }));
      out = d;
      m2pim_M2WIDESET_Not(out.data(), high, l.data(), high, highbit);
      EXPECT_EQ(out, m.each(d, [&](unsigned i) { return !bit(l, i); }));
      out = d;
      m2pim_M2WIDESET_LogicalDifference(out.data(), high, l.data(), high, r.data(), high, highbit);
      EXPECT_EQ(out, m.each(d, [&](unsigned i) { return bit(l, i) && !bit(r, i); }));
      out = d;
      m2pim_M2WIDESET_SymmetricDifference(out.data(), high, l.data(), high, r.data(), high,
                                          highbit);
      EXPECT_EQ(out, m.each(d, [&](unsigned i) { return bit(l, i) != bit(r, i); }));
      out = d;
      m2pim_M2WIDESET_Clear(out.data(), high, highbit);
      EXPECT_EQ(out, m.each(d, [](unsigned) { return false; }));

      long k = reduced(count, m.n());
      out = d;
      m2pim_M2WIDESET_Shift(out.data(), high, l.data(), high, highbit, count);
      EXPECT_EQ(out, m.shift(d, l, count < 0 ? -k : k));
      out = d;
      m2pim_M2WIDESET_Rotate(out.data(), high, l.data(), high, highbit, count);
      EXPECT_EQ(out, m.rotate(d, l, count < 0 ? -k : k));
      for (bool carry : {false, true}) {
        out = l;
        m2pim_M2WIDESET_ArithShift(out.data(), high, highbit, count, carry);
        Bytes want = m.shift(l, l, count < 0 ? -k : k);
        // The k vacated members are 0 to k - 1 after a move up, and highbit downwards after a move
        // down.
        for (long j = 0; j < k; j++)
          put(want, count > 0 ? static_cast<unsigned>(j) : highbit - static_cast<unsigned>(j),
              carry);
        EXPECT_EQ(out, want) << "carry " << carry;
      }
      // A destination may be its own source.
      out = l;
      m2pim_M2WIDESET_Rotate(out.data(), high, out.data(), high, highbit, count);
      EXPECT_EQ(out, m.rotate(l, l, count < 0 ? -k : k));

      bool eq = m.equal(l, r), sub = m.subset(l, r), sup = m.subset(r, l);
      EXPECT_EQ(m2pim_M2WIDESET_Equal(l.data(), high, r.data(), high, highbit), eq);
      EXPECT_EQ(m2pim_M2WIDESET_ProperSubset(l.data(), high, r.data(), high, highbit), sub && !eq);
      EXPECT_EQ(m2pim_M2WIDESET_Less(l.data(), high, r.data(), high, highbit), sub && !eq);
      EXPECT_EQ(m2pim_M2WIDESET_LessEqu(l.data(), high, r.data(), high, highbit), sub);
      EXPECT_EQ(m2pim_M2WIDESET_ProperSuperset(l.data(), high, r.data(), high, highbit),
                sup && !eq);
      EXPECT_EQ(m2pim_M2WIDESET_Gre(l.data(), high, r.data(), high, highbit), sup && !eq);
      EXPECT_EQ(m2pim_M2WIDESET_GreEqu(l.data(), high, r.data(), high, highbit), sup);

      unsigned b = static_cast<unsigned>(rng() % m.n());
      out = l;
      m2pim_M2WIDESET_Incl(out.data(), high, b);
      EXPECT_TRUE(m2pim_M2WIDESET_In(out.data(), high, b));
      m2pim_M2WIDESET_Excl(out.data(), high, b);
      EXPECT_FALSE(m2pim_M2WIDESET_In(out.data(), high, b));
      // Incl followed by Excl leaves bit b clear whatever it was before, so l is changed to match;
      // this is its last use in the round.
      put(l, b, false);
      EXPECT_EQ(out, l);
    }
  }
}

// Index errors end the program through the core's HALT(-1), which the fake reports.
TEST(WideSetsDeathTest, IndexErrorsHalt) {
  // The threadsafe style runs the test program again for each child process instead of relying on
  // a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  unsigned char s[2] = {0, 0}, t[3] = {0, 0, 0};
  EXPECT_EXIT(m2pim_M2WIDESET_Incl(s, 1, 16), testing::ExitedWithCode(42),
              "m2pim_M2RTS_HALT\\(-1\\)");
  EXPECT_EXIT(m2pim_M2WIDESET_Excl(s, 1, 23), testing::ExitedWithCode(42), "HALT\\(-1\\)");
  EXPECT_EXIT(m2pim_M2WIDESET_In(s, 1, 16), testing::ExitedWithCode(42), "HALT\\(-1\\)");
  EXPECT_EXIT(m2pim_M2WIDESET_Equal(s, 1, t, 2, 8), testing::ExitedWithCode(42), "HALT\\(-1\\)");
  // The last bit of the last byte is still in range.
  m2pim_M2WIDESET_Incl(s, 1, 15);
  // The children's writes do not reach this process, so s was still zero and bit 15 alone gives
  // 0x80 in byte 1.
  EXPECT_EQ(s[1], 0x80);
}

} // namespace
