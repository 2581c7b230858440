// Unit Errid, its repository report: both passes of the consistency check finish before the
// SARIF emitter writes anything, so a report is either whole or not begun.
#include "ada/frontend/errid_report.h"

#include "ada/frontend/erroutc_sarif_emitter.h"

namespace Errid {

void Check_Repository_Consistency(
    std::span<const Diagnostic_Entry_Type, Diagnostic_Rows> diagnostics,
    std::span<const Switch_Entry_Type, Switch_Rows> switches) {
  namespace SARIF = Erroutc::SARIF_Emitter;
  Check_Consistency(diagnostics, switches);
  SARIF::SARIF_Report report;
  for (int d = 1; d < Diagnostic_Rows; ++d)
    report.Diagnostics.Append(static_cast<Diagnostic_Id>(d));
  for (int s = 1; s < Switch_Rows; ++s)
    report.Switches.Append(static_cast<Switch_Id>(s));
  report.Kind = SARIF::Report_Kind_Type::Repository_Report;
  SARIF::Print_SARIF_Report(report);
  SARIF::Destroy(report);
}

} // namespace Errid
