// Character-code conversions, time stamps and the word image of unit Types.
#include "ada/frontend/types.h"

#include <cstdlib>
#include <cstring>

namespace Types {

void Initialize() {
  Ada::Exceptions::Register_Exception(Unrecoverable_Error);
  Ada::Exceptions::Register_Exception(Terminate_Program);
}

char To_Character(Char_Code c) {
  Ada::Assertions::Assert(In_Character_Range(c), "types:123");
  return static_cast<char>(static_cast<unsigned char>(c));
}

char16_t To_Wide_Character(Char_Code c) {
  Ada::Assertions::Assert(In_Wide_Character_Range(c), "types:153");
  return static_cast<char16_t>(c);
}

namespace {

// Digits beyond '9' come from values the callers never pass (years above 9999).
char Digit(Nat value) {
  return static_cast<char>('0' + value);
}

// The cast through unsigned char keeps bytes above 127 from turning negative. A blank has code 32
// and yields 32 - 48 = -16.
Nat D(const Time_Stamp& t, int position) { // 1-based
  return static_cast<unsigned char>(t[position - 1]) - '0';
}

// The time starts at the ninth character, so "20260307090500" gives 9 * 3600 + 5 * 60 + 0 = 32700.
Nat Second_Of_Day(const Time_Stamp& t) {
  return (10 * D(t, 9) + D(t, 10)) * 3600 + (10 * D(t, 11) + D(t, 12)) * 60 + 10 * D(t, 13) +
         D(t, 14);
}

// The order of the 14 characters as unsigned codes: chronological for digit stamps, a blank
// stamp first.
int Plain_Order(const Time_Stamp& l, const Time_Stamp& r) {
  return std::memcmp(l.data(), r.data(), l.size());
}

} // namespace

// Zero padding to fixed widths is what lets Plain_Order compare stamps as text. The fields are not
// range-checked here.
Time_Stamp Make_Time_Stamp(Nat year, Nat month, Nat day, Nat hour, Nat minutes, Nat seconds) {
  Time_Stamp t;
  t[0] = Digit(year / 1000);
  t[1] = Digit((year / 100) % 10);
  t[2] = Digit((year / 10) % 10);
  t[3] = Digit(year % 10);
  const Nat two_digit_fields[] = {month, day, hour, minutes, seconds};
  // The month (i = 0) lands in t[4] and t[5], the seconds (i = 4) in t[12] and t[13].
  for (int i = 0; i < 5; ++i) {
    t[4 + 2 * i] = Digit(two_digit_fields[i] / 10);
    t[5 + 2 * i] = Digit(two_digit_fields[i] % 10);
  }
  return t;
}

// A blank stamp is not refused: its fields come out negative, so callers test for it first.
Time_Stamp_Values Time_Stamp_Fields(const Time_Stamp& t) {
  auto two = [&](int position) { return 10 * D(t, position) + D(t, position + 1); };
  return {1000 * D(t, 1) + 100 * D(t, 2) + 10 * D(t, 3) + D(t, 4),
          two(5),
          two(7),
          two(9),
          two(11),
          two(13)};
}

// The tolerance is not transitive: seconds 0 and 2 are equal, as are 2 and 4, but 0 and 4 are not.
// Stamps are therefore unfit as keys under this equality.
bool Time_Stamps_Equal(const Time_Stamp& l, const Time_Stamp& r) {
  if (l == r)
    return true;
  if (l[0] == ' ' || r[0] == ' ')
    return false;
  // Of one day only: across midnight the dates differ.
  return std::memcmp(l.data(), r.data(), 8) == 0 &&
         std::abs(Second_Of_Day(l) - Second_Of_Day(r)) <= 2;
}

// Ruling out tolerant equality first makes exactly one of equal, less and greater hold for a pair.
bool Time_Stamp_Less(const Time_Stamp& l, const Time_Stamp& r) {
  return !Time_Stamps_Equal(l, r) && Plain_Order(l, r) < 0;
}

bool Time_Stamp_Less_Equal(const Time_Stamp& l, const Time_Stamp& r) {
  return Time_Stamps_Equal(l, r) || Plain_Order(l, r) < 0;
}

bool Time_Stamp_Greater(const Time_Stamp& l, const Time_Stamp& r) {
  return !Time_Stamps_Equal(l, r) && Plain_Order(l, r) > 0;
}

bool Time_Stamp_Greater_Equal(const Time_Stamp& l, const Time_Stamp& r) {
  return Time_Stamps_Equal(l, r) || Plain_Order(l, r) > 0;
}

// Filling from the right, four bits a step, leaves leading zeros in place: 0xABCD gives
// "0000abcd".
std::string Hex_Image_Word(Word w) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string image(8, '0');
  for (int i = 7; i >= 0; --i, w >>= 4)
    image[static_cast<std::size_t>(i)] = digits[w & 15];
  return image;
}

} // namespace Types
