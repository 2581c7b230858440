// Unit Krunch: file-name crunching. Positions below are 1-based (B(1) is buffer[0]), as the
// rules are stated over the characters of the name.
#include "ada/frontend/krunch.h"

#include "ada/rtl/exceptions.h"

#include <cstring>
#include <string_view>

namespace Krunch {

using Types::Int;
using Types::Nat;

namespace {

constexpr char ESC = 27;

struct Name {
  char* chars; // B(1) is chars[0]
  Int length;  // the current length C

  char& B(Int i) { return chars[i - 1]; }
  bool Begins(std::string_view s) const {
    return static_cast<std::size_t>(length) >= s.size() &&
           std::memcmp(chars, s.data(), s.size()) == 0;
  }
  bool Has_At(Int i, std::string_view s) const {
    return i >= 1 && static_cast<int64_t>(i) - 1 + static_cast<int64_t>(s.size()) <= length &&
           std::memcmp(chars + i - 1, s.data(), s.size()) == 0;
  }
  bool Is(std::string_view s) const {
    return static_cast<std::size_t>(length) == s.size() && Begins(s);
  }
  bool Ends(std::string_view s) const {
    return static_cast<std::size_t>(length) >= s.size() &&
           std::memcmp(chars + length - s.size(), s.data(), s.size()) == 0;
  }
  // Replaces the first OLD_LENGTH characters by S (S is not longer than them).
  void Replace_Front(Int old_length, std::string_view s) {
    std::memcpy(chars, s.data(), s.size());
    Remove(static_cast<Int>(s.size()) + 1, old_length - static_cast<Int>(s.size()));
  }
  // Removes COUNT characters from position AT on.
  void Remove(Int at, Int count) {
    if (count <= 0)
      return;
    std::memmove(chars + at - 1, chars + at - 1 + count,
                 static_cast<std::size_t>(length - (at - 1) - count));
    length -= count;
  }
};

bool Is_Separator(char c) {
  return c == '-' || c == '_';
}

// The system sub-rules, after "system-" became "s-": the target length.
Int System_Target(Name& n) {
  static constexpr std::string_view long_long_units[] = {"exn_lll", "exp_lll", "img_lll", "val_lll",
                                                         "wid_lll"};
  bool nine = n.Ends("128") || (n.length == 10 && n.Has_At(3, "pack"));
  for (std::string_view u : long_long_units)
    nine = nine || n.Has_At(3, u);
  if (!nine)
    return 8;
  if (n.Has_At(3, "compare_array")) {
    std::memcpy(n.chars + 2, "ca", 2);
    n.Remove(5, 11);
  }
  return 9;
}

// The interfaces sub-rules, after "interfaces-" became "i-".
Int Interfaces_Target(const Name& n, Int max_length) {
  if (n.length <= 3)
    return max_length;
  if (n.Has_At(3, "c-") || n.Has_At(3, "c_"))
    return 8;
  std::string_view child(n.chars + 2, static_cast<std::size_t>(n.length - 2));
  if (child == "definitions" || child == "fortran" || child == "packed_decimal" ||
      child.substr(0, 7) == "vxworks" || child.substr(0, 4) == "java")
    return 8;
  return max_length;
}

bool Is_Fixed_Length_Renaming(const Name& n) {
  static constexpr std::string_view names[] = {
      "direct_io",     "interfaces",           "io_exceptions",         "machine_code",
      "sequential_io", "unchecked_conversion", "unchecked_deallocation"};
  for (std::string_view s : names)
    if (n.Is(s))
      return true;
  return false;
}

} // namespace

void Crunch_File_Name(std::span<char> buffer, Nat& len, Int max_length, bool no_predefined_rules) {
  Ada::Assertions::Assert(len >= 0 && static_cast<std::size_t>(len) <= buffer.size(),
                          "krunch.adb:32");
  Name n{buffer.data(), len};
  Int s = 1; // the first position that may be crunched
  Int t = max_length;

  if (!no_predefined_rules) {
    if (len >= 18 && n.Begins("ada-wide_text_io-")) {
      n.Replace_Front(17, "a-wt-");
      s = 3, t = 8;
    } else if (len >= 23 && n.Begins("ada-wide_wide_text_io-")) {
      n.Replace_Front(22, "a-zt-");
      s = 3, t = 8;
    } else if (len >= 27 && n.Begins("ada-long_long_long_integer_")) {
      n.Replace_Front(27, "a-long_long_long_");
      s = 3, t = 8;
    } else if (n.Begins("ada-")) {
      n.Replace_Front(4, "a-");
      s = 3, t = 8;
    } else if (n.Begins("vole-")) {
      n.Replace_Front(5, "v-");
      s = 3, t = 8;
    } else if (n.Begins("system-")) {
      n.Replace_Front(7, "s-");
      if (n.length == 2) {
        len = 2;
        return;
      }
      s = 3, t = System_Target(n);
    } else if (n.Begins("interfaces-")) {
      n.Replace_Front(11, "i-");
      s = 3, t = Interfaces_Target(n, max_length);
    } else if (Is_Fixed_Length_Renaming(n)) {
      t = 8;
    } else if (len >= 2 && n.B(2) == '-' &&
               (n.B(1) == 'a' || n.B(1) == 'i' || n.B(1) == 's' || n.B(1) == 'v') &&
               len <= max_length) {
      // A one-letter parent would read as a predefined prefix: a-b.ads is "a~b.ads".
      n.B(2) = '~';
      return;
    }
    // A name that fits keeps its separators. Without the predefined rules every name is
    // crunched, so even a short one loses them.
    if (n.length <= t) {
      len = n.length;
      return;
    }
  }

  // "wide_wide" as a whole segment becomes "z".
  for (Int j = s; j <= n.length - 8; ++j)
    if (n.Has_At(j, "wide_wide") && (j == s || Is_Separator(n.B(j - 1))) &&
        (j + 8 == n.length || Is_Separator(n.B(j + 9)))) {
      n.B(j) = 'z';
      n.Remove(j + 1, 8);
    }

  // A wide character in the name: no piece may be cut through it. The name is returned as the
  // rules above left it (a name they did not change is returned unchanged).
  for (Int j = 1; j <= n.length; ++j)
    if (n.B(j) == ESC) {
      len = n.length;
      return;
    }

  Int separators = 0;
  for (Int j = s; j <= n.length; ++j)
    if (Is_Separator(n.B(j))) {
      n.B(j) = ' ';
      ++separators;
    }

  // Cut the last character of the longest piece (the first of equally long ones) until the
  // name without its blanks fits.
  while (n.length - separators > t) {
    Int longest_end = 0, longest_length = 0;
    for (Int j = s; j <= n.length + 1;) {
      Int start = j;
      while (j <= n.length && n.B(j) != ' ')
        ++j;
      if (j - start > longest_length) {
        longest_length = j - start;
        longest_end = j - 1;
      }
      ++j;
    }
    if (longest_length == 0)
      break;
    n.Remove(longest_end, 1);
  }

  Int kept = 0;
  for (Int j = 1; j <= n.length; ++j)
    if (n.B(j) != ' ')
      n.B(++kept) = n.B(j);
  len = kept;
}

} // namespace Krunch
