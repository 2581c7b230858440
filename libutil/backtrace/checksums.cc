// The checks the decoders verify: CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320) for
// debug links and the xz container's headers, index and block check; CRC-64 (ECMA-182,
// reflected polynomial 0xC96C5795D7870F42) for xz blocks that carry it; and XXH64, whose low
// 32 bits are a Zstandard frame's content checksum.
#include "libutil/backtrace/decompress.h"

#include <array>
#if defined(__x86_64__) && !defined(BACKTRACE_PORTABLE_ONLY)
#include <immintrin.h>
#define BACKTRACE_CLMUL_BUILD 1
#else
#define BACKTRACE_CLMUL_BUILD 0
#endif

namespace backtrace {
namespace {

// Slicing by eight: eight tables let the loop fold 8 bytes per step, which keeps checking a
// multi-megabyte debug file or xz block cheap. Table 0 is the classic byte table; table t
// gives the CRC of a byte followed by t zero bytes.
template <typename Word> using crc_tables = std::array<std::array<Word, 256>, 8>;

template <typename Word> constexpr crc_tables<Word> make_crc_tables(Word polynomial) {
  crc_tables<Word> tables{};
  for (Word byte = 0; byte < 256; ++byte) {
    Word crc = byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) != 0 ? (crc >> 1) ^ polynomial : crc >> 1;
    tables[0][byte] = crc;
  }
  for (size_t byte = 0; byte < 256; ++byte)
    for (size_t t = 1; t < 8; ++t)
      tables[t][byte] = (tables[t - 1][byte] >> 8) ^ tables[0][tables[t - 1][byte] & 0xFF];
  return tables;
}

constexpr crc_tables<uint32_t> crc32_tables = make_crc_tables<uint32_t>(0xEDB88320u);
constexpr uint64_t crc64_polynomial = 0xC96C5795D7870F42u;
constexpr crc_tables<uint64_t> crc64_tables = make_crc_tables<uint64_t>(crc64_polynomial);

uint32_t load_le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t load_le64(const unsigned char* p) {
  return load_le32(p) | static_cast<uint64_t>(load_le32(p + 4)) << 32;
}

// Folds the next 8 bytes into a CRC of either width: the low bytes of the CRC meet the first
// bytes of the data, and a byte i places before the end goes through table i.
template <typename Word>
Word fold_eight(const crc_tables<Word>& t, Word crc, const unsigned char* data) {
  uint64_t word = load_le64(data) ^ crc;
  return t[7][word & 0xFF] ^ t[6][(word >> 8) & 0xFF] ^ t[5][(word >> 16) & 0xFF] ^
         t[4][(word >> 24) & 0xFF] ^ t[3][(word >> 32) & 0xFF] ^ t[2][(word >> 40) & 0xFF] ^
         t[1][(word >> 48) & 0xFF] ^ t[0][word >> 56];
}

template <typename Word>
Word update_crc(const crc_tables<Word>& t, const unsigned char* data, size_t length, Word crc) {
  crc = ~crc;
  for (; length >= 8; data += 8, length -= 8)
    crc = fold_eight(t, crc, data);
  while (length-- > 0)
    crc = (crc >> 8) ^ t[0][(crc ^ *data++) & 0xFF];
  return ~crc;
}

#if BACKTRACE_CLMUL_BUILD
// CRC-64 by carry-less multiplication, which x86-64 processors since about 2010 have: the
// table loop folds 8 bytes in some ten dependent steps, this folds 64 bytes in two
// multiplications per 16. A 64-bit value v stands for the polynomial with the coefficient
// of x^(63-i) in bit i, as in the table loop (a 128-bit value likewise with x^(127-i));
// multiplying two such values gives their product times x.

// x^n modulo the polynomial, in that form: multiplying by x is one step of the table loop.
constexpr uint64_t x_to_the(unsigned n) {
  uint64_t value = uint64_t{1} << 63;
  for (unsigned i = 0; i < n; ++i)
    value = (value & 1) != 0 ? (value >> 1) ^ crc64_polynomial : value >> 1;
  return value;
}

// Folding a 128-bit remainder X = H x^64 + L over d more bits of message: X x^d is
// H x^(64+d) + L x^d, and the product's extra x is taken off the constants.
struct fold_constants {
  uint64_t high, low;
};
constexpr fold_constants fold_over(unsigned bits) {
  return {x_to_the(64 + bits - 1), x_to_the(bits - 1)};
}
constexpr fold_constants fold_512 = fold_over(512);
constexpr fold_constants fold_128 = fold_over(128);

__attribute__((target("pclmul,sse4.1"), always_inline)) inline __m128i fold(__m128i value,
                                                                            __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(value, constants, 0x00),
                       _mm_clmulepi64_si128(value, constants, 0x11));
}

// The CRC register of the bytes before data is crc (not yet complemented); length is at
// least 64. Returns the register after the whole 16-byte blocks; *done tells how many bytes
// they were.
__attribute__((target("pclmul,sse4.1"))) uint64_t
crc64_folded(const unsigned char* data, size_t length, uint64_t crc, size_t* done) {
  auto load = [](const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  // The register joins the first 8 bytes of the message, as it does in the table loop.
  __m128i lane0 = _mm_xor_si128(load(data), _mm_set_epi64x(0, static_cast<long long>(crc)));
  __m128i lane1 = load(data + 16), lane2 = load(data + 32), lane3 = load(data + 48);
  const __m128i by_512 =
      _mm_set_epi64x(static_cast<long long>(fold_512.low), static_cast<long long>(fold_512.high));
  size_t at = 64;
  for (; length - at >= 64; at += 64) {
    lane0 = _mm_xor_si128(fold(lane0, by_512), load(data + at));
    lane1 = _mm_xor_si128(fold(lane1, by_512), load(data + at + 16));
    lane2 = _mm_xor_si128(fold(lane2, by_512), load(data + at + 32));
    lane3 = _mm_xor_si128(fold(lane3, by_512), load(data + at + 48));
  }
  const __m128i by_128 =
      _mm_set_epi64x(static_cast<long long>(fold_128.low), static_cast<long long>(fold_128.high));
  __m128i value = _mm_xor_si128(fold(lane0, by_128), lane1);
  value = _mm_xor_si128(fold(value, by_128), lane2);
  value = _mm_xor_si128(fold(value, by_128), lane3);
  for (; length - at >= 16; at += 16)
    value = _mm_xor_si128(fold(value, by_128), load(data + at));
  // What remains is a 16-byte message whose CRC, from a register of 0, is the register.
  unsigned char rest[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), value);
  *done = at;
  return ~update_crc(crc64_tables, rest, 16, ~uint64_t{0});
}

bool processor_has_clmul() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}
#endif

constexpr uint64_t prime1 = 0x9E3779B185EBCA87u;
constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4Fu;
constexpr uint64_t prime3 = 0x165667B19E3779F9u;
constexpr uint64_t prime4 = 0x85EBCA77C2B2AE63u;
constexpr uint64_t prime5 = 0x27D4EB2F165667C5u;

uint64_t rotate_left(uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

uint64_t xxh64_round(uint64_t accumulator, uint64_t lane) {
  return rotate_left(accumulator + lane * prime2, 31) * prime1;
}

uint64_t xxh64_merge(uint64_t hash, uint64_t accumulator) {
  return (hash ^ xxh64_round(0, accumulator)) * prime1 + prime4;
}

} // namespace

const uint32_t* crc32_byte_table() {
  return crc32_tables[0].data();
}

uint32_t update_crc32(const unsigned char* data, size_t length, uint32_t crc) {
  return update_crc(crc32_tables, data, length, crc);
}

uint64_t update_crc64(const unsigned char* data, size_t length, uint64_t crc) {
#if BACKTRACE_CLMUL_BUILD
  if (length >= 128 && processor_has_clmul()) {
    size_t done;
    uint64_t reg = crc64_folded(data, length, ~crc, &done);
    return update_crc(crc64_tables, data + done, length - done, ~reg);
  }
#endif
  return update_crc(crc64_tables, data, length, crc);
}

xxh64_stream::xxh64_stream() : lanes{prime1 + prime2, prime2, 0, 0 - prime1} {}

void xxh64_stream::advance(const unsigned char* data, size_t end) {
  uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
  size_t at = hashed;
  for (; end - at >= 32; at += 32) {
    a = xxh64_round(a, load_le64(data + at));
    b = xxh64_round(b, load_le64(data + at + 8));
    c = xxh64_round(c, load_le64(data + at + 16));
    d = xxh64_round(d, load_le64(data + at + 24));
  }
  lanes[0] = a;
  lanes[1] = b;
  lanes[2] = c;
  lanes[3] = d;
  hashed = at;
}

uint64_t xxh64_stream::finish(const unsigned char* data, size_t size) {
  advance(data, size);
  uint64_t hash;
  if (size >= 32) {
    hash = rotate_left(lanes[0], 1) + rotate_left(lanes[1], 7) + rotate_left(lanes[2], 12) +
           rotate_left(lanes[3], 18);
    for (uint64_t lane : lanes)
      hash = xxh64_merge(hash, lane);
  } else {
    hash = prime5;
  }
  hash += size;
  const unsigned char* p = data + hashed;
  size_t left = size - hashed;
  for (; left >= 8; p += 8, left -= 8)
    hash = rotate_left(hash ^ xxh64_round(0, load_le64(p)), 27) * prime1 + prime4;
  if (left >= 4) {
    hash = rotate_left(hash ^ (load_le32(p) * prime1), 23) * prime2 + prime3;
    p += 4;
    left -= 4;
  }
  for (; left > 0; ++p, --left)
    hash = rotate_left(hash ^ (*p * prime5), 11) * prime1;
  hash ^= hash >> 33;
  hash *= prime2;
  hash ^= hash >> 29;
  hash *= prime3;
  hash ^= hash >> 32;
  return hash;
}

} // namespace backtrace
