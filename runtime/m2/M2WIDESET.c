/* M2WIDESET: the operations compiled Modula-2 code calls on sets wider than a machine word.
   A set is an open array of bytes (address and HIGH) and highbit, the number of its highest
   member bit: bit n is bit n MOD 8 of byte n DIV 8; in byte HIGH only bits 0 .. highbit MOD 8
   are members. Results are written to a destination whose non-member bits stay as they were;
   set arguments are value parameters, so a destination may be one of the sources. */
#include <stdlib.h>
#include <string.h>

#include "runtime/m2/M2WIDESET.h"

typedef unsigned char byte;

/* The member bits of the last byte. */
static byte last_mask(m2_cardinal highbit) {
  return (byte)(0xffu >> (7 - highbit % 8));
}

/* Writes the member bits of `value` into `dest`, leaving the others alone. */
static void store(byte* dest, m2_cardinal high, const byte* value, m2_cardinal highbit) {
  memmove(dest, value, high);
  byte mask = last_mask(highbit);
  dest[high] = (byte)((dest[high] & ~mask) | (value[high] & mask));
}

/* Value parameters of the shifting operations are copied first: small sets on the stack,
   larger ones on the heap. */
enum { small_set = 64 };

typedef struct {
  byte* bytes;
  byte local[small_set];
} set_copy;

static byte* copy_alloc(set_copy* c, m2_cardinal high) {
  size_t n = (size_t)high + 1;
  c->bytes = n <= small_set ? c->local : malloc(n);
  if (c->bytes == NULL)
    m2pim_M2RTS_HALT(-1);
  return c->bytes;
}

static void copy_free(set_copy* c) {
  if (c->bytes != c->local)
    free(c->bytes);
}

/* A copy of `src` with its non-member bits cleared, so that shifting towards lower bits
   brings in nothing but members. */
static byte* copy_members(set_copy* c, const byte* src, m2_cardinal high, m2_cardinal highbit) {
  byte* b = copy_alloc(c, high);
  memcpy(b, src, (size_t)high + 1);
  b[high] &= last_mask(highbit);
  return b;
}

/* out := in shifted towards higher bits by k (0 <= k), over bytes 0..high; bits leaving byte
   high are dropped. Whole bytes move first, then the remaining bits carry between
   neighbours. */
static void shift_up(byte* out, const byte* in, m2_cardinal high, m2_cardinal k) {
  size_t n = (size_t)high + 1, bytes = k / 8;
  unsigned bits = k % 8;
  for (size_t j = n; j-- > 0;) {
    byte lo = 0, hi = 0;
    if (j >= bytes) {
      hi = in[j - bytes];
      if (j > bytes)
        lo = in[j - bytes - 1];
    }
    out[j] = bits == 0 ? hi : (byte)((hi << bits) | (lo >> (8 - bits)));
  }
}

/* out := in shifted towards lower bits by k; vacated bits of byte high become 0. The caller
   has cleared the non-member bits of `in`. */
static void shift_down(byte* out, const byte* in, m2_cardinal high, m2_cardinal k) {
  size_t n = (size_t)high + 1, bytes = k / 8;
  unsigned bits = k % 8;
  for (size_t j = 0; j < n; j++) {
    byte lo = 0, hi = 0;
    if (j + bytes < n) {
      lo = in[j + bytes];
      if (j + bytes + 1 < n)
        hi = in[j + bytes + 1];
    }
    out[j] = bits == 0 ? lo : (byte)((lo >> bits) | (hi << (8 - bits)));
  }
}

/* Sets bits from..to (inclusive) of `b`. */
static void set_range(byte* b, m2_cardinal from, m2_cardinal to) {
  for (m2_cardinal i = from; i <= to; i++)
    b[i / 8] |= (byte)(1u << (i % 8));
}

static void check_index(m2_cardinal high, m2_cardinal bit) {
  if (bit / 8 > high)
    m2pim_M2RTS_HALT(-1);
}

/* The operations applied byte by byte: whole bytes up to HIGH, then the member bits of the
   last byte, leaving its other bits as they were. */
enum bytewise_op { op_or, op_and, op_not, op_and_not, op_xor };

static byte apply(enum bytewise_op op, byte l, byte r) {
  switch (op) {
  case op_or:
    return l | r;
  case op_and:
    return l & r;
  case op_not:
    return (byte)~l;
  case op_and_not:
    return l & (byte)~r;
  case op_xor:
    return l ^ r;
  }
  return 0;
}

static void bytewise(enum bytewise_op op, void* dest, m2_cardinal dhigh, const void* left,
                     const void* right, m2_cardinal highbit) {
  byte *d = dest, mask = last_mask(highbit);
  const byte *l = left, *r = right ? right : left;
  for (m2_cardinal i = 0; i < dhigh; i++)
    d[i] = apply(op, l[i], r[i]);
  d[dhigh] = (byte)((d[dhigh] & ~mask) | (apply(op, l[dhigh], r[dhigh]) & mask));
}

void m2pim_M2WIDESET_Or(void* dest, m2_cardinal dhigh, const void* left, m2_cardinal lhigh,
                        const void* right, m2_cardinal rhigh, m2_cardinal highbit) {
  (void)lhigh, (void)rhigh;
  bytewise(op_or, dest, dhigh, left, right, highbit);
}

void m2pim_M2WIDESET_And(void* dest, m2_cardinal dhigh, const void* left, m2_cardinal lhigh,
                         const void* right, m2_cardinal rhigh, m2_cardinal highbit) {
  (void)lhigh, (void)rhigh;
  bytewise(op_and, dest, dhigh, left, right, highbit);
}

void m2pim_M2WIDESET_Not(void* dest, m2_cardinal dhigh, const void* src, m2_cardinal shigh,
                         m2_cardinal highbit) {
  (void)shigh;
  bytewise(op_not, dest, dhigh, src, NULL, highbit);
}

void m2pim_M2WIDESET_LogicalDifference(void* dest, m2_cardinal dhigh, const void* left,
                                       m2_cardinal lhigh, const void* right, m2_cardinal rhigh,
                                       m2_cardinal highbit) {
  (void)lhigh, (void)rhigh;
  bytewise(op_and_not, dest, dhigh, left, right, highbit);
}

void m2pim_M2WIDESET_SymmetricDifference(void* dest, m2_cardinal dhigh, const void* left,
                                         m2_cardinal lhigh, const void* right, m2_cardinal rhigh,
                                         m2_cardinal highbit) {
  (void)lhigh, (void)rhigh;
  bytewise(op_xor, dest, dhigh, left, right, highbit);
}

void m2pim_M2WIDESET_Incl(void* set, m2_cardinal high, m2_cardinal bit) {
  check_index(high, bit);
  ((byte*)set)[bit / 8] |= (byte)(1u << (bit % 8));
}

void m2pim_M2WIDESET_Excl(void* set, m2_cardinal high, m2_cardinal bit) {
  check_index(high, bit);
  ((byte*)set)[bit / 8] &= (byte) ~(1u << (bit % 8));
}

m2_boolean m2pim_M2WIDESET_In(const void* set, m2_cardinal high, m2_cardinal bit) {
  check_index(high, bit);
  return (((const byte*)set)[bit / 8] >> (bit % 8)) & 1;
}

m2_boolean m2pim_M2WIDESET_Equal(const void* left, m2_cardinal lhigh, const void* right,
                                 m2_cardinal rhigh, m2_cardinal highbit) {
  if (lhigh != rhigh)
    m2pim_M2RTS_HALT(-1);
  const byte *l = left, *r = right;
  if (memcmp(l, r, lhigh) != 0)
    return false;
  byte mask = last_mask(highbit);
  return (l[lhigh] & mask) == (r[lhigh] & mask);
}

void m2pim_M2WIDESET_Clear(void* set, m2_cardinal high, m2_cardinal highbit) {
  byte *s = set, mask = last_mask(highbit);
  memset(s, 0, high);
  s[high] &= (byte)~mask;
}

/* Reduces a count against the highbit+1 member bits: the direction, and a distance below
   highbit+1. */
static m2_cardinal reduce(m2_integer count, m2_cardinal highbit, int* up) {
  uint64_t n = (uint64_t)highbit + 1;
  *up = count > 0;
  uint64_t magnitude = count < 0 ? (uint64_t)(-(int64_t)count) : (uint64_t)count;
  return (m2_cardinal)(magnitude % n);
}

void m2pim_M2WIDESET_Shift(void* dest, m2_cardinal dhigh, const void* src, m2_cardinal shigh,
                           m2_cardinal highbit, m2_integer count) {
  (void)shigh;
  int up;
  m2_cardinal k = reduce(count, highbit, &up);
  set_copy in, out;
  byte* s = copy_members(&in, src, dhigh, highbit);
  byte* r = copy_alloc(&out, dhigh);
  if (up)
    shift_up(r, s, dhigh, k);
  else
    shift_down(r, s, dhigh, k);
  store(dest, dhigh, r, highbit);
  copy_free(&out);
  copy_free(&in);
}

void m2pim_M2WIDESET_ArithShift(void* set, m2_cardinal high, m2_cardinal highbit, m2_integer count,
                                m2_boolean carry) {
  int up;
  m2_cardinal k = reduce(count, highbit, &up);
  if (k == 0)
    return;
  set_copy in, out;
  byte* s = copy_members(&in, set, high, highbit);
  byte* r = copy_alloc(&out, high);
  if (up) {
    shift_up(r, s, high, k);
    if (carry)
      set_range(r, 0, k - 1);
  } else {
    shift_down(r, s, high, k);
    if (carry)
      set_range(r, highbit + 1 - k, highbit);
  }
  store(set, high, r, highbit);
  copy_free(&out);
  copy_free(&in);
}

void m2pim_M2WIDESET_Rotate(void* dest, m2_cardinal dhigh, const void* src, m2_cardinal shigh,
                            m2_cardinal highbit, m2_integer count) {
  (void)shigh;
  int up;
  m2_cardinal k = reduce(count, highbit, &up);
  /* A rotation towards lower bits by k is one towards higher bits by highbit+1-k. */
  if (!up && k != 0)
    k = highbit + 1 - k;
  set_copy in, a, b;
  byte* s = copy_members(&in, src, dhigh, highbit);
  byte* r = copy_alloc(&a, dhigh);
  byte* wrapped = copy_alloc(&b, dhigh);
  shift_up(r, s, dhigh, k);
  if (k != 0) {
    /* The bits that leave position highbit come back in at bit 0. */
    shift_down(wrapped, s, dhigh, highbit + 1 - k);
    for (m2_cardinal i = 0; i <= dhigh; i++)
      r[i] |= wrapped[i];
  }
  store(dest, dhigh, r, highbit);
  copy_free(&b);
  copy_free(&a);
  copy_free(&in);
}

/* left is a subset of right: no member of left is missing from right. */
static int subset(const byte* l, const byte* r, m2_cardinal high, m2_cardinal highbit) {
  for (m2_cardinal i = 0; i < high; i++)
    if (l[i] & ~r[i])
      return 0;
  return (l[high] & ~r[high] & last_mask(highbit)) == 0;
}

m2_boolean m2pim_M2WIDESET_ProperSubset(const void* left, m2_cardinal lhigh, const void* right,
                                        m2_cardinal rhigh, m2_cardinal highbit) {
  return !m2pim_M2WIDESET_Equal(left, lhigh, right, rhigh, highbit) &&
         subset(left, right, lhigh, highbit);
}

m2_boolean m2pim_M2WIDESET_ProperSuperset(const void* left, m2_cardinal lhigh, const void* right,
                                          m2_cardinal rhigh, m2_cardinal highbit) {
  return !m2pim_M2WIDESET_Equal(left, lhigh, right, rhigh, highbit) &&
         subset(right, left, lhigh, highbit);
}

m2_boolean m2pim_M2WIDESET_Less(const void* left, m2_cardinal lhigh, const void* right,
                                m2_cardinal rhigh, m2_cardinal highbit) {
  return m2pim_M2WIDESET_ProperSubset(left, lhigh, right, rhigh, highbit);
}

m2_boolean m2pim_M2WIDESET_Gre(const void* left, m2_cardinal lhigh, const void* right,
                               m2_cardinal rhigh, m2_cardinal highbit) {
  return m2pim_M2WIDESET_ProperSuperset(left, lhigh, right, rhigh, highbit);
}

m2_boolean m2pim_M2WIDESET_LessEqu(const void* left, m2_cardinal lhigh, const void* right,
                                   m2_cardinal rhigh, m2_cardinal highbit) {
  return m2pim_M2WIDESET_Equal(left, lhigh, right, rhigh, highbit) ||
         m2pim_M2WIDESET_ProperSubset(left, lhigh, right, rhigh, highbit);
}

m2_boolean m2pim_M2WIDESET_GreEqu(const void* left, m2_cardinal lhigh, const void* right,
                                  m2_cardinal rhigh, m2_cardinal highbit) {
  return m2pim_M2WIDESET_Equal(left, lhigh, right, rhigh, highbit) ||
         m2pim_M2WIDESET_ProperSuperset(left, lhigh, right, rhigh, highbit);
}

/* Registration: the module's initialisation and finalisation have nothing to do. */
M2_EMPTY_MODULE_PROC(m2pim_M2_M2WIDESET_init)
M2_EMPTY_MODULE_PROC(m2pim_M2_M2WIDESET_fini)

void m2pim_M2_M2WIDESET_dep(void) {
  M2_REQUEST_IMPORTS(m2pim, M2WIDESET, {"SYSTEM", "m2pim"}, {"Builtins", "m2pim"},
                     {"libc", "m2pim"}, {"SYSTEM", "m2pim"});
}

M2_PIM_REGISTER(M2WIDESET)
