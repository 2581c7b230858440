// Unit Targparm: the parameters of the target and its run time, read once per run from the
// run time's "system.ads". The reader does not compile the file: it recognises a fixed set of
// line patterns (profiles, restrictions, policies, a few options, the run time's name, the
// executable extension and 24 Boolean parameters) and skips every other line. Format errors
// are all reported before the run ends at "end System;".
#pragma once

#include "ada/frontend/osint.h"
#include "ada/frontend/restrict.h"
#include "ada/frontend/types.h"

#include <string_view>

namespace Targparm {

using Types::Name_Id;
using Types::Node_Id;
using Types::Source_Ptr;

inline bool Parameters_Read = false;
// What the profiles and restriction pragmas of the file set.
inline Restrict::Restriction_State Target_Restrictions;
inline bool Private_Address_Type = false;
// The run time named by the target's parameters; No_Name when none is named.
inline Name_Id Target_Run_Time_Name = Types::No_Name;
inline Name_Id Target_Executable_Extension = Types::No_Name;

// The Boolean parameters, with their values when the file does not mention them.
inline bool Always_Compatible_Rep = true;
inline bool Atomic_Sync_Default = true;
inline bool Backend_Divide_Checks = false;
inline bool Backend_Overflow_Checks = false;
inline bool Command_Line_Args = true;
inline bool Configurable_Run_Time = false;
inline bool Duration_32_Bits = false;
inline bool Denorm = false;
inline bool Exit_Status_Supported = true;
inline bool Machine_Overflows = false;
inline bool Machine_Rounds = true;
inline bool Preallocated_Stacks = false;
inline bool Support_Aggregates = true;
inline bool Support_Atomic_Primitives = false;
inline bool Support_Composite_Assign = true;
inline bool Support_Composite_Compare = true;
inline bool Stack_Check_Default = false;
inline bool Stack_Check_Limits = false;
inline bool Stack_Check_Probes = false;
inline bool Support_Long_Shifts = true;
inline bool Signed_Zeros = true;
inline bool Suppress_Standard_Library = false;
inline bool Use_Ada_Main_Program_Name = false;
inline bool ZCX_By_Default = false;

struct Boolean_Parameter {
  std::string_view Name;
  bool* Value;
};
// The 24 parameters in the order their lines are tried.
extern const Boolean_Parameter Boolean_Parameters[24];

// What a compiling client does with the restrictions that name things; the build driver
// gives none, and a restriction whose operation is absent is skipped.
struct Optional_Operations {
  Node_Id (*Make_Identifier)(std::string_view name) = nullptr;
  Node_Id (*Make_Selected_Component)(Node_Id prefix, Node_Id selector) = nullptr;
  void (*Record_No_Dependence)(Node_Id unit) = nullptr;
  // False when the name is not recognised.
  bool (*Record_No_Aspect)(Name_Id name) = nullptr;
  bool (*Record_No_Attribute)(Name_Id name) = nullptr;
  bool (*Record_No_Pragma)(Name_Id name) = nullptr;
};

// Reads "system.ads" along the source search path and parses it, once per run. A missing or
// unreadable file, an early end of the file and any format error end the run with
// Types::Unrecoverable_Error after their messages.
void Get_Target_Parameters(const Optional_Operations& ops = {});
// Parses a text already read: its bounds must be FIRST ("targparm.adb:196") and LAST
// ("targparm.adb:197"), the end-of-file character at LAST.
void Get_Target_Parameters_From_Text(const Osint::Text_Buffer& text, Source_Ptr first,
                                     Source_Ptr last, const Optional_Operations& ops = {});

} // namespace Targparm
