/*
 * Converts one wide character at a time between its code and the byte form chosen by
 * Opt::Wide_Char_Method. Scanning and skipping share a single decoder, Read, which fetches bytes
 * through a callable, so a raw source buffer and a bounds-checked string go through the same
 * branches. Set_Wide works the other way, building the form aside before it stores anything.
 * Scan_Wide and the skipping routines also add to the shared Wide_Char_Byte_Count, while
 * Is_Wide_Char_Start only looks at the leading bytes.
 */
#include "ada/frontend/widechar.h"

#include "ada/frontend/jis.h"
#include "ada/frontend/opt.h"
#include "ada/rtl/exceptions.h"

#include <algorithm>
#include <cstdint>

namespace Widechar {

namespace {

constexpr unsigned char ESC = 0x1B;

int Hex_Value(unsigned char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The number of continuation bytes a UTF-8 leading byte announces; 0 for a byte that stands
// for itself.
int Utf8_Continuations(unsigned char b, Char_Code& bits) {
  struct Form {
    unsigned char Mask, Lead;
    int Count;
  };
  // Each mask covers the marker bits and the zero after them. For 0xE2 the second row matches,
  // giving two continuations and leaving 0xE2 & 0x0F = 2 as the first bits of the code.
  static constexpr Form Forms[] = {
      {0xE0, 0xC0, 1}, {0xF0, 0xE0, 2}, {0xF8, 0xF0, 3}, {0xFC, 0xF8, 4}, {0xFE, 0xFC, 5}};
  for (const Form& f : Forms)
    if ((b & f.Mask) == f.Lead) {
      bits = b & static_cast<unsigned char>(~f.Mask);
      return f.Count;
    }
  bits = b;
  return 0;
}

// What a read found: the code, the position after the form, or the position where it went
// wrong.
struct Read_Result {
  Char_Code Code = 0;
  Int Next = 0;
  bool Error = false;
};

// Reads one form at p through at(position), which yields the byte there.
template <typename At> Read_Result Read(At at, Int p, bool brackets_always) {
  Read_Result r;
  Int q = p;
  auto next = [&] { return static_cast<unsigned char>(at(q++)); };
  auto fail = [&] {
    r.Code = 0;
    r.Error = true;
    // The offending byte has already been fetched, so stepping back one leaves the caller on it.
    r.Next = q - 1;
    return r;
  };
  unsigned char c0 = next();
  Opt::WC_Encoding_Method method = Opt::Wide_Char_Method;
  // The quotation mark is peeked at, not consumed, so a lone '[' still falls through and is read
  // as one plain byte.
  if (c0 == '[' && at(p + 1) == '"' && (brackets_always || method == Opt::Wcem_Brackets)) {
    ++q;
    int digits = 0;
    for (unsigned char c; (c = next()) != '"';) {
      int v = Hex_Value(c);
      if (v < 0 || ++digits > 8)
        return fail();
      r.Code = r.Code << 4 | static_cast<Char_Code>(v);
    }
    // The closing bracket is fetched only once the digit count is accepted; a bad count is
    // therefore reported at the quotation mark.
    if (digits == 0 || digits % 2 != 0 || next() != ']')
      return fail();
  } else if (method == Opt::Wcem_Hex && c0 == ESC) {
    for (int k = 0; k < 4; ++k) {
      int v = Hex_Value(next());
      if (v < 0)
        return fail();
      r.Code = r.Code << 4 | static_cast<Char_Code>(v);
    }
  } else if (c0 >= 0x80 && method == Opt::Wcem_Upper) {
    r.Code = static_cast<Char_Code>(c0) << 8 | next();
  } else if (c0 >= 0x80 && (method == Opt::Wcem_Shift_Jis || method == Opt::Wcem_Euc)) {
    unsigned char c1 = next();
    bool ok = method == Opt::Wcem_Shift_Jis ? Jis::Shift_JIS_To_JIS(c0, c1, r.Code)
                                            : Jis::EUC_To_JIS(c0, c1, r.Code);
    if (!ok)
      return fail();
  } else if (c0 >= 0x80 && method == Opt::Wcem_Utf8) {
    int count = Utf8_Continuations(c0, r.Code);
    for (int k = 0; k < count; ++k) {
      unsigned char c = next();
      if ((c & 0xC0) != 0x80)
        return fail();
      // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
      r.Code = r.Code << 6 | (c & 0x3F);
    }
  } else {
    r.Code = c0;
  }
  r.Next = q;
  return r;
}

// A malformed sequence is skipped up to where it went wrong, and at least by one.
template <typename At> void Skip(At at, Int& p) {
  Read_Result r = Read(at, p, false);
  Int next = r.Error ? std::max(r.Next, p + 1) : r.Next;
  // Malformed sequences are counted here too, whereas Scan_Wide leaves the count alone on an
  // error.
  Wide_Char_Byte_Count += next - p - 1;
  p = next;
}

[[noreturn]] void Not_Representable() {
  Ada::Exceptions::Raise_Exception(Standard::Constraint_Error, "explicit raise");
}

} // namespace

bool Is_Wide_Char_Start(std::string_view s, Int p) {
  auto at = [&](Int k) -> unsigned char {
    return k >= 0 && static_cast<std::size_t>(k) < s.size() ? static_cast<unsigned char>(s[k]) : 0;
  };
  switch (Opt::Wide_Char_Method) {
  case Opt::Wcem_Hex:
    return at(p) == ESC;
  case Opt::Wcem_Brackets:
    // Only the opening is tested, so a true result does not promise that the whole form decodes.
    return static_cast<std::size_t>(p) + 2 < s.size() && at(p) == '[' && at(p + 1) == '"' &&
           Hex_Value(at(p + 2)) >= 0;
  default:
    return at(p) >= 0x80;
  }
}

void Scan_Wide(Source_Buffer_Ptr s, Source_Ptr& p, Char_Code& c, bool& err) {
  Read_Result r = Read([s](Int k) { return s[k]; }, p, true);
  c = r.Code;
  err = r.Error;
  if (!r.Error)
    Wide_Char_Byte_Count += r.Next - p - 1;
  p = r.Next;
}

void Set_Wide(Char_Code c, std::span<char> s, Int& p) {
  // Filled first and copied last, so a raised Constraint_Error leaves both S and P unchanged.
  char form[Length_Wide];
  int n = 0;
  auto put = [&](unsigned v) { form[n++] = static_cast<char>(v); };
  auto hex = [&](int digits) {
    for (int k = digits - 1; k >= 0; --k)
      put(static_cast<unsigned char>("0123456789ABCDEF"[(c >> (4 * k)) & 0xF]));
  };
  if (c > 0x7FFF'FFFF)
    Not_Representable();
  switch (Opt::Wide_Char_Method) {
  case Opt::Wcem_Hex:
    if (c > 0xFFFF)
      Not_Representable();
    if (c < 256) {
      put(c);
    } else {
      put(ESC);
      hex(4);
    }
    break;
  case Opt::Wcem_Upper:
    if (c < 128) {
      put(c);
    } else {
      // The reader takes a pair only when its first byte is 0x80 or more, so codes from 128 to
      // 0x7FFF have no form here.
      if (c < 0x8000 || c > 0xFFFF)
        Not_Representable();
      put(c >> 8);
      put(c & 0xFF);
    }
    break;
  case Opt::Wcem_Shift_Jis:
  case Opt::Wcem_Euc:
    if (c < 128) {
      put(c);
    } else {
      unsigned char b1, b2;
      bool ok = Opt::Wide_Char_Method == Opt::Wcem_Shift_Jis ? Jis::JIS_To_Shift_JIS(c, b1, b2)
                                                             : Jis::JIS_To_EUC(c, b1, b2);
      if (!ok)
        Not_Representable();
      put(b1);
      put(b2);
    }
    break;
  case Opt::Wcem_Utf8:
    if (c < 0x80) {
      put(c);
    } else {
      // For 0x20AC extra is 2: the lead byte is 0xE0 | 2 = E2, followed by 82 and AC.
      int extra = c < 0x800 ? 1 : c <= 0xFFFF ? 2 : c <= 0x10'FFFF ? 3 : c <= 0x3FF'FFFF ? 4 : 5;
      static constexpr unsigned Lead[] = {0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
      put(Lead[extra] | (c >> (6 * extra)));
      for (int k = extra - 1; k >= 0; --k)
        put(0x80 | ((c >> (6 * k)) & 0x3F));
    }
    break;
  default: // Wcem_Brackets
    if (c < 256) {
      put(c);
    } else {
      put('[');
      put('"');
      // Read rejects an odd number of digits, so widths go up in pairs: 0x1F600 is written as
      // 01F600.
      hex(c <= 0xFFFF ? 4 : c <= 0xFF'FFFF ? 6 : 8);
      put('"');
      put(']');
    }
    break;
  }
  // P is the last position used, so -1 means nothing is stored yet. With three bytes to store and
  // a size of 4, P = 0 just fits and P = 1 raises.
  if (p < -1 || static_cast<std::size_t>(p + 1) + static_cast<std::size_t>(n) > s.size())
    Not_Representable();
  for (int k = 0; k < n; ++k)
    s[static_cast<std::size_t>(++p)] = form[k];
}

void Skip_Wide(Source_Buffer_Ptr s, Source_Ptr& p) {
  Skip([s](Int k) { return s[k]; }, p);
}

void Skip_Wide_In_String(std::string_view s, Int& p) {
  // The NUL seen past the end is neither a hexadecimal digit nor a UTF-8 continuation byte, so a
  // truncated form of either kind ends there as malformed.
  Skip([s](Int k) { return k >= 0 && static_cast<std::size_t>(k) < s.size() ? s[k] : '\0'; }, p);
}

} // namespace Widechar
