// The character-class and hexadecimal-digit tables, computed at compile time from the
// rules of char_class.h.
#include "libutil/char_class.h"

#include <array>

namespace {

constexpr uint16_t classes_of(unsigned c) {
  uint16_t k = 0;
  if (c >= 0x80)
    return 0;
  const bool lower = c >= 'a' && c <= 'z';
  const bool upper = c >= 'A' && c <= 'Z';
  const bool digit = c >= '0' && c <= '9';
  if (c == ' ' || c == '\t')
    k |= cc_blank;
  if (c < 0x20 || c == 0x7f)
    k |= cc_control;
  if (digit)
    k |= cc_digit | cc_xdigit;
  if (lower)
    k |= cc_lower;
  if (upper)
    k |= cc_upper;
  if (c >= 0x20 && c < 0x7f)
    k |= cc_printable;
  if (c > 0x20 && c < 0x7f && !lower && !upper && !digit)
    k |= cc_punctuation;
  if (c == ' ' || (c >= '\t' && c <= '\r'))
    k |= cc_space;
  if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
    k |= cc_xdigit;
  if (lower || upper || c == '_')
    k |= cc_idstart;
  if (c == '\n' || c == '\r')
    k |= cc_vspace;
  if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0)
    k |= cc_hspace;
  return k;
}

constexpr uint8_t hex_value_of(unsigned c) {
  if (c >= '0' && c <= '9')
    return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f')
    return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F')
    return static_cast<uint8_t>(c - 'A' + 10);
  return 99;
}

template <typename T, typename F> constexpr std::array<T, 256> build(F f) {
  std::array<T, 256> table{};
  for (unsigned c = 0; c < 256; ++c)
    table[c] = f(c);
  return table;
}

} // namespace

const std::array<uint16_t, 256> char_class_table = build<uint16_t>(classes_of);
const std::array<uint8_t, 256> hex_digit_value = build<uint8_t>(hex_value_of);
