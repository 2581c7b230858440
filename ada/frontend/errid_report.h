// Unit Errid, its repository report: the whole diagnostic and switch repositories as one SARIF
// log, written only when the two name each other consistently. The command dispatcher's
// --diagnostics switch points the output at "vole_diagnostics.sarif" and calls it. Lives in
// target ada_errout, beside the SARIF emitter it writes through.
#pragma once

#include "ada/frontend/errid.h"

namespace Errid {

// Checks the tables (Check_Consistency; Diagnostic_Inconsistency leaves the output untouched),
// then writes the report to the current output. Tests give altered copies of the tables.
void Check_Repository_Consistency(
    std::span<const Diagnostic_Entry_Type, Diagnostic_Rows> diagnostics = Diagnostic_Repository,
    std::span<const Switch_Entry_Type, Switch_Rows> switches = Switch_Repository);

} // namespace Errid
