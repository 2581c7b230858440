// The message store's sub-command of ada-probe (unit Erroutc):
//   ada-probe messages OP...
// Sources: load PATH (registers the file and records its lines; the first one loaded is the
// main source file), main X (Main_Source_File := X, 0 for none).
// Settings: debug C (a debugging flag), length N (the message line length), color,
// full-paths, verbose, full-list, brief (the listing options), no-prefix.
// Messages: post X:N KIND TAG TEXT, with KIND one of error, nonserious, warning, style, info,
// low, medium, high and TAG "-" for none or the one or two characters of the warning tag,
// stores a message at the Nth character of entry X after every message stored at or before
// that place (a small poster of our own); the settings cont, uncond, pragma, warn-as-err and
// run-time apply to the next post only. delete M deletes message M as a purge does.
// Output: brief (locus and text of every message in the chain), listing KIND_TEXT (each
// message line's listing line, flags and messages), summary, dump M, node N, counts.
#include "ada/frontend/debug.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sinput.h"
#include "tests/tools/ada_probe_args.h"

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

// Spans, fixes and the emitters (ada_probe_emitters.cc): false for another operation.
namespace Ada_Probe_Emitters {
bool Operation(const std::vector<std::string>& args, std::size_t& at);
} // namespace Ada_Probe_Emitters

namespace Ada_Probe_Erroutc {

namespace {

using Ada_Probe_Args::Args_Type;
using Ada_Probe_Args::Location;
using Ada_Probe_Args::Operand;
using Ada_Probe_Args::Print;
using Ada_Probe_Args::Usage;
using Erroutc::Error;
using Erroutc::Message_Id;
using Erroutc::No_Message;
using Kind = Erroutc::Error_Msg_Type;
using WAE = Erroutc::Warning_As_Error_Kind;
using Types::Source_Ptr;

// The texts of the posted messages; the store keeps views of them.
std::deque<std::string> Texts;

struct Pending {
  bool Cont = false;
  bool Uncond = false;
  WAE Warn_Err = WAE::None;
};
Pending Next_Post;

Kind Kind_Named(const std::string& name) {
  static const char* const names[] = {"error", "nonserious", "warning", "style",
                                      "info",  "low",        "medium",  "high"};
  for (int k = 0; k < 8; ++k)
    if (name == names[k])
      return static_cast<Kind>(k);
  Usage("unknown message kind " + name);
}

void Post(Source_Ptr at, Kind kind, const std::string& tag, const std::string& text) {
  Texts.push_back(text);
  Erroutc::Message_Record m;
  m.Text = Texts.back();
  m.Sfile = Sinput::Source_File_Index_Of(at);
  m.Sptr = m.Optr = {at, at, at};
  m.Line = Sinput::Physical_Line_Number(at);
  m.Col = Sinput::Column_Number_Of(at);
  m.Kind = kind;
  if (tag != "-")
    m.Warn_Chr = {tag[0], tag.size() > 1 ? tag[1] : ' '};
  m.Msg_Cont = Next_Post.Cont;
  m.Uncond = Next_Post.Uncond;
  m.Warn_Err = Next_Post.Warn_Err;
  m.Switch = Erroutc::Message_Switch(m);
  Next_Post = {};
  Error.Append(m);
  Message_Id id = Error.Last();
  Message_Id prev = No_Message;
  Message_Id next = Erroutc::First_Message;
  while (next != No_Message && (Error[next].Sfile < m.Sfile ||
                                (Error[next].Sfile == m.Sfile && Error[next].Sptr.Ptr <= at))) {
    prev = next;
    next = Error[next].Next;
  }
  Error[id].Next = next;
  if (prev == No_Message)
    Erroutc::First_Message = id;
  else
    Error[prev].Next = id;
  Erroutc::Current_Message = id;
  Erroutc::Increase_Counts(id);
}

void Brief() {
  for (Message_Id e = Erroutc::First_Message; e != No_Message; e = Error[e].Next) {
    if (Error[e].Deleted)
      continue;
    Erroutc::Write_Message_Locus(e);
    Erroutc::Write_Message_Text(e);
    Output::Write_End_Of_Line();
  }
}

// The verbose form: each message line's listing line, its flag line and messages.
void Listing(const std::string& kind_text) {
  for (Message_Id e = Erroutc::First_Message; e != No_Message;) {
    Output::Write_End_Of_Line();
    Erroutc::Write_Source_Line(Error[e].Line, Error[e].Sfile, kind_text);
    e = Erroutc::Write_Line_Messages(e);
  }
}

void Operation(const Args_Type& args, std::size_t& at) {
  const std::string& op = args[at];
  if (op == "load") {
    Ada_Probe_Args::Load_Source(Operand(args, at));
  } else if (op == "main") {
    Sinput::Main_Source_File = std::atoi(Operand(args, at).c_str());
  } else if (op == "debug") {
    Debug::Set_Flag(Operand(args, at)[0]);
  } else if (op == "length") {
    Opt::Message_Line_Length = std::atoi(Operand(args, at).c_str());
  } else if (op == "color") {
    Erroutc::Use_Color = true;
  } else if (op == "full-paths") {
    Opt::Full_Path_In_Messages = true;
  } else if (op == "verbose") {
    Opt::Verbose = true;
  } else if (op == "listing") {
    Listing(Operand(args, at));
  } else if (op == "full-list") {
    Opt::Full_List = true;
  } else if (op == "brief") {
    Brief();
  } else if (op == "no-prefix") {
    Opt::Prefix_Error_Messages = false;
  } else if (op == "cont") {
    Next_Post.Cont = true;
  } else if (op == "uncond") {
    Next_Post.Uncond = true;
  } else if (op == "pragma") {
    Next_Post.Warn_Err = WAE::From_Pragma;
  } else if (op == "warn-as-err") {
    Next_Post.Warn_Err = WAE::From_Warn_As_Err;
  } else if (op == "run-time") {
    Next_Post.Warn_Err = WAE::From_Run_Time_As_Err;
  } else if (op == "post") {
    Source_Ptr p = Location(Operand(args, at));
    Kind kind = Kind_Named(Operand(args, at));
    const std::string& tag = Operand(args, at);
    Post(p, kind, tag, Operand(args, at));
  } else if (op == "delete") {
    Message_Id m = std::atoi(Operand(args, at).c_str());
    Erroutc::Decrease_Counts(m);
    Error[m].Deleted = true;
  } else if (op == "summary") {
    Erroutc::Write_Summary();
  } else if (op == "dump") {
    Erroutc::Dump_Message(std::atoi(Operand(args, at).c_str()));
  } else if (op == "node") {
    Erroutc::Report_Node_Id(std::atoi(Operand(args, at).c_str()));
  } else if (op == "counts") {
    Print("errors " + std::to_string(Erroutc::Total_Error_Count) + " serious " +
          std::to_string(Erroutc::Serious_Error_Count) + " warnings " +
          std::to_string(Erroutc::Warning_Count) + " as errors " +
          std::to_string(Erroutc::Warning_As_Error_Count) + " info " +
          std::to_string(Erroutc::Info_Count) + " checks " + std::to_string(Erroutc::Check_Count));
  } else if (!Ada_Probe_Emitters::Operation(args, at)) {
    Usage("unknown messages operation " + op);
  }
}

} // namespace

// Runs the sub-command when it is the message store's; false otherwise.
bool Command(const Args_Type& args) {
  if (args[0] != "messages")
    return false;
  for (std::size_t at = 1; at < args.size(); ++at)
    Operation(args, at);
  return true;
}

} // namespace Ada_Probe_Erroutc
