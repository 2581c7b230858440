// Unit Erroutc.SARIF_Emitter: one SARIF 2.1.0 log, streamed through Output as it is written
// (no document tree is built). A diagnostic report carries the messages of one compilation as
// results, with their locations, related locations and fixes, and a rule for every diagnostic
// identifier and controlling switch they use; a repository report carries the whole
// diagnostic and switch repositories as rules. The caller points Output at the destination
// before the call and restores it afterwards.
//
// SARIF knows four levels; a style, information or check message gets the nearest one
// ("warning", "note", "error") and keeps its own word in the result's properties.
#pragma once

#include "ada/frontend/errid.h"
#include "ada/rtl/lists.h"

#include <cstdint>
#include <string_view>

namespace Erroutc::SARIF_Emitter {

inline constexpr char Diagnostic_Id_Lists_Name[] = "ERROUTC.SARIF_EMITTER.DIAGNOSTIC_ID_LISTS";
inline constexpr char Switch_Id_Lists_Name[] = "ERROUTC.SARIF_EMITTER.SWITCH_ID_LISTS";
using Diagnostic_Id_Lists =
    Vole::Lists::Doubly_Linked_List<Diagnostic_Id_Lists_Name, Errid::Diagnostic_Id>;
using Switch_Id_Lists = Vole::Lists::Doubly_Linked_List<Switch_Id_Lists_Name, Errid::Switch_Id>;

enum class Report_Kind_Type : uint8_t { Diagnostic_Report, Repository_Report };
std::string_view Image(Report_Kind_Type kind); // "DIAGNOSTIC_REPORT", "REPOSITORY_REPORT"

// Both lists in ascending order without duplicates; Switches never holds No_Switch_Id.
struct SARIF_Report {
  Diagnostic_Id_Lists Diagnostics;
  Switch_Id_Lists Switches;
  Report_Kind_Type Kind = Report_Kind_Type::Diagnostic_Report;
};
// Destroys both lists.
void Destroy(SARIF_Report& report);

// Unit start-up: records the working directory, the base of every file name of a report. A
// directory that cannot be read (it was removed) fails only the report that needs it.
void Start();

// The whole document, ending with a line end. A diagnostic report reads the message store,
// which must be complete, and RUN_FAILED (the caller's view of the compilation) gives its
// "executionSuccessful".
void Print_SARIF_Report(SARIF_Report& report);
inline bool Run_Failed = false;

// The inside of a JSON string for TEXT, as the log writes its texts: the quotation mark, the
// backslash and control characters escaped, a byte that begins no UTF-8 sequence as \u00XX.
// Errout's JSON form of messages writes its texts so too.
void Write_JSON_Text(std::string_view text);

} // namespace Erroutc::SARIF_Emitter
