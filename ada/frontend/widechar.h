// Unit Widechar: one wide character in the current encoding method (Opt::Wide_Char_Method):
// reading it from a source buffer, writing it into a string and skipping it. Hexadecimal
// digits are written in upper case and read in either case; the bracket form ["hhhh"] is read
// under every method. The UTF-8 forms reach six bytes (codes up to 16#7FFF_FFFF#) and are
// read as found: a sequence is malformed only where a continuation byte is missing.
//
// A source buffer is read at S[P], S[P + 1] ...; it ends with a byte that no form continues
// with (the end-of-file mark), so reading stops there. String positions count from 0 and a
// read beyond the end of the string sees a NUL.
#pragma once

#include "ada/frontend/types.h"

#include <span>
#include <string_view>

namespace Widechar {

using Types::Char_Code;
using Types::Int;
using Types::Source_Buffer_Ptr;
using Types::Source_Ptr;

// The extra bytes wide characters took beyond one each, since its user last reset it.
inline Int Wide_Char_Byte_Count = 0;

// The longest encoded form: the bracket form with eight digits.
inline constexpr Int Length_Wide = 12;

bool Is_Wide_Char_Start(std::string_view s, Int p);

// Decodes the character at P: P becomes the position after it, Err is false. A malformed
// sequence gives C = 0, Err = true and P at the character where it went wrong.
void Scan_Wide(Source_Buffer_Ptr s, Source_Ptr& p, Char_Code& c, bool& err);

// Stores the form of C at S[P + 1] ... and leaves P at its last character. Constraint_Error
// for a code the method cannot hold, or when S has no room for the form.
void Set_Wide(Char_Code c, std::span<char> s, Int& p);

// Moves P past one character; the bracket form is known here only under Wcem_Brackets. A
// malformed sequence is skipped up to the character where it went wrong.
void Skip_Wide(Source_Buffer_Ptr s, Source_Ptr& p);
void Skip_Wide_In_String(std::string_view s, Int& p);

} // namespace Widechar
