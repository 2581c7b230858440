// Unit Warnsw: the warning options, held together in one record so that the whole set can
// be saved and restored as one value. Here are the options the shared units read, with
// their start values; the letters of the warning switch that set them come with the tools.
#pragma once

namespace Warnsw {

struct Warning_Record {
  bool Check_Unreferenced = false;
  bool Check_Unreferenced_Formals = false;
  bool Obsolescent_Feature_Warnings = false; // letter j
  bool Warn_On_Warnings_Off = false;         // letter .w
  bool Warning_Doc_Switch = true;            // printed warnings carry their tag
};

inline Warning_Record Warning_Switches;

// Each option by its own name, as its readers use it.
inline bool& Check_Unreferenced = Warning_Switches.Check_Unreferenced;
inline bool& Check_Unreferenced_Formals = Warning_Switches.Check_Unreferenced_Formals;
inline bool& Obsolescent_Feature_Warnings = Warning_Switches.Obsolescent_Feature_Warnings;
inline bool& Warn_On_Warnings_Off = Warning_Switches.Warn_On_Warnings_Off;
inline bool& Warning_Doc_Switch = Warning_Switches.Warning_Doc_Switch;

} // namespace Warnsw
