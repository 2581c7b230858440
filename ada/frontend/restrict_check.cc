// Unit Restrict: the setters of the counted restrictions and profiles, the counting check
// with its violation messages, the configuration block and the queries.
#include "ada/frontend/restrict_check.h"

#include "ada/frontend/casing.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/errout.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/targparm.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/warnsw.h"
#include "ada/rtl/exceptions.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Restrict {

using Sinfo::Nodes::Chars;
using Sinfo::Nodes::Sloc;

// Keeps, for each restriction, whether it is set, its limit, where it was set, by which profile
// and whether it only warns; what is set or violated is held once for the compilation and once for
// the main unit. The setters write this state and drop a cached restricted-tasking answer unless
// it is True. A check first records the violation, then weighs it against what is set, builds a
// template and sends it through Post, which shows it to Observer before Errout. The queries read
// the same state, and some of them count restrictions that only warn while others do not.
void Post(std::string_view templ, Node_Id n, Node_Id entity) {
  if (Observer)
    Observer(templ, n, entity);
  if (entity != Types::Empty)
    Errout::Error_Msg_On_Node_With_Entity(templ, n, entity);
  else
    Errout::Error_Msg_On_Node(templ, n);
}

bool May_Report(Node_Id n) {
  // The sign is tested first, so Internal_Unit_At is not called with a negative location.
  return Lib::Within_Extended_Main_Source_Node(n) ||
         (Sloc(n) >= 0 && !Lib::Internal_Unit_At(Sloc(n)));
}

namespace {

// While the main unit is the current one this holds for every N, wherever the node itself lies.
bool Main_Unit_Condition(Node_Id n) {
  return Lib::Current_Unit == Lib::Main_Unit || Lib::Within_Extended_Main_Source_Node(n);
}

bool Is_Warning(Restriction_Kind r) {
  return Warning_Only_Restrictions[r];
}

// The cache rule of every setter: a False or unknown restricted-tasking answer is forgotten.
void Forget_Restricted_Tasking() {
  // A True answer can stay, since a setter only adds restrictions or lowers limits, and neither
  // takes the profile away.
  if (!(Restricted_Tasking_Known && Restricted_Tasking_Value))
    Restricted_Tasking_Known = false;
}

// Enable_Restriction's main-unit step reads the warning flag as given.
void Enable(Restriction_Kind r, Node_Id n, bool warning) {
  Compilation_Restrictions.Set[r] = true;
  Forget_Restricted_Tasking();
  if (Restriction_Locations[r] != Sinput::System_Location)
    Restriction_Locations[r] = Sloc(n);
  // Apply_Profile stores its own profile after this call, so the order there matters.
  Restriction_Profile[r] = No_Profile;
  if (Main_Unit_Condition(n) && !warning)
    Main_Unit_Restrictions.Set[r] = true;
}

// Records one violation in S. The first one stores VV; a later one adds to the count, leaves it or
// marks it as unknown, depending on the class of R. VV below zero means that no count is known.
void Update(Restriction_State& s, Restriction_Kind r, Types::Int vv) {
  bool parameter = Is_Parameter_Restriction(r);
  if (!s.Violated[r]) {
    s.Violated[r] = true;
    if (parameter) {
      if (vv < 0) {
        s.Uncounted[r] = true;
        s.Count[r] = 1;
      } else {
        s.Count[r] = vv;
      }
    }
    return;
  }
  // A Boolean restriction has no count, so Violated already says everything.
  if (!parameter)
    return;
  if (vv < 0) {
    s.Uncounted[r] = true;
  } else if (Is_Max_Checked_Restriction(r)) {
    // each construct is counted on its own
  } else if (r == Max_Tasks) {
    // The sum is formed in 64 bits, since 2 + INT32_MAX would overflow 32. A sum that is too large
    // stays at INT32_MAX and is marked Uncounted.
    int64_t sum = static_cast<int64_t>(s.Count[r]) + vv;
    if (sum > INT32_MAX) {
      s.Count[r] = INT32_MAX;
      s.Uncounted[r] = true;
    } else {
      s.Count[r] = static_cast<int32_t>(sum);
    }
  } else {
    // Check_Restricted_Construct lets known counts through only for 93 .. 96. The branches above
    // take 93 .. 95 and Max_Tasks (96), so its calls do not get here.
    Standard::Raise_Program_Error("restrict.adb", 457);
  }
}

// IMAGE in the identifier casing of N's source file (mixed case when unknown, or when no
// source is loaded), as the string insertion.
void Set_String_Cased(std::string_view image, Node_Id n) {
  Namet::Name_Buffer.Length = 0;
  Namet::Add_Str_To_Name_Buffer(image);
  Sinput::Source_File_Index file = Sinput::Source_File_Index_Of(Sloc(n));
  auto casing = file <= Sinput::Last_Source_File()
                    ? static_cast<Casing::Casing_Type>(Sinput::Identifier_Casing_Of(file))
                    : Casing::Unknown;
  Casing::Apply_Casing_To_Name_Buffer(casing, Casing::Mixed_Case);
  std::string_view text = Namet::Name_Buffer.View();
  // An image longer than the slot is cut instead of being written past its end. The text has no
  // terminator; its length is stored beside it.
  Types::Int length =
      std::min<Types::Int>(static_cast<Types::Int>(text.size()), Errout::Msg_Insert_String_Max);
  std::memcpy(Errout::Msg_Insert_String, text.data(), static_cast<std::size_t>(length));
  Errout::Msg_Insert_String_Length = length;
}

// Posts one message when R was set directly and two when a profile set it. With a profile, '#'
// moves to the continuation, so the place is given beside the profile and only once.
void Violation_Message(Restriction_Kind r, Node_Id n, std::string_view prefix) {
  std::string text(prefix);
  Source_Ptr loc = Restriction_Locations[r];
  // A negative location other than System_Location is no place that a message could name, so the
  // restriction is called implicit and '#' is left out.
  if (loc < 0 && loc != Sinput::System_Location) {
    Errout::Msg_Insert_Location = Types::No_Location;
    text += "violation of implicit restriction ";
  } else {
    Errout::Msg_Insert_Location = loc;
    text += "violation of restriction ";
  }
  bool has_location = Errout::Msg_Insert_Location != Types::No_Location;
  Set_String_Cased(Restriction_Image(r), n);
  if (Is_Parameter_Restriction(r)) {
    text += "`~ = ^`";
    // '^' reads its number from slot 1: a limit of 2 gives "Max_Task_Entries = 2".
    Errout::Msg_Insert_Uint[1] = Uintp::Uint_From_Int(Compilation_Restrictions.Value[r]);
  } else {
    text += "`~`";
  }
  Profile_Kind profile = Restriction_Profile[r];
  if (profile == No_Profile) {
    if (has_location)
      text += '#';
    text += '!';
    Post(text, n);
    return;
  }
  text += '!';
  Post(text, n);
  std::string continuation = "\\";
  if (Is_Warning(r))
    continuation += "?*?";
  continuation += "from profile ";
  // Both messages use the same string slot, so it is refilled only after the first one has been
  // posted.
  Set_String_Cased(Profile_Image(profile), n);
  continuation += "`~`";
  if (has_location)
    continuation += '#';
  continuation += '!';
  Post(continuation, n);
}

} // namespace

// --- Setters

void Enable_Restriction(Restriction_Kind r, Node_Id n) {
  Enable(r, n, Is_Warning(r));
}

// The smallest limit wins: 5, then 7, then 3 leave 5, 5 and 3, and the location moves only when
// the limit does. Unlike Enable, this replaces System_Location too when it lowers a limit.
void Set_Restriction_Value(Restriction_Kind r, Node_Id n, int32_t v) {
  Forget_Restricted_Tasking();
  if (Compilation_Restrictions.Set[r]) {
    if (v < Compilation_Restrictions.Value[r]) {
      Compilation_Restrictions.Value[r] = v;
      Restriction_Locations[r] = Sloc(n);
    }
  } else {
    Compilation_Restrictions.Set[r] = true;
    Compilation_Restrictions.Value[r] = v;
    Restriction_Locations[r] = Sloc(n);
  }
  if (Main_Unit_Condition(n)) {
    // The main unit has a limit of its own, which may be missing while the compilation has one,
    // for instance when that came from a node outside the main unit.
    if (Main_Unit_Restrictions.Set[r]) {
      Main_Unit_Restrictions.Value[r] = std::min(Main_Unit_Restrictions.Value[r], v);
    } else if (!Is_Warning(r)) {
      Main_Unit_Restrictions.Set[r] = true;
      Main_Unit_Restrictions.Value[r] = v;
    }
  }
  Restriction_Profile[r] = No_Profile;
}

void Set_Restriction_With_Warning(Restriction_Kind r, Node_Id n, bool warn, int32_t v) {
  if (warn) {
    // A warning never weakens a real restriction: its limit, location and profile stay as they
    // are.
    if (Restriction_In_Force(r))
      return;
    if (r == No_Task_Hierarchy && Compilation_Restrictions.Set[No_Task_Hierarchy_Implicit] &&
        !Is_Warning(No_Task_Hierarchy_Implicit))
      return;
  }
  if (Is_Parameter_Restriction(r))
    Set_Restriction_Value(r, n, v);
  else
    Enable(r, n, Is_Warning(r));
  Warning_Only_Restrictions[r] = warn;
}

void Apply_Profile(Profile_Kind p, Node_Id n, bool warn) {
  const Profile_Row& row = Profile_Table[p];
  for (int i = 0; i < Not_A_Restriction_Id; ++i) {
    if (!row.Set[i])
      continue;
    auto r = static_cast<Restriction_Kind>(i);
    // Must be worked out before the setters run, since they set R and the earlier state would be
    // lost.
    bool overwrite = !Compilation_Restrictions.Set[r] || Is_Warning(r);
    // No_Task_Hierarchy is also in force through No_Task_Hierarchy_Implicit. When that one is set
    // and real, a warning profile may not change the flag of No_Task_Hierarchy.
    if (r == No_Task_Hierarchy && overwrite) {
      if (!Compilation_Restrictions.Set[No_Task_Hierarchy_Implicit]) {
        Enable_Restriction(r, n);
        Restriction_Profile[r] = p;
        Warning_Only_Restrictions[r] = warn;
        continue;
      }
      overwrite = Is_Warning(No_Task_Hierarchy_Implicit);
    }
    if (Is_Parameter_Restriction(r))
      Set_Restriction_Value(r, n, row.Value[r]);
    else
      Enable_Restriction(r, n);
    // Comes after the setter, which has just put No_Profile here.
    Restriction_Profile[r] = p;
    if (!warn || overwrite)
      Warning_Only_Restrictions[r] = warn;
  }
}

void Set_Partition_No_Tasking() {
  Partition_No_Tasking_Flag = true;
}

// --- The configuration block

Config_Restrictions Current_Config_Restrictions() {
  Config_Restrictions value;
  // Slot K stands for restriction 73 + K, so No_Elaboration_Code (83) is in slot 10.
  for (int k = 0; k < Config_Restriction_Count; ++k)
    value[k] = Compilation_Restrictions.Set[First_Configuration_Restriction + k];
  return value;
}

// Only the Set flags of 73 .. 89 are copied; locations, profiles and warning flags keep their
// values.
void Restore_Config_Restrictions(const Config_Restrictions& value) {
  for (int k = 0; k < Config_Restriction_Count; ++k)
    Compilation_Restrictions.Set[First_Configuration_Restriction + k] = value[k];
  // In the main source a No_Elaboration_Code in the saved block holds even when VALUE lacks it.
  if (Lib::Within_Extended_Main_Source_Node(Lib::Cunit_Entity_Of(Lib::Current_Unit)) &&
      Saved_Config_Restrictions[No_Elaboration_Code - First_Configuration_Restriction])
    Compilation_Restrictions.Set[No_Elaboration_Code] = true;
}

void Save_Config_Restrictions() {
  Saved_Config_Restrictions = Current_Config_Restrictions();
}

void Restore_Saved_Config_Restrictions() {
  Restore_Config_Restrictions(Saved_Config_Restrictions);
}

void Reset_Config_Restrictions() {
  for (int r = First_Configuration_Restriction; r <= Last_Configuration_Restriction; ++r)
    Compilation_Restrictions.Set[r] = false;
}

// --- The counting check

bool Check_Restricted_Construct(Restriction_Kind r, Node_Id n, Uintp::Uint v) {
  // This exit and the next come before Update, so nothing is counted either.
  if (Opt::Static_Analysis_Mode)
    return false;
  if (Opt::Formal_Verification_Mode && r == No_Initialize_Scalars)
    return false;
  // A count outside the range of Int is taken as unknown.
  Types::Int vv = Uintp::Uint_In_Int_Range(v) ? Uintp::Uint_To_Int(v) : -1;
  if (vv >= 0) {
    // Tested before the exit for zero, so a count of 0 for any other restriction fails as well.
    Ada::Assertions::Assert(r >= First_Countable_Restriction && r <= Last_Countable_Restriction,
                            "restrict.adb:488");
    if (vv == 0)
      return false;
  }
  // The violation is recorded whether or not R is set; a message needs Set as well.
  Update(Compilation_Restrictions, r, vv);
  if (Main_Unit_Condition(n))
    Update(Main_Unit_Restrictions, r, vv);
  if (Check_Hook)
    Check_Hook(r, n);

  bool posted = false;
  if (May_Report(n) && Compilation_Restrictions.Set[r]) {
    const char* prefix = nullptr;
    if (r == No_Obsolescent_Features) {
      // A node inside an instance has an instantiation location and gets no message.
      if (Sinput::Instantiation_Location(Sloc(n)) == Types::No_Location)
        prefix = Is_Warning(r) ? "?*?" : "|";
    } else if (Is_Boolean_Restriction(r)) {
      prefix = Is_Warning(r) ? "?*?" : r == No_Finalization ? "" : "|";
    } else if ((Compilation_Restrictions.Uncounted[r] && Compilation_Restrictions.Value[r] == 0) ||
               Compilation_Restrictions.Count[r] > Compilation_Restrictions.Value[r]) {
      // With a limit of 0 an unknown count is enough. Otherwise the recorded count must exceed the
      // limit: 2 against 1 does, 1 against 1 does not.
      prefix = Is_Warning(r) ? "?*?" : "|";
    }
    if (prefix) {
      Violation_Message(r, n, prefix);
      posted = true;
    }
  }
  // These limits hold for one construct at a time. Without the reset, a count of 3 would be kept
  // for the next construct and reported again under a limit of 2, even if that one has only 1.
  if (Is_Max_Checked_Restriction(r)) {
    Compilation_Restrictions.Violated[r] = false;
    Compilation_Restrictions.Count[r] = 0;
  }
  return posted;
}

void Check_Restriction(Restriction_Kind r, Node_Id n, Uintp::Uint v) {
  Check_Restricted_Construct(r, n, v);
}
void Check_No_Elaboration_Code(Node_Id n) {
  Check_Restriction(No_Elaboration_Code, n);
}
void Check_No_Implicit_Dynamic_Code(Node_Id n) {
  Check_Restriction(No_Implicit_Dynamic_Code, n);
}
void Check_No_Implicit_Heap_Allocations(Node_Id n) {
  Check_Restriction(No_Implicit_Heap_Allocations, n);
}
void Check_No_Implicit_Task_Allocations(Node_Id n) {
  Check_Restriction(No_Implicit_Task_Allocations, n);
}
void Check_No_Implicit_Protected_Object_Allocations(Node_Id n) {
  Check_Restriction(No_Implicit_Protected_Object_Allocations, n);
}

// --- Queries

bool Restriction_In_Force(Restriction_Kind r) {
  if (Compilation_Restrictions.Set[r] && !Is_Warning(r))
    return true;
  // The implicit form implies No_Task_Hierarchy, but not the other way round.
  return r == No_Task_Hierarchy && Compilation_Restrictions.Set[No_Task_Hierarchy_Implicit] &&
         !Is_Warning(No_Task_Hierarchy_Implicit);
}

bool Restriction_Set(Restriction_Kind r) {
  return Compilation_Restrictions.Set[r];
}

Restriction_Kind Restriction_Of_Name(Name_Id name) {
  std::string text = Namet::Name_As_String(name);
  for (char& c : text)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  for (int r = 0; r < Not_A_Restriction_Id; ++r)
    if (r != No_Task_Hierarchy_Implicit &&
        Restriction_Image(static_cast<Restriction_Kind>(r)) == text)
      return static_cast<Restriction_Kind>(r);
  return Not_A_Restriction_Id;
}

Name_Id Translate_Restriction_Synonym(Node_Id n) {
  struct Synonym {
    Name_Id Old, New;
  };
  static constexpr Synonym Synonyms[] = {
      {Snames::Name_Boolean_Entry_Barriers, Snames::Name_Simple_Barriers},
      {Snames::Name_Max_Entry_Queue_Depth, Snames::Name_Max_Entry_Queue_Length},
      {Snames::Name_No_Dynamic_Interrupts, Snames::Name_No_Dynamic_Attachment},
      {Snames::Name_No_Requeue, Snames::Name_No_Requeue_Statements},
      {Snames::Name_No_Task_Attributes, Snames::Name_No_Task_Attributes_Package},
  };
  Name_Id name = Chars(n);
  for (const Synonym& s : Synonyms) {
    if (s.Old != name)
      continue;
    if (Warnsw::Obsolescent_Feature_Warnings) {
      // Posting uses up the slots, so slot 1 is filled anew for each of the two messages.
      Errout::Msg_Insert_Name[1] = s.Old;
      Post("restriction identifier % is obsolescent?j?", n);
      Errout::Msg_Insert_Name[1] = s.New;
      Post("|use restriction identifier % instead?j?", n);
    }
    return s.New;
  }
  return name;
}

// Works the answer out once and caches it until a setter drops a False one. Each restriction of
// the profile must be set for real, with a limit no higher than the profile's.
bool Restricted_Tasking_Profile_Active() {
  if (Restricted_Tasking_Known)
    return Restricted_Tasking_Value;
  Restricted_Tasking_Known = true;
  Restricted_Tasking_Value = true;
  const Profile_Row& row = Profile_Table[Restricted_Tasking];
  for (int r = 0; r < Not_A_Restriction_Id; ++r) {
    if (!row.Set[r])
      continue;
    if (!Compilation_Restrictions.Set[r] || Warning_Only_Restrictions[r] ||
        (Is_Parameter_Restriction(r) && Compilation_Restrictions.Value[r] > row.Value[r])) {
      Restricted_Tasking_Value = false;
      break;
    }
  }
  return Restricted_Tasking_Value;
}

// Set is read without the warning flag, so a No_Tasking that only warns also gives false.
bool Tasking_Permitted() {
  if (Compilation_Restrictions.Set[No_Tasking])
    return false;
  if (Compilation_Restrictions.Set[Max_Tasks] && Compilation_Restrictions.Value[Max_Tasks] <= 0)
    return false;
  return !Opt::No_Run_Time_Mode;
}

// It takes both restrictions to rule aborts out: No_Abort_Statements alone, or together with a
// nesting limit of 1, still gives true.
bool Abort_Permitted() {
  return !(Compilation_Restrictions.Set[No_Abort_Statements] &&
           Compilation_Restrictions.Set[Max_Asynchronous_Select_Nesting] &&
           Compilation_Restrictions.Value[Max_Asynchronous_Select_Nesting] == 0);
}

bool Partition_No_Tasking() {
  return Partition_No_Tasking_Flag || Targparm::Target_Restrictions.Set[No_Tasking];
}

bool Exception_Handlers_Forbidden() {
  if (!Opt::No_Run_Time_Mode && !Opt::Configurable_Run_Time_Mode)
    return false;
  return Compilation_Restrictions.Set[No_Exception_Handlers] ||
         Compilation_Restrictions.Set[No_Exception_Propagation];
}

bool Exception_Propagation_Forbidden() {
  // Unlike in Exception_Handlers_Forbidden, a restriction that only warns does not count here, and
  // the debug flag opens the question outside the two run-time modes.
  if (Opt::No_Run_Time_Mode || Opt::Configurable_Run_Time_Mode || Debug::Debug_Flag_Dot_G)
    return Restriction_In_Force(No_Exception_Propagation);
  return false;
}

bool Dynamic_Accessibility_Checks_Off() {
  return Compilation_Restrictions.Set[No_Dynamic_Accessibility_Checks];
}

} // namespace Restrict
