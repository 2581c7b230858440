// Class and case look-ups over the generated Unicode 17.0 tables: Latin-1 answers from a
// property byte per character, everything else by binary search over ranges.
#include "golib/unicode/unicode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace golib::unicode {
namespace {

// An inclusive range of code points. The searches below need each table sorted in ascending order
// without overlaps.
struct range32 {
  uint32_t lo, hi;
};
// One mapping entry; tables of these must be sorted by from.
struct pair32 {
  uint32_t from, to;
};

#include "golib/unicode/tables.inc"

// Finds the first range whose end is not below r, the only one that can hold it, then checks its
// start. With ranges 10-20 and 30-40, 25 lands on 30-40 and fails because 30 > 25. A negative rune
// turns into a huge unsigned value and matches nothing.
template <size_t N> bool in_table(const range32 (&table)[N], rune r) {
  auto u = static_cast<uint32_t>(r);
  const range32* end = table + N;
  const range32* it =
      std::lower_bound(table, end, u, [](const range32& x, uint32_t v) { return x.hi < v; });
  return it != end && it->lo <= u;
}

template <size_t N> rune look_up_pair(const pair32 (&table)[N], rune r, rune otherwise) {
  auto u = static_cast<uint32_t>(r);
  const pair32* end = table + N;
  const pair32* it =
      std::lower_bound(table, end, u, [](const pair32& x, uint32_t v) { return x.from < v; });
  // The search stops at the first key not below r, which may be a different key, so equality has
  // to be checked.
  return it != end && it->from == u ? static_cast<rune>(it->to) : otherwise;
}

// Eleven flags do not fit in eight bits, hence uint16_t. Title case and marks have no flag because
// IsTitle and IsMark answer false for Latin-1 directly.
enum : uint16_t {
  p_letter = 1,
  p_upper = 2,
  p_lower = 4,
  p_digit = 8,
  p_number = 16,
  p_punct = 32,
  p_symbol = 64,
  p_space = 128,
  p_control = 256,
  p_graphic = 512,
  p_print = 1024,
};

// Filled at compile time from the same tables that serve the larger runes, so both paths of a
// look-up follow one source.
struct latin1_properties {
  uint16_t bits[256];
  constexpr latin1_properties() : bits() {
    struct entry {
      const range32* table;
      size_t n;
      uint16_t bit;
    };
    const entry entries[] = {
        {letter_table, std::size(letter_table), p_letter},
        {upper_table, std::size(upper_table), p_upper},
        {lower_table, std::size(lower_table), p_lower},
        {digit_table, std::size(digit_table), p_digit},
        {number_table, std::size(number_table), p_number},
        {punct_table, std::size(punct_table), p_punct},
        {symbol_table, std::size(symbol_table), p_symbol},
        {space_table, std::size(space_table), p_space},
        {control_table, std::size(control_table), p_control},
        {graphic_table, std::size(graphic_table), p_graphic},
        {print_table, std::size(print_table), p_print},
    };
    // Stopping at the first range that starts at 256 or above relies on ascending order; the test
    // on c clips a range that runs past 0xFF, which would otherwise write beyond bits.
    for (const entry& e : entries)
      for (size_t i = 0; i < e.n && e.table[i].lo < 256; ++i)
        for (uint32_t c = e.table[i].lo; c <= e.table[i].hi && c < 256; ++c)
          bits[c] |= e.bit;
    bits[0x20] |= p_print; // the one space separator that prints
  }
};

constexpr latin1_properties latin1;

// Indexes without a check, so r must be in 0..255; callers test is_latin1 first.
bool latin1_has(rune r, uint16_t bit) {
  return (latin1.bits[r] & bit) != 0;
}

// The unsigned comparison also rejects negatives: -1 becomes 0xFFFFFFFF and goes to the table
// search instead of indexing the array.
bool is_latin1(rune r) {
  return static_cast<uint32_t>(r) <= static_cast<uint32_t>(MaxLatin1);
}

} // namespace

bool IsLetter(rune r) {
  return is_latin1(r) ? latin1_has(r, p_letter) : in_table(letter_table, r);
}
bool IsDigit(rune r) {
  return is_latin1(r) ? latin1_has(r, p_digit) : in_table(digit_table, r);
}
bool IsNumber(rune r) {
  return is_latin1(r) ? latin1_has(r, p_number) : in_table(number_table, r);
}
bool IsUpper(rune r) {
  return is_latin1(r) ? latin1_has(r, p_upper) : in_table(upper_table, r);
}
bool IsLower(rune r) {
  return is_latin1(r) ? latin1_has(r, p_lower) : in_table(lower_table, r);
}
bool IsTitle(rune r) {
  return !is_latin1(r) && in_table(title_table, r);
}
bool IsMark(rune r) {
  return !is_latin1(r) && in_table(mark_table, r);
}
bool IsPunct(rune r) {
  return is_latin1(r) ? latin1_has(r, p_punct) : in_table(punct_table, r);
}
bool IsSymbol(rune r) {
  return is_latin1(r) ? latin1_has(r, p_symbol) : in_table(symbol_table, r);
}
bool IsSpace(rune r) {
  return is_latin1(r) ? latin1_has(r, p_space) : in_table(space_table, r);
}
// Unicode's control characters all lie below U+00A0, so larger runes need no search.
bool IsControl(rune r) {
  return is_latin1(r) && latin1_has(r, p_control);
}
bool IsGraphic(rune r) {
  return is_latin1(r) ? latin1_has(r, p_graphic) : in_table(graphic_table, r);
}
bool IsPrint(rune r) {
  return is_latin1(r) ? latin1_has(r, p_print) : in_table(print_table, r);
}

// ASCII is done by arithmetic ('a' 97 to 'A' 65). The second test also returns negative runes
// unchanged, and a rune without an entry in the table maps to itself.
rune ToUpper(rune r) {
  if (r >= 'a' && r <= 'z')
    return r - 32;
  if (r < 0x80)
    return r;
  return look_up_pair(to_upper_table, r, r);
}

rune ToLower(rune r) {
  if (r >= 'A' && r <= 'Z')
    return r + 32;
  if (r < 0x80)
    return r;
  return look_up_pair(to_lower_table, r, r);
}

// Title case has its own table since it can differ from upper case: U+01C6 gives U+01C5, not
// U+01C4.
rune ToTitle(rune r) {
  if (r < 0x80)
    return ToUpper(r);
  return look_up_pair(to_title_table, r, r);
}

rune SimpleFold(rune r) {
  if (r < 0 || r > MaxRune)
    return r;
  // No rune is negative, so -1 can mark a missing entry. The table has to cover orbits that plain
  // case mapping cannot walk: from 'k', ToUpper would go straight back to 'K' and skip U+212A.
  rune next = look_up_pair(fold_next_table, r, -1);
  if (next >= 0)
    return next;
  // Outside every folding class: the other case, if any.
  rune l = ToLower(r);
  // Enough for an orbit of two: 'A' goes to 'a' by ToLower, and 'a', which ToLower leaves alone,
  // goes back to 'A' by ToUpper.
  return l != r ? l : ToUpper(r);
}

rune FirstLetterNewIn17() {
  return first_letter_new_in_17;
}

} // namespace golib::unicode
