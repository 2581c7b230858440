// The growth rule of vectors and the text-slice helpers; see vec.h.
#include "libutil/containers/vec.h"

// Growing from 81 gives 3 * 81 / 2 = 121. The product is formed in 64 bits because it can exceed
// 32.
unsigned calculate_allocation_1(unsigned alloc, unsigned desired) {
  KOB_CHECK(alloc < desired);
  unsigned grown;
  if (alloc == 0)
    grown = 4;
  else if (alloc <= 15)
    grown = 2 * alloc;
  else // half as much again, within the 31-bit capacity field
    grown = static_cast<unsigned>((uint64_t{3} * alloc / 2) & 0x7fffffffu);
  // Also covers a very large alloc, where the mask leaves grown below alloc and desired wins.
  return desired > grown ? desired : grown;
}

namespace {
// An empty slice may have a null pointer; the used-up marker fails because its length is not zero.
bool valid(text_slice s) {
  return s.data != nullptr || s.length == 0;
}

bool is_blank(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
} // namespace

text_slice tokenize(text_slice& slice, text_slice delimiters) {
  KOB_CHECK(valid(slice) && valid(delimiters));
  for (uint32_t i = 0; i < slice.length; ++i) {
    if (std::memchr(delimiters.data, static_cast<unsigned char>(slice.data[i]),
                    delimiters.length)) {
      text_slice token = {slice.data, i};
      // With "a,b", i is 1 and the slice moves on by 2 to "b". After "a," it is empty but not
      // null, so one more call yields an empty token.
      slice.data += i + 1;
      slice.length -= i + 1;
      return token;
    }
  }
  text_slice token = slice;
  slice = {nullptr, text_slice_used_up};
  return token;
}

int compare_text_slices(text_slice a, text_slice b) {
  uint32_t common = a.length < b.length ? a.length : b.length;
  // An empty slice may hold null, which memcmp must not be given even for zero bytes.
  if (common) {
    int c = std::memcmp(a.data, b.data, common); // memcmp compares as unsigned char
    if (c)
      return c < 0 ? -1 : 1;
  }
  if (a.length == b.length)
    return 0;
  return a.length < b.length ? -1 : 1;
}

int compare_strings_unsigned(const char* a, const char* b) {
  return compare_text_slices(make_text_slice(a), make_text_slice(b));
}

text_slice trim_text_slice(text_slice slice) {
  while (slice.length && is_blank(static_cast<unsigned char>(slice.data[0]))) {
    ++slice.data;
    --slice.length;
  }
  while (slice.length && is_blank(static_cast<unsigned char>(slice.data[slice.length - 1])))
    --slice.length;
  return slice;
}
