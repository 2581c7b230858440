// Unit SFN_Scan: the scanner of the configuration pragmas file "vole.adc" as the build
// driver reads it. It understands exactly the Source_File_Name pragmas (and
// Source_File_Name_Project, read the same way), skips every other pragma, and reports each
// Source_File_Name pragma through one of two callbacks as soon as its closing ';' is read.
// The first syntax error raises SFN_SCAN.SYNTAX_ERROR_IN_VOLE_ADC with the message
// "vole.adc:LINE:COLUMN: TEXT". The scanner keeps its position in process-wide variables
// and is not re-entrant.
#pragma once

#include "ada/frontend/types.h"
#include "ada/rtl/exceptions.h"

#include <string_view>

namespace SFN_Scan {

using Types::Nat;

inline constexpr Ada::Exceptions::Exception_Data Syntax_Error_In_Vole_Adc_Data{
    nullptr, "SFN_SCAN.SYNTAX_ERROR_IN_VOLE_ADC"};
inline constexpr Ada::Exceptions::Exception_Id Syntax_Error_In_Vole_Adc =
    &Syntax_Error_In_Vole_Adc_Data;

// Unit start-up: registers the exception.
void Initialize();

// An explicit name: kind 's' (Spec_File_Name) or 'b' (Body_File_Name), the unit name and
// the file name as written, the index 0 .. 999 (0 when none).
using Explicit_Callback = void (*)(char kind, std::string_view unit, std::string_view file,
                                   Nat index);
// A pattern: the pattern, kind 's', 'b' or 'u' (Subunit_File_Name), the dot replacement
// ("." when none) and the casing letter 'l', 'u' or 'm' ('l' when none).
using Pattern_Callback = void (*)(std::string_view pattern, char kind,
                                  std::string_view dot_replacement, char casing);

// Position (from 1) where the scan stood when an exception last left it.
inline Nat Error_Position = 0;

// Scans TEXT whole. A last character 26 (Ctrl-Z) ends the text; anywhere else it is an
// ordinary character. Nothing beyond TEXT is read.
void Scan_Pragmas(std::string_view text, Explicit_Callback explicit_found,
                  Pattern_Callback pattern_found);

} // namespace SFN_Scan
