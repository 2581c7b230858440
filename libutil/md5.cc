// MD5 (RFC 1321). Words are assembled from bytes explicitly, so the code does not depend on
// the host's byte order or on the alignment of the caller's data.
#include "libutil/md5.h"

#include <cstring>

#include "libutil/check.h"

namespace {

constexpr size_t stream_block_size = 4096;

uint32_t load_le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void store_le32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

uint32_t rotl(uint32_t v, int s) {
  return (v << s) | (v >> (32 - s));
}

uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
  return z ^ (x & (y ^ z));
}
uint32_t G(uint32_t x, uint32_t y, uint32_t z) {
  // (x & z) | (y & ~z); the two halves share no bit, so adding them is the same, and the
  // half that does not need x can be formed first.
  return (y & ~z) + (x & z);
}
uint32_t H(uint32_t x, uint32_t y, uint32_t z) {
  return x ^ y ^ z;
}
uint32_t I(uint32_t x, uint32_t y, uint32_t z) {
  return y ^ (x | ~z);
}

// The sine-derived constants T[1..64] and shift amounts of RFC 1321, round by round.
constexpr uint32_t T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// One step: a = b + ((a + f(b, c, d) + x + t) <<< shift). The 64 steps are written out so
// that the message word, the constant and the shift of each are known at compile time.
template <uint32_t (*f)(uint32_t, uint32_t, uint32_t), int shift>
inline void step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t) {
  // The sum of a, the message word and the constant does not wait for b, c and d; the
  // empty asm keeps the compiler from adding the constant after f instead, which would
  // lengthen the chain from b to the next step.
  uint32_t early = a + x + t;
  asm("" : "+r"(early));
  a = b + rotl(early + f(b, c, d), shift);
}

template <int round, int i>
inline void four_steps(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const unsigned char* X) {
  constexpr uint32_t (*f)(uint32_t, uint32_t, uint32_t) = round == 0   ? F
                                                          : round == 1 ? G
                                                          : round == 2 ? H
                                                                       : I;
  // Message word of step j in each round.
  constexpr auto word = [](int j) {
    return round == 0   ? j
           : round == 1 ? (5 * j + 1) % 16
           : round == 2 ? (3 * j + 5) % 16
                        : (7 * j) % 16;
  };
  constexpr int j = 16 * round + i;
  // Every four steps read their words afresh: otherwise the compiler loads words early for
  // later steps and, short of registers, keeps them on the stack.
  asm volatile("" : "+r"(X));
  step<f, shifts[round][0]>(a, b, c, d, load_le32(X + 4 * word(j)), T[j]);
  step<f, shifts[round][1]>(d, a, b, c, load_le32(X + 4 * word(j + 1)), T[j + 1]);
  step<f, shifts[round][2]>(c, d, a, b, load_le32(X + 4 * word(j + 2)), T[j + 2]);
  step<f, shifts[round][3]>(b, c, d, a, load_le32(X + 4 * word(j + 3)), T[j + 3]);
}

template <int round>
inline void one_round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const unsigned char* X) {
  four_steps<round, 0>(a, b, c, d, X);
  four_steps<round, 4>(a, b, c, d, X);
  four_steps<round, 8>(a, b, c, d, X);
  four_steps<round, 12>(a, b, c, d, X);
}

// Runs the blocks from p to end through the state.
void transform(md5_context* ctx, const unsigned char* p, const unsigned char* end) {
  // The message words are read from the block where each step needs them: keeping all 16
  // in registers would not fit beside the state.
  uint32_t A = ctx->A, B = ctx->B, C = ctx->C, D = ctx->D;
  for (; p != end; p += 64) {
    uint32_t a = A, b = B, c = C, d = D;
    one_round<0>(a, b, c, d, p);
    one_round<1>(a, b, c, d, p);
    one_round<2>(a, b, c, d, p);
    one_round<3>(a, b, c, d, p);
    A += a;
    B += b;
    C += c;
    D += d;
  }
  ctx->A = A;
  ctx->B = B;
  ctx->C = C;
  ctx->D = D;
}

void add_length(md5_context* ctx, size_t len) {
  // The count is kept modulo 2^64 as two 32-bit words; len itself may exceed 32 bits.
  uint64_t total = (uint64_t(ctx->total[1]) << 32 | ctx->total[0]) + uint64_t(len);
  ctx->total[0] = uint32_t(total);
  ctx->total[1] = uint32_t(total >> 32);
}

} // namespace

void md5_init_context(md5_context* ctx) {
  ctx->A = 0x67452301;
  ctx->B = 0xefcdab89;
  ctx->C = 0x98badcfe;
  ctx->D = 0x10325476;
  ctx->total[0] = ctx->total[1] = 0;
  ctx->buflen = 0;
}

void md5_process_block(const void* bytes, size_t len, md5_context* ctx) {
  KOB_CHECK(len % 64 == 0);
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  add_length(ctx, len);
  transform(ctx, p, p + len);
}

void md5_process_bytes(const void* bytes, size_t len, md5_context* ctx) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  if (ctx->buflen != 0) {
    size_t left = ctx->buflen;
    size_t add = sizeof ctx->buffer - left < len ? sizeof ctx->buffer - left : len;
    std::memcpy(ctx->buffer + left, p, add);
    ctx->buflen += uint32_t(add);
    if (ctx->buflen > 64) {
      size_t whole = ctx->buflen & ~size_t(63);
      md5_process_block(ctx->buffer, whole, ctx);
      ctx->buflen &= 63;
      std::memmove(ctx->buffer, ctx->buffer + whole, ctx->buflen);
    }
    p += add;
    len -= add;
  }
  if (len > 64) {
    // Whole blocks go straight through while more than 64 bytes remain; the tail (1 to 64
    // bytes) waits in the buffer.
    size_t whole = (len - 1) & ~size_t(63);
    if (reinterpret_cast<uintptr_t>(p) % alignof(uint32_t) == 0) {
      md5_process_block(p, whole, ctx);
    } else {
      for (size_t off = 0; off < whole; off += 64) {
        std::memcpy(ctx->buffer, p + off, 64);
        md5_process_block(ctx->buffer, 64, ctx);
      }
    }
    p += whole;
    len -= whole;
  }
  if (len > 0) {
    KOB_CHECK(ctx->buflen + len <= sizeof ctx->buffer);
    std::memcpy(ctx->buffer + ctx->buflen, p, len);
    ctx->buflen += uint32_t(len);
  }
}

void* md5_read_digest(const md5_context* ctx, void* result) {
  unsigned char* out = static_cast<unsigned char*>(result);
  store_le32(out, ctx->A);
  store_le32(out + 4, ctx->B);
  store_le32(out + 8, ctx->C);
  store_le32(out + 12, ctx->D);
  return result;
}

void* md5_finish(md5_context* ctx, void* result) {
  size_t bytes = ctx->buflen;
  add_length(ctx, bytes);
  uint32_t bits_low = ctx->total[0] << 3;
  uint32_t bits_high = (ctx->total[1] << 3) | (ctx->total[0] >> 29);
  size_t pad = bytes >= 56 ? 120 - bytes : 56 - bytes;
  ctx->buffer[bytes] = 0x80;
  std::memset(ctx->buffer + bytes + 1, 0, pad - 1);
  store_le32(ctx->buffer + bytes + pad, bits_low);
  store_le32(ctx->buffer + bytes + pad + 4, bits_high);
  // The length was taken above; processing the padding must not count towards it.
  uint32_t saved[2] = {ctx->total[0], ctx->total[1]};
  md5_process_block(ctx->buffer, bytes + pad + 8, ctx);
  ctx->total[0] = saved[0];
  ctx->total[1] = saved[1];
  ctx->buflen = 0;
  return md5_read_digest(ctx, result);
}

void* md5_digest_buffer(const void* bytes, size_t len, void* result) {
  md5_context ctx;
  md5_init_context(&ctx);
  md5_process_bytes(bytes, len, &ctx);
  return md5_finish(&ctx, result);
}

int md5_digest_stream(FILE* stream, void* result) {
  md5_context ctx;
  md5_init_context(&ctx);
  alignas(uint32_t) unsigned char buffer[stream_block_size];
  size_t sum;
  for (;;) {
    sum = 0;
    size_t n;
    do {
      n = std::fread(buffer + sum, 1, stream_block_size - sum, stream);
      sum += n;
    } while (sum < stream_block_size && n != 0);
    if (n == 0 && std::ferror(stream))
      return 1;
    if (n == 0)
      break;
    md5_process_block(buffer, stream_block_size, &ctx);
  }
  if (sum > 0)
    md5_process_bytes(buffer, sum, &ctx);
  md5_finish(&ctx, result);
  return 0;
}
