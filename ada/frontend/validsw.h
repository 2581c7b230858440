// Unit Validity_Switches: the validity-check options, set from the letters that follow
// -voleV (or a Validity_Checks argument). Eleven options, one letter each: lower case turns
// it on, upper case off; a turns all on, n all off together with validity checking itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace Validity_Switches {

inline bool Validity_Check_Copies = false;         // c
inline bool Validity_Check_Default = true;         // d: the reference manual's checks
inline bool Validity_Check_Components = false;     // e: elementary components
inline bool Validity_Check_Floating_Point = false; // f
inline bool Validity_Check_In_Params = false;      // i
inline bool Validity_Check_In_Out_Params = false;  // m
inline bool Validity_Check_Operands = false;       // o: operators and attributes
inline bool Validity_Check_Parameters = false;     // p
inline bool Validity_Check_Returns = false;        // r
inline bool Validity_Check_Subscripts = false;     // s
inline bool Validity_Check_Tests = false;          // t

struct Set_Result {
  bool OK;
  // Index (from 0) of the first character not processed: the offending one on failure,
  // the length of the options on success.
  std::size_t Position;
};

// Applies the letters left to right; each letter first turns Opt.Validity_Checking on. An
// unknown character stops the scan unless Opt.Ignore_Unknown_Letters is set, when it writes
// "unrecognized switch -voleV" and the character and " ignored" and goes on.
Set_Result Set_Letters(std::string_view options);

// All eleven options off; Opt.Validity_Checking is left alone.
void Reset();

} // namespace Validity_Switches
