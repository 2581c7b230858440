// Unit Binder_Checks: whether the library files of a closure can be bound into one
// partition. Four checks, run in this order after the closure and its source table are
// read: subunit names (a clash ends the run, status 4), library versions, time stamps and
// checksums, and the partition-wide configuration (policies, restrictions, storage order,
// exception mechanism, scalar initialization, elaboration checks, interrupt states and
// dispatching). Every other problem is a counted binder message: an error, or a warning
// with -t where the check allows it.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace Binder_Checks {

void Check_Subunit_Names();
void Check_Library_Versions();
void Check_Time_Stamps();
void Check_Configuration();

// An error, or with -t a warning.
void Report_Consistency_Problem(std::string_view msg);

// "VOLE Lib v16.1" gives (16, 1), "VOLE Lib v16" (16, 0); none for anything else.
std::optional<std::pair<int, int>> Version_Number_Of(std::string_view text);
// 1 to 9 decimal digits: their value; otherwise -1.
int Decimal_Value(std::string_view s);

} // namespace Binder_Checks
