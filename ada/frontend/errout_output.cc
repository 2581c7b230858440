// Unit Errout, the end of a compilation's messages: Finalize completes the chain (back links,
// duplicates, pattern suppression, the checks of pragma Warnings); Output_Messages writes the
// messages in the forms the options select (JSON, SARIF on standard error or in a file, the
// pretty layout, brief lines, the full listing, the verbose listing), the summary and the
// message-limit lines, and settles the counts of warnings treated as errors.
#include "ada/frontend/errout.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/erroutc_pretty_emitter.h"
#include "ada/frontend/erroutc_sarif_emitter.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/tree/einfo_utils.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/version_info.h"
#include "ada/frontend/warnsw.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/os_lib.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace Errout {

namespace {

using namespace Erroutc;
using Kind = Error_Msg_Type;
namespace SARIF = Erroutc::SARIF_Emitter;

// The banner's second line in a listing file.
constexpr std::string_view Copyright_Line = "Copyright (C) 1992-2026, The KOB Developers.";

// Marks M deleted and uncounted, once.
void Delete_Counted(Message_Id m) {
  // Groups can overlap, so a message may reach this point more than once; without this test
  // Decrease_Counts would take it off the counts twice.
  if (Error[m].Deleted)
    return;
  Error[m].Deleted = true;
  Decrease_Counts(m);
}

// A warning whose text or tag a pragma Warnings Off pattern names goes with its whole group.
void Delete_Suppressed_Group(Message_Id m) {
  Delete_Counted(m);
  // M may be a continuation, so the walk first goes back to the main message, then forward over
  // the rest. With a chain A, B, C, where B and C continue A, and M = B, this loop deletes A and
  // the next one deletes C. The back links must be set, which Finalize does before its pattern
  // pass.
  for (Message_Id e = m; Error[e].Msg_Cont && Error[e].Prev != No_Message;) {
    e = Error[e].Prev;
    Delete_Counted(e);
  }
  for (Message_Id e = Error[m].Next; e != No_Message && Error[e].Msg_Cont; e = Error[e].Next)
    Delete_Counted(e);
}

bool Suppressed_By_Pattern(Message_Id m) {
  const Message_Record& e = Error[m];
  const std::string tag = Warning_Tag(m);
  return Specific_Suppression_Reason(e.Sptr.Ptr, e.Text, tag) != Stringt::No_String_Id ||
         Specific_Suppression_Reason(e.Optr.Ptr, e.Text, tag) != Stringt::No_String_Id;
}

// Writes the escaped name without quotes; the caller must put the opening and closing quote around
// it.
void Write_JSON_Name(Types::Name_Id name) {
  SARIF::Write_JSON_Text(Namet::Name_As_String(name));
}

// The name goes out unescaped, so it has to be plain text with no quote or backslash in it.
void Write_JSON_Member(std::string_view name) {
  Output::Write_Character('"');
  Output::Write_String(name);
  Output::Write_String("\":");
}

void Write_JSON_String(std::string_view text) {
  Output::Write_Character('"');
  SARIF::Write_JSON_Text(text);
  Output::Write_Character('"');
}

void Write_Limit_Line(std::string_view line) {
  Output::Use_Standard_Error();
  Output::Write_Text_Line(line);
  Output::Use_Standard_Output();
}

// Has to run before Output_Messages moves the warnings treated as errors from one count to the
// other. With a limit of 5 and five such warnings, Warning_Count is still 5 here and the two
// warning lines appear.
void Write_Limit_Lines() {
  if (Opt::Error_Limit == 0)
    return;
  if (Warning_Count >= Opt::Error_Limit) {
    Write_Limit_Line("maximum number of warnings output");
    Write_Limit_Line("any further warnings suppressed");
  }
  if (Total_Error_Count >= Opt::Error_Limit)
    Write_Limit_Line("fatal error: maximum number of errors detected");
}

// The report is filled with the identifiers in use first, printed, then released. Output goes
// wherever the caller has directed it, so the same routine serves standard error and the file.
void Write_Diagnostic_Report() {
  SARIF::SARIF_Report report;
  Collect_Report_Identifiers(report);
  SARIF::Run_Failed = Run_Failed;
  SARIF::Print_SARIF_Report(report);
  SARIF::Destroy(report);
}

// The SARIF file beside the main source: an old one is removed, the new one created
// exclusively, so that a planted file or link is never written through.
void Write_SARIF_File() {
  const std::string name = Osint::First_Main_File_Name() + ".vole.sarif";
  ::unlink(name.c_str());
  // The result of the removal above is not looked at: an absent old file is the normal case, and
  // if the name still exists O_EXCL makes this call fail. A failure costs only the report: one
  // line on standard error says so and the compilation goes on.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    Output::Use_Standard_Error();
    Output::Write_Text_Line("cannot create " + name);
    Output::Use_Standard_Output();
    return;
  }
  Output::Use_Output_File(fd);
  Write_Diagnostic_Report();
  // Output must leave the descriptor before it is closed, or later text would be directed at a
  // closed file.
  Output::Use_Standard_Output();
  ::close(fd);
}

void Write_JSON_Messages() {
  Output::Use_Standard_Error();
  Output::Write_Character('[');
  bool first = true;
  for (Message_Id e = First_Message; e != No_Message; e = Error[e].Next) {
    // Continuations are passed over because Write_JSON_Message nests them as children of their
    // main message. Until something has been written, though, a continuation is taken as a message
    // of its own, and FIRST also decides where commas go.
    if (Error[e].Deleted || (!first && Error[e].Msg_Cont))
      continue;
    if (!first)
      Output::Write_Character(',');
    Write_JSON_Message(e);
    first = false;
  }
  Output::Write_Character(']');
  Output::Use_Standard_Output();
}

// E's line after an empty line, with its messages; a deleted E is passed over. The message
// after those written.
Message_Id List_Message_Line(Message_Id e) {
  if (Error[e].Deleted)
    return Error[e].Next;
  Output::Write_End_Of_Line();
  List_Source_Line(Error[e].Line, Error[e].Sfile, true);
  return Write_Line_Messages(e);
}

// A missing entity or compilation unit node does not exclude a unit: each test that needs one is
// passed over when it is Empty, so a source without a tree can still be listed.
bool Listed_Unit(Lib::Unit_Number u) {
  const Node_Id entity = Lib::Cunit_Entity_Of(u);
  const Node_Id cunit = Lib::Cunit_Of(u);
  if (entity != Types::Empty && !Lib::Within_Extended_Main_Source_Node(entity))
    return false;
  if (u != Lib::Main_Unit && Debug::Debug_Flag_Dot_M)
    return false;
  if (entity != Types::Empty && !Sinfo::Nodes::Comes_From_Source(entity) &&
      Einfo::Utils::Is_Subprogram(entity))
    return false;
  return cunit == Types::Empty || Sinfo::Nodes::Comes_From_Source(cunit);
}

void Full_Listing() {
  Listing_On = true;
  Next_List_Pragma = 1;
  // E is one cursor over the chain that is never set back. It moves past deleted messages and past
  // the messages written for a line, which works because Link keeps the chain ordered by source
  // file and then by position.
  Message_Id e = First_Message;
  const bool to_file = Opt::Listing_File_Name.has_value();
  if (!to_file) {
    if (!Debug::Debug_Flag_7)
      Output::Write_End_Of_Line();
  } else {
    // From here until Clear_Output_Hook the listing goes through the hook, so the file must exist
    // before the hook is set and the hook must be cleared again on the way out.
    Opt::Create_Listing_File_Hook(*Opt::Listing_File_Name);
    Output::Set_Output_Hook(Opt::Write_Listing_Line_Hook);
    if (!Debug::Debug_Flag_7) {
      Output::Write_String("VOLE ");
      Output::Write_String(Version_Info::Version_String());
      Output::Write_End_Of_Line();
      Output::Write_Text_Line(Copyright_Line);
    }
  }
  for (Lib::Unit_Number u = Lib::Main_Unit; u <= Lib::Last_Unit(); ++u) {
    if (!Listed_Unit(u))
      continue;
    Output::Write_End_Of_Line();
    const Source_File_Index f = Lib::Source_Index_Of(u);
    if (f <= Sinput::No_Source_File)
      continue;
    Write_Listing_Header(f);
    Output::Write_End_Of_Line();
    if (!Debug::Debug_Flag_Dot_M)
      Listed_Source_File = f;
    const Int last = Sinput::Last_Source_Line(f);
    for (Int n = 1; n <= last; ++n) {
      // A deleted message left under the cursor would never be written, and it would keep the
      // later messages from matching their lines.
      while (e != No_Message && Error[e].Deleted)
        e = Error[e].Next;
      const bool err = e != No_Message && Error[e].Line == n && Error[e].Sfile == f;
      List_Source_Line(n, f, err);
      if (err) {
        e = Write_Line_Messages(e);
        if (!Debug::Debug_Flag_2)
          Output::Write_End_Of_Line();
      }
    }
  }
  auto outside = [](Message_Id m) {
    const Source_Ptr p = Error[m].Sptr.Ptr;
    return Debug::Debug_Flag_Dot_M ? Lib::Unit_Of_Location(p, false, false) != Lib::Main_Unit
                                   : !Lib::Within_Extended_Main_Source(p);
  };
  // What remains at the cursor was not met while listing the units, such as a message in a source
  // outside the extended main source. The loop ends at the first message that is not outside.
  while (e != No_Message && outside(e))
    e = List_Message_Line(e);
  if (to_file) {
    // These are written while the hook is still set; Output_Messages writes the summary and the
    // limit lines once more after the hook has been cleared.
    Write_Summary();
    Write_Limit_Lines();
    Opt::Close_Listing_File_Hook();
    Output::Clear_Output_Hook();
  }
}

void Verbose_Listing() {
  Output::Write_End_Of_Line();
  if (Sinput::Main_Source_File > Sinput::No_Source_File)
    Write_Listing_Header(Sinput::Main_Source_File);
  for (Message_Id e = First_Message; e != No_Message;)
    e = List_Message_Line(e);
}

// Inserts V before the first element not smaller, unless that one is V; at the end when
// every element is smaller. The walk runs to the end so that the list is not left iterated.
template <typename List, typename Value> void Insert_Ascending(List& list, Value v) {
  // With 2 and 5 in the list, 3 goes before 5, a second 5 changes nothing and 7 is appended. AT
  // has a meaning only when FOUND is true.
  bool found = false;
  Value at{};
  for (auto it = list.Iterate(); it.Has_Next();) {
    const Value e = it.Next();
    if (!found && e >= v) {
      found = true;
      at = e;
    }
  }
  if (!found)
    list.Append(v);
  else if (at != v)
    list.Insert_Before(at, v);
}

} // namespace

void Finalize(bool last_call) {
  Message_Id prev = No_Message;
  // Posting sets only the forward links, so the back links are built anew on each call, before the
  // pattern pass that walks backwards over them.
  for (Message_Id e = First_Message; e != No_Message; e = Error[e].Next) {
    Error[e].Prev = prev;
    prev = e;
  }
  // Messages at one position are neighbours in the sorted chain, so the inner walk can stop at the
  // first other position. With positions 10, 10 and 12, the first message is compared with the
  // second only.
  for (Message_Id m = First_Message; m != No_Message; m = Error[m].Next)
    for (Message_Id f = Error[m].Next; f != No_Message && Error[f].Sptr.Ptr == Error[m].Sptr.Ptr;
         f = Error[f].Next)
      Remove_Duplicate(m, f);
  for (Message_Id m = First_Message; m != No_Message; m = Error[m].Next)
    if (Error[m].Kind == Kind::Warning && !Error[m].Deleted && Suppressed_By_Pattern(m))
      Delete_Suppressed_Group(m);
  // Output_Messages and Errors_Detected raise Program_Error until this is set.
  Messages_Finalized = true;

  if (!last_call || !Warnsw::Warn_On_Warnings_Off)
    return;
  // The messages posted in this loop enter the chain after the passes above, so they have no back
  // links and no pattern has been applied to them.
  for (Int r = 1; r <= Specific_Warnings.Last(); ++r) {
    const Specific_Suppression& w = Specific_Warnings[r];
    if (w.Config_Pragma)
      continue;
    const Source_Span at = {w.Start, w.Start, w.Start};
    if (w.Open) {
      Error_Msg("?.w?pragma Warnings Off with no matching Warnings On", at, Types::Empty, {});
    } else if (!w.Used && !(w.Pattern.size() >= 4 && w.Pattern.substr(1, 2) == "-W")) {
      Error_Msg("?.w?no warning suppressed by this pragma", at, Types::Empty, {});
    }
  }
}

void Output_Messages(bool run_failed) {
  if (!Messages_Finalized)
    Standard::Raise_Program_Error("errout", 2928);
  Run_Failed = run_failed;
  const Source_File_Index main = Sinput::Main_Source_File;
  Listed_Source_File = Sinput::No_Source_File;
  if (main > Sinput::No_Source_File && Sinput::Source_Reference_Count(main) == 0)
    Listed_Source_File = main;

  if (Opt::Messages_As_JSON) {
    // JSON takes precedence over the brief forms, and among those the first option that holds
    // wins: SARIF on standard error, SARIF in a file, the pretty layout, then plain lines. With
    // Verbose or Full_List but without Brief_Messages this whole step is passed over, the SARIF
    // options included.
    Write_JSON_Messages();
  } else if (!Debug::Debug_Flag_KK && (Opt::Brief_Messages || (!Opt::Verbose && !Opt::Full_List))) {
    if (Opt::SARIF_To_Standard_Error) {
      Output::Use_Standard_Error();
      Write_Diagnostic_Report();
      Output::Use_Standard_Output();
    } else if (Opt::SARIF_To_File) {
      Write_SARIF_File();
    } else if (Debug::Debug_Flag_FF) {
      Erroutc::Pretty_Emitter::Print_Messages();
    } else {
      Output::Use_Standard_Error();
      for (Message_Id e = First_Message; e != No_Message; e = Error[e].Next) {
        if (Error[e].Deleted)
          continue;
        Write_Message_Locus(e);
        Write_Message_Text(e);
        Output::Write_End_Of_Line();
      }
      Output::Use_Standard_Output();
    }
  }

  if (Opt::Full_List)
    Full_Listing();
  // When both listings are asked for, the verbose one is written only if the full listing goes to
  // a file; otherwise the same messages would appear twice on one output.
  if (Opt::Verbose && (!Opt::Full_List || Opt::Listing_File_Name.has_value()))
    Verbose_Listing();
  if (Opt::Verbose || Opt::Full_List)
    Write_Summary();
  // The JSON array goes to standard error as well, and these lines after it would spoil it for a
  // reader that parses the stream.
  if (!Opt::Messages_As_JSON)
    Write_Limit_Lines();

  // This comes last because the summary and the limit lines use the unsettled counts. Three
  // warnings, two of them treated as errors, become one warning and two more errors.
  // Warning_As_Error_Count is not reset, so a second call with these numbers would find 2 against
  // 1 and fail the assertion.
  if (Opt::Warning_Handling == Opt::Treat_As_Error) {
    Ada::Assertions::Assert(Warning_As_Error_Count <= Warning_Count, "errout:3217");
    Warning_Count -= Warning_As_Error_Count;
    Total_Error_Count += Warning_As_Error_Count;
  }
}

// Insert_Ascending keeps both lists sorted and free of repeats however often a diagnostic or
// switch occurs. Continuations add nothing, so an identifier carried only by a continuation is not
// in the report.
void Collect_Report_Identifiers(SARIF::SARIF_Report& report) {
  for (Message_Id e = First_Message; e != No_Message; e = Error[e].Next) {
    const Message_Record& m = Error[e];
    if (m.Deleted || m.Msg_Cont)
      continue;
    Insert_Ascending(report.Diagnostics, m.Diagnostic);
    if (m.Switch != Errid::No_Switch_Id)
      Insert_Ascending(report.Switches, m.Switch);
  }
}

// Writes one object such as {"file":"p.adb","line":2, "column":4}. The blanks are uneven but part
// of the output: the tests compare this text exactly.
void Write_JSON_Location(Source_Ptr loc) {
  Output::Write_Character('{');
  Write_JSON_Member("file");
  Output::Write_Character('"');
  const Types::Name_Id name = Sinput::Full_Reference_Name_Of(Sinput::Source_File_Index_Of(loc));
  if (Opt::Full_Path_In_Messages)
    SARIF::Write_JSON_Text(
        System::OS_Lib::Normalize_Pathname(Namet::Name_As_String(name), {}, false));
  else
    Write_JSON_Name(name);
  Output::Write_String("\",");
  Write_JSON_Member("line");
  Output::Write_Integer(Sinput::Physical_Line_Number(loc));
  Output::Write_String(", ");
  Write_JSON_Member("column");
  Output::Write_Integer(Sinput::Column_Number_Of(loc));
  Output::Write_Character('}');
}

// Calls itself for the continuations, one level deep, since a continuation writes no children of
// its own.
void Write_JSON_Message(Message_Id id) {
  const Message_Record& m = Error[id];
  Output::Write_Character('{');
  Write_JSON_Member("kind");
  // "error" is the default and so also covers style messages, non-serious errors and warnings
  // treated as errors.
  std::string_view kind = "error";
  if (m.Kind == Kind::Warning && m.Warn_Err == Warning_As_Error_Kind::None)
    kind = "warning";
  else if (m.Kind == Kind::Info || m.Kind == Kind::Low_Check || m.Kind == Kind::Medium_Check ||
           m.Kind == Kind::High_Check)
    kind = "note";
  Write_JSON_String(kind);
  Output::Write_Character(',');
  Write_JSON_Member("locations");
  Output::Write_String("[{");
  Write_JSON_Member("caret");
  Write_JSON_Location(m.Sptr.Ptr);
  // Start and finish are written only where they differ from the caret, so a message posted at a
  // single location has just the caret.
  if (m.Sptr.First != m.Sptr.Ptr) {
    Output::Write_Character(',');
    Write_JSON_Member("start");
    Write_JSON_Location(m.Sptr.First);
  }
  if (m.Sptr.Last != m.Sptr.Ptr) {
    Output::Write_Character(',');
    Write_JSON_Member("finish");
    Write_JSON_Location(m.Sptr.Last);
  }
  Output::Write_Character('}');
  // The second location appears for a message inside an instance: the first is then the
  // instantiation and this one the place in the instance.
  if (m.Optr.Ptr != m.Sptr.Ptr) {
    Output::Write_String(",{");
    Write_JSON_Member("caret");
    Write_JSON_Location(m.Optr.Ptr);
    Output::Write_Character('}');
  }
  Output::Write_Character(']');
  const std::string option = Warning_Switch_Text(m);
  if (!option.empty()) {
    Output::Write_Character(',');
    Write_JSON_Member("option");
    Write_JSON_String(option);
  }
  Output::Write_Character(',');
  Write_JSON_Member("message");
  Output::Write_Character('"');
  // The stored text lacks this prefix because the kind carries it, so it is put back here.
  if (m.Kind == Kind::Style)
    Output::Write_String("(style) ");
  SARIF::Write_JSON_Text(m.Text);
  Output::Write_Character('"');
  // Children are found by their place in the table, not through Next: a message's continuations
  // are appended directly after it. The bound is tested before the element is read.
  if (!m.Msg_Cont && id + 1 <= Error.Last() && Error[id + 1].Msg_Cont) {
    Output::Write_Character(',');
    Write_JSON_Member("children");
    Output::Write_String(" [");
    for (Message_Id c = id + 1; c <= Error.Last() && Error[c].Msg_Cont; ++c) {
      if (c != id + 1)
        Output::Write_String(", ");
      Write_JSON_Message(c);
    }
    Output::Write_Character(']');
  }
  Output::Write_Character('}');
}

} // namespace Errout
