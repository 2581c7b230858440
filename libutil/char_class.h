// Character classes of the bytes of the host character set, by table lookup: the lexers'
// hot loops test a class with one load and one mask instead of a chain of comparisons.
// Bytes of 0x80 and above have no class, so the tests never depend on the locale.
#pragma once

#include <array>
#include <cstdint>

inline constexpr uint16_t cc_blank = 0x1;        // space, tab
inline constexpr uint16_t cc_control = 0x2;      // 0x00-0x1f, 0x7f
inline constexpr uint16_t cc_digit = 0x4;        // 0-9
inline constexpr uint16_t cc_lower = 0x8;        // a-z
inline constexpr uint16_t cc_printable = 0x10;   // 0x20-0x7e
inline constexpr uint16_t cc_punctuation = 0x20; // printable, not space, letter or digit
inline constexpr uint16_t cc_space = 0x40;       // space, \t \n \v \f \r
inline constexpr uint16_t cc_upper = 0x80;       // A-Z
inline constexpr uint16_t cc_xdigit = 0x100;     // 0-9 a-f A-F
inline constexpr uint16_t cc_idstart = 0x200;    // letters and '_'
inline constexpr uint16_t cc_vspace = 0x400;     // \n \r
inline constexpr uint16_t cc_hspace = 0x800;     // space, \t \v \f and NUL

extern const std::array<uint16_t, 256> char_class_table;
// 0 to 15 for the decimal and hexadecimal digits (either case), 99 for every other byte.
extern const std::array<uint8_t, 256> hex_digit_value;

inline bool char_has_class(unsigned char c, uint16_t classes) {
  return (char_class_table[c] & classes) != 0;
}
inline bool is_identifier_char(unsigned char c) {
  return char_has_class(c, cc_idstart | cc_digit);
}
inline bool is_identifier_start(unsigned char c) {
  return char_has_class(c, cc_idstart);
}
inline bool is_digit_char(unsigned char c) {
  return char_has_class(c, cc_digit);
}
inline bool is_hspace_char(unsigned char c) {
  return char_has_class(c, cc_hspace);
}
inline bool is_vspace_char(unsigned char c) {
  return char_has_class(c, cc_vspace);
}
