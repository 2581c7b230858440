// Spans, fixes and the emitters of the message store, as operations of ada-probe's messages
// sub-command (ada_probe_erroutc.cc posts the messages). Each applies to the message posted
// last:
//   span F P L KIND LABEL  a labeled span (locations X:N; KIND primary, secondary, region or
//                          secondary-region; LABEL "-" for none), after the others
//   diagnostic N           the message's diagnostic identifier (0 for none)
//   edit F L TEXT          an edit of F .. L flagged at F, replaced by TEXT ("-": no
//                          replacement at all), kept for the next fix
//   insert L TEXT          an insertion before L, kept for the next fix
//   fix DESC               a fix of the kept edits (DESC "-" for none), after the others
//   retext PATH            the message's text becomes the bytes of the file PATH
// Settings: terse, run-failed, compilation-switch TEXT, compilation-switch-fill N (a switch
// of N characters), current-main NAME.
// Output: pretty (the pretty layout on standard error), sarif PATH (the diagnostic report
// of the chain), repository PATH (the repository report); PATH "-" is standard output.
#include "ada/frontend/errid.h"
#include "ada/frontend/errout_spans.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/erroutc_pretty_emitter.h"
#include "ada/frontend/erroutc_sarif_emitter.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/rtl/os_lib.h"
#include "tests/tools/ada_probe_args.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace Ada_Probe_Emitters {

namespace {

using Ada_Probe_Args::Args_Type;
using Ada_Probe_Args::Location;
using Ada_Probe_Args::Operand;
using Ada_Probe_Args::Usage;
using Erroutc::Error;
using Erroutc::Message_Id;
using Erroutc::No_Message;
namespace SARIF = Erroutc::SARIF_Emitter;

std::vector<Erroutc::Edit_Record> Kept_Edits;
// The texts read by retext; the store keeps views of them.
std::deque<std::string> Texts;

Message_Id Last_Posted() {
  if (Error.Last() < 1)
    Usage("no message posted yet");
  return Error.Last();
}

void Add_Span(Erroutc::Labeled_Span span) {
  Erroutc::Location.Append(span);
  Erroutc::Labeled_Span_Id id = Erroutc::Location.Last();
  Erroutc::Labeled_Span_Id* link = &Error[Last_Posted()].Locations;
  while (*link != 0)
    link = &Erroutc::Location[*link].Next;
  *link = id;
}

void Add_Fix(const Erroutc::Fix_Record& fix) {
  Erroutc::Fix.Append(fix);
  Erroutc::Fix_Id id = Erroutc::Fix.Last();
  Erroutc::Fix_Id* link = &Error[Last_Posted()].Fixes;
  while (*link != 0)
    link = &Erroutc::Fix[*link].Next;
  *link = id;
}

std::string_view Optional(const std::string& text) {
  return text == "-" ? std::string_view() : std::string_view(text);
}

// Runs F with the output unit writing to PATH ("-" for standard output).
template <typename F> void Writing_To(const std::string& path, F f) {
  if (path == "-") {
    f();
    return;
  }
  System::OS_Lib::File_Descriptor fd = System::OS_Lib::Create_File(path);
  if (fd == System::OS_Lib::Invalid_FD)
    Usage("cannot create " + path);
  Output::Use_Output_File(fd);
  f();
  Output::Use_Standard_Output();
  System::OS_Lib::Close(fd);
}

// The diagnostic report's lists: the identifiers and switches of the messages written as
// results, ascending, without duplicates.
void Fill_Diagnostic_Lists(SARIF::SARIF_Report& report) {
  std::set<Errid::Diagnostic_Id> diagnostics;
  std::set<Errid::Switch_Id> switches;
  for (Message_Id e = Erroutc::First_Message; e != No_Message; e = Error[e].Next) {
    if (Error[e].Deleted || Error[e].Msg_Cont)
      continue;
    diagnostics.insert(Error[e].Diagnostic);
    if (Error[e].Switch != Errid::No_Switch_Id)
      switches.insert(Error[e].Switch);
  }
  for (Errid::Diagnostic_Id d : diagnostics)
    report.Diagnostics.Append(d);
  for (Errid::Switch_Id s : switches)
    report.Switches.Append(s);
}

void Report(SARIF::Report_Kind_Type kind, const std::string& path) {
  SARIF::SARIF_Report report;
  report.Kind = kind;
  if (kind == SARIF::Report_Kind_Type::Diagnostic_Report) {
    Fill_Diagnostic_Lists(report);
  } else {
    for (int d = 1; d <= Errid::Diagnostic_Count; ++d)
      report.Diagnostics.Append(static_cast<Errid::Diagnostic_Id>(d));
    for (int s = 1; s <= Errid::Switch_Count; ++s)
      report.Switches.Append(static_cast<Errid::Switch_Id>(s));
  }
  Writing_To(path, [&] { SARIF::Print_SARIF_Report(report); });
  SARIF::Destroy(report);
}

} // namespace

bool Operation(const Args_Type& args, std::size_t& at) {
  const std::string& op = args[at];
  if (op == "span") {
    Types::Source_Ptr first = Location(Operand(args, at));
    Types::Source_Ptr ptr = Location(Operand(args, at));
    Types::Source_Ptr last = Location(Operand(args, at));
    const std::string& kind = Operand(args, at);
    if (kind != "primary" && kind != "secondary" && kind != "region" && kind != "secondary-region")
      Usage("unknown span kind " + kind);
    const std::string& label = Operand(args, at);
    Add_Span(Errout::Make_Labeled_Span({ptr, first, last}, label == "-" ? "" : label,
                                       kind == "primary" || kind == "region",
                                       kind.find("region") != std::string::npos));
  } else if (op == "diagnostic") {
    Error[Last_Posted()].Diagnostic =
        static_cast<Errid::Diagnostic_Id>(std::atoi(Operand(args, at).c_str()));
  } else if (op == "edit") {
    Types::Source_Ptr first = Location(Operand(args, at));
    Types::Source_Ptr last = Location(Operand(args, at));
    const std::string& text = Operand(args, at);
    if (text == "-")
      Kept_Edits.push_back({{first, first, last}, {}, 0});
    else
      Kept_Edits.push_back(Errout::Make_Edit(text, {first, first, last}));
  } else if (op == "insert") {
    Types::Source_Ptr l = Location(Operand(args, at));
    Kept_Edits.push_back(Errout::Make_Insertion_Edit(Operand(args, at), l));
  } else if (op == "fix") {
    Add_Fix(Errout::Make_Fix(Optional(Operand(args, at)), Kept_Edits));
    Kept_Edits.clear();
  } else if (op == "retext") {
    std::ifstream file(Operand(args, at), std::ios::binary);
    if (!file)
      Usage("cannot read " + args[at]);
    Texts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    Error[Last_Posted()].Text = Texts.back();
  } else if (op == "terse") {
    Opt::Terse_Messages = true;
  } else if (op == "run-failed") {
    SARIF::Run_Failed = true;
  } else if (op == "compilation-switch") {
    Lib::Record_Compilation_Switch(Operand(args, at));
  } else if (op == "compilation-switch-fill") {
    std::size_t n = static_cast<std::size_t>(std::max(1, std::atoi(Operand(args, at).c_str())));
    Lib::Record_Compilation_Switch("-" + std::string(n - 1, 'x'));
  } else if (op == "current-main") {
    Osint::Current_Main = Namet::Lookup_Or_Enter_Name_From_String(Operand(args, at));
  } else if (op == "pretty") {
    Erroutc::Pretty_Emitter::Print_Messages();
  } else if (op == "sarif") {
    Report(SARIF::Report_Kind_Type::Diagnostic_Report, Operand(args, at));
  } else if (op == "repository") {
    Report(SARIF::Report_Kind_Type::Repository_Report, Operand(args, at));
  } else {
    return false;
  }
  return true;
}

} // namespace Ada_Probe_Emitters
