// The parts of the generic scanner that do not depend on its callbacks: the checksum step,
// the directive-word test, wide characters at a location and operator-symbol names.
#include "ada/frontend/scng.h"

#include "libutil/backtrace/decompress.h"

#include <string_view>

namespace Scng {

const uint32_t* Checksum_Table() {
  return backtrace::crc32_byte_table();
}

void Accumulate_Wide_Checksum(Char_Code c) {
  if (c > 0xFFFF) {
    Accumulate_Checksum(static_cast<unsigned char>(c >> 24));
    Accumulate_Checksum(static_cast<unsigned char>((c >> 16) & 0xFF));
  }
  Accumulate_Checksum(static_cast<unsigned char>((c >> 8) & 0xFF));
  Accumulate_Checksum(static_cast<unsigned char>(c & 0xFF));
}

Uintp::Uint Int_Literal_Value() {
  if (Int_Literal_Exponent <= 0 || Int_Literal_Mantissa == Uintp::No_Uint ||
      Uintp::Uint_Eq(Int_Literal_Mantissa, 0))
    return Int_Literal_Mantissa;
  if (Int_Literal_Computed == Uintp::No_Uint)
    Int_Literal_Computed = Uintp::Uint_Mul(
        Int_Literal_Mantissa, Uintp::Uint_Expon(Uintp::Uint_From_Int(Int_Literal_Base),
                                                Uintp::Uint_From_Int(Int_Literal_Exponent)));
  return Int_Literal_Computed;
}

bool Int_Literal_In_Int_Range(Types::Int& value) {
  if (Int_Literal_Mantissa == Uintp::No_Uint)
    return false;
  // A mantissa of at least 1 times a base of at least 2 to the 31st is past Int'Last.
  if (Int_Literal_Exponent >= 31 && !Uintp::Uint_Eq(Int_Literal_Mantissa, 0))
    return false;
  const Uintp::Uint v = Int_Literal_Value();
  if (!Uintp::Uint_In_Int_Range(v))
    return false;
  value = Uintp::Uint_To_Int(v);
  return true;
}

void Initialize_Tables() {
  Namet::Initialize();
  Snames::Initialize();
  Csets::Initialize();
  Stringt::Initialize();
  Uintp::Initialize();
  Urealp::Initialize();
}

bool Directive_Word_Follows(std::string_view word) {
  Source_Ptr p = Scans::Scan_Ptr;
  if (Source_Char(p) != '#')
    return false;
  ++p;
  while (Source_Char(p) == ' ' || Source_Char(p) == '\t')
    ++p;
  for (char w : word) {
    unsigned char c = Source_Char(p);
    if (c >= 'A' && c <= 'Z')
      c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c != static_cast<unsigned char>(w))
      return false;
    ++p;
  }
  return true;
}

namespace {

// The whole current source, for the wide-character unit, and the location of its start.
std::string_view Whole_Text(Source_Ptr& base) {
  const Sinput::Source_Buffer& text = Sinput::Current_Source_Text;
  base = text.Bounds->First;
  return {text.Chars, static_cast<std::size_t>(text.Bounds->Last - base + 1)};
}

} // namespace

bool Wide_Char_Starts_At(Source_Ptr p) {
  Source_Ptr base;
  std::string_view whole = Whole_Text(base);
  return Widechar::Is_Wide_Char_Start(whole, p - base);
}

void Scan_Wide_At(Source_Ptr& p, Char_Code& c, bool& err) {
  const Sinput::Source_Buffer& text = Sinput::Current_Source_Text;
  Source_Ptr offset = p - text.Bounds->First;
  Types::Int count = Widechar::Wide_Char_Byte_Count;
  Widechar::Scan_Wide(text.Chars, offset, c, err);
  p = offset + text.Bounds->First;
  // A two-byte form whose second byte would be the end-of-file mark is malformed: the scan
  // stops before the mark.
  if (p > text.Bounds->Last) {
    Widechar::Wide_Char_Byte_Count = count;
    p = text.Bounds->Last;
    c = 0;
    err = true;
  }
}

Types::Name_Id Operator_Symbol_Name(std::string_view text) {
  struct Entry {
    std::string_view Text;
    Types::Name_Id Name;
  };
  static constexpr Entry operators[] = {
      {"abs", Snames::Name_Op_Abs},    {"and", Snames::Name_Op_And},
      {"mod", Snames::Name_Op_Mod},    {"not", Snames::Name_Op_Not},
      {"or", Snames::Name_Op_Or},      {"rem", Snames::Name_Op_Rem},
      {"xor", Snames::Name_Op_Xor},    {"=", Snames::Name_Op_Eq},
      {"/=", Snames::Name_Op_Ne},      {"<", Snames::Name_Op_Lt},
      {"<=", Snames::Name_Op_Le},      {">", Snames::Name_Op_Gt},
      {">=", Snames::Name_Op_Ge},      {"+", Snames::Name_Op_Add},
      {"-", Snames::Name_Op_Subtract}, {"&", Snames::Name_Op_Concat},
      {"*", Snames::Name_Op_Multiply}, {"/", Snames::Name_Op_Divide},
      {"**", Snames::Name_Op_Expon},
  };
  for (const Entry& e : operators)
    if (e.Text == text)
      return e.Name;
  return Types::No_Name;
}

} // namespace Scng
