// The target-parameter sub-command of ada-probe (unit Targparm):
//   ada-probe targparm DIR [OPTION...]
// reads "system.ads" from the source directory DIR as the build driver does and prints what it
// found: the Boolean parameters, the run time's name and executable extension, the private
// address flag, the options and policies it set and the restrictions with their values.
// Options: again (a second call, which must not read the file again), ops (optional
// operations that print what they receive; Record_No_Aspect and the others refuse the name
// "bad"). When the reader ends the run, what it had read is printed before the exception
// goes on.
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/restrict.h"
#include "ada/frontend/targparm.h"
#include "ada/rtl/exceptions.h"
#include "tests/tools/ada_probe_args.h"

#include <string>
#include <vector>

namespace Ada_Probe_Targparm {

namespace {

using Ada_Probe_Args::Args_Type;
using Ada_Probe_Args::Image;
using Ada_Probe_Args::Print;
using Ada_Probe_Args::Usage;
using Types::Name_Id;
using Types::Node_Id;

// Stand-in nodes of the optional operations: each a number naming its text.
std::vector<std::string> Node_Texts;

Node_Id Make_Identifier(std::string_view name) {
  Node_Texts.emplace_back(name);
  return static_cast<Node_Id>(Node_Texts.size());
}
Node_Id Make_Selected_Component(Node_Id prefix, Node_Id selector) {
  return Make_Identifier(Node_Texts[prefix - 1] + "." + Node_Texts[selector - 1]);
}
void Record_No_Dependence(Node_Id unit) {
  Print("no-dependence " + Node_Texts[unit - 1]);
}
bool Record(const char* what, Name_Id name) {
  Print(std::string(what) + " " + Image(name));
  return Image(name) != "bad";
}
bool Record_No_Aspect(Name_Id name) {
  return Record("no-aspect", name);
}
bool Record_No_Attribute(Name_Id name) {
  return Record("no-attribute", name);
}
bool Record_No_Pragma(Name_Id name) {
  return Record("no-pragma", name);
}

std::string Policy(char policy, Types::Source_Ptr loc) {
  return policy == ' ' ? "-" : std::string(1, policy) + "@" + std::to_string(loc);
}

void Report() {
  std::string line = "parameters";
  for (const Targparm::Boolean_Parameter& p : Targparm::Boolean_Parameters)
    line += " " + std::string(p.Name) + "=" + (*p.Value ? "T" : "F");
  Print(line);
  Print("run-time " + Image(Targparm::Target_Run_Time_Name) + " extension " +
        Image(Targparm::Target_Executable_Extension) + " private-address " +
        (Targparm::Private_Address_Type ? "1" : "0"));
  Print(std::string("options detect-blocking ") + (Opt::Detect_Blocking ? "1" : "0") +
        " discard-names " + (Opt::Discard_Names ? "1" : "0") + " no-exception-locations " +
        (Opt::Exception_Locations_Suppressed ? "1" : "0") + " normalize-scalars " +
        (Opt::Normalize_Scalars ? "1" : "0") + (Opt::Init_Or_Norm_Scalars ? "1" : "0"));
  Print("policies dispatching " +
        Policy(Opt::Task_Dispatching_Policy, Opt::Task_Dispatching_Policy_Sloc) + " locking " +
        Policy(Opt::Locking_Policy, Opt::Locking_Policy_Sloc) + " queuing " +
        Policy(Opt::Queuing_Policy, Opt::Queuing_Policy_Sloc) + " elaboration " +
        Policy(Opt::Partition_Elaboration_Policy, Opt::Partition_Elaboration_Policy_Sloc));
  line = "restrictions";
  for (int r = 0; r < Restrict::Not_A_Restriction_Id; ++r) {
    if (!Targparm::Target_Restrictions.Set[r])
      continue;
    line +=
        " " + std::string(Restrict::Restriction_Image(static_cast<Restrict::Restriction_Kind>(r)));
    if (Restrict::Is_Parameter_Restriction(r))
      line += "=" + std::to_string(Targparm::Target_Restrictions.Value[r]);
  }
  Print(line);
}

} // namespace

bool Command(const Args_Type& args) {
  if (args[0] != "targparm")
    return false;
  if (args.size() < 2)
    Usage("targparm DIR [again] [ops]");
  Namet::Initialize();
  Osint::Add_Source_Search_Dir(args[1]);
  Targparm::Optional_Operations ops;
  int calls = 1;
  for (std::size_t at = 2; at < args.size(); ++at) {
    if (args[at] == "again") {
      ++calls;
    } else if (args[at] == "ops") {
      ops = {Make_Identifier,  Make_Selected_Component, Record_No_Dependence,
             Record_No_Aspect, Record_No_Attribute,     Record_No_Pragma};
    } else {
      Usage("unknown option " + args[at]);
    }
  }
  try {
    for (int k = 0; k < calls; ++k)
      Targparm::Get_Target_Parameters(ops);
  } catch (const Ada::Exceptions::Occurrence& e) {
    // What was read before the run ended, then the exception goes on to the top.
    Report();
    Ada::Exceptions::Reraise_Occurrence(e);
  }
  Report();
  // The files read: each full name is recorded once per read.
  int reads = 0;
  for (int i = 1; i <= Osint::File_Name_Chars.Last(); ++i)
    reads += Osint::File_Name_Chars[i] == '\n';
  Print("reads " + std::to_string(reads));
  return true;
}

} // namespace Ada_Probe_Targparm
