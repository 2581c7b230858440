// Unit Fname.SF: the build driver's reading of the configuration pragmas file "vole.adc":
// each Source_File_Name pragma found by SFN_Scan becomes an explicit name or a naming
// pattern of Fname.UF, in the order of the file. An absent or unreadable file is no error;
// a syntax error passes to the caller as SFN_SCAN.SYNTAX_ERROR_IN_VOLE_ADC, the pragmas
// before it staying recorded.
#pragma once

#include "ada/frontend/types.h"

#include <string_view>

namespace Fname::SF {

// Reads "vole.adc", looked up like a source file.
void Read_Pragmas_File();
// The same for a configuration file of another name (its messages still say "vole.adc").
void Read_Pragmas_File(Types::Name_Id file_name);

// The scanner's two callbacks.
void Explicit_Pragma_Found(char kind, std::string_view unit, std::string_view file,
                           Types::Nat index);
void Pattern_Pragma_Found(std::string_view pattern, char kind, std::string_view dot_replacement,
                          char casing);

} // namespace Fname::SF
