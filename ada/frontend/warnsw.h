// Unit Warnsw: the warning options, held together in one record so that the whole set can
// be saved and restored as one value, and the letters of the warning switch (-volew, or a
// Warnings pragma argument) that set them. Letters come in three families: plain, after '.'
// and after '_'. A letter with an option of its own turns it on in lower case and off in
// upper case; the group letters (a A e E n s u U y Y, .e .g .x .X) act on several options or
// on the warning mode.
#pragma once

namespace Warnsw {

// 60 options: 51 with a letter each (the letter is in the comment), the parts of u and y
// besides f, the .x option and its off-switch, and three that only the compiler proper's
// own switches set. The start values are the default set.
struct Warning_Record {
  // plain family
  bool Warn_On_Bad_Fixed_Value = false;         // b
  bool Constant_Condition_Warnings = false;     // c
  bool Warn_On_Dereference = false;             // d
  bool Check_Unreferenced_Formals = false;      // f
  bool Warn_On_Unrecognized_Pragma = true;      // g
  bool Warn_On_Hiding = false;                  // h
  bool Implementation_Unit_Warnings = true;     // i
  bool Obsolescent_Feature_Warnings = false;    // j
  bool Warn_On_Constant = false;                // k
  bool Elab_Warnings = true;                    // l
  bool Warn_On_Modified_Unread = false;         // m
  bool Address_Clause_Overlay_Warnings = true;  // o
  bool Ineffective_Inline_Warnings = false;     // p
  bool Warn_On_Questionable_Parentheses = true; // q
  bool Warn_On_Redundant_Constructs = false;    // r
  bool Warn_On_Deleted_Code = false;            // t
  bool Warn_On_No_Value_Assigned = true;        // v
  bool Warn_On_Assumed_Low_Bound = true;        // w
  bool Warn_On_Export_Import = true;            // x
  bool Warn_On_Unchecked_Conversion = true;     // z
  // '.' family
  bool Warn_On_Assertion_Failure = true;           // .a
  bool Warn_On_Biased_Representation = true;       // .b
  bool Warn_On_Unrepped_Components = false;        // .c
  bool Warning_Doc_Switch = true;                  // .d: printed warnings carry their tag
  bool Warn_On_Elab_Access = false;                // .f
  bool Warn_On_Record_Holes = false;               // .h
  bool Warn_On_Overlap = false;                    // .i
  bool Warn_On_Late_Primitives = false;            // .j
  bool Warn_On_Standard_Redefinition = false;      // .k
  bool List_Inherited_Aspects = false;             // .l
  bool Warn_On_Suspicious_Modulus_Value = true;    // .m
  bool Warn_On_Atomic_Synchronization = false;     // .n
  bool Warn_On_All_Unread_Out_Parameters = false;  // .o
  bool Warn_On_Parameter_Order = false;            // .p
  bool Warn_On_Questionable_Layout = false;        // .q
  bool Warn_On_Object_Renames_Function = false;    // .r
  bool Warn_On_Overridden_Size = false;            // .s
  bool Warn_On_Suspicious_Contract = true;         // .t
  bool Warn_On_Unordered_Enumeration_Type = false; // .u
  bool Warn_On_Reverse_Bit_Order = true;           // .v
  bool Warn_On_Warnings_Off = false;               // .w
  bool List_Body_Required_Info = false;            // .y
  bool Warn_On_Size_Alignment = true;              // .z
  // '_' family
  bool Warn_On_Anonymous_Allocators = false;        // _a
  bool Warn_On_Unknown_Compile_Time_Warning = true; // _c
  bool Warn_On_Non_Dispatching_Primitives = false;  // _j
  bool Warn_On_Late_Aspects = false;                // _l
  bool Warn_On_Pedantic_Checks = false;             // _p
  bool Warn_On_Ignored_Equality = false;            // _q
  bool Warn_On_Component_Order = false;             // _r
  bool Warn_On_Ineffective_Predicate_Test = false;  // _s
  // the other two parts of u (f is the third)
  bool Check_Unreferenced = false;
  bool Check_Withs = false;
  // the two parts of y
  bool Warn_On_Ada_2005_Compatibility = true;
  bool Warn_On_Ada_2012_Compatibility = true;
  // .x, and the option .X and A turn on
  bool Warn_On_Non_Local_Exception = false;
  bool No_Warn_On_Non_Local_Exception = false;
  // set by no letter of this unit
  bool Elab_Info_Messages = false;
  bool Warn_On_Restriction_Profile = false;
  bool Warn_On_Unsupported_Feature = false;
};

inline Warning_Record Warning_Switches;

// Each option its readers use by its own name.
inline bool& Check_Unreferenced = Warning_Switches.Check_Unreferenced;
inline bool& Check_Unreferenced_Formals = Warning_Switches.Check_Unreferenced_Formals;
inline bool& Obsolescent_Feature_Warnings = Warning_Switches.Obsolescent_Feature_Warnings;
inline bool& Warn_On_Warnings_Off = Warning_Switches.Warn_On_Warnings_Off;
inline bool& Warning_Doc_Switch = Warning_Switches.Warning_Doc_Switch;

enum Family_Type : char { Plain = ' ', Dot = '.', Underscore = '_' };

// Applies one letter of the family. False when the letter is unknown and unknown letters are
// not ignored (the caller reports the bad switch); with Opt.Ignore_Unknown_Letters an unknown
// letter writes "unrecognized switch -volew" PREFIX LETTER " ignored" and counts as applied.
bool Set_Letter(Family_Type family, char c);

inline Warning_Record Save() {
  return Warning_Switches;
}
inline void Restore(const Warning_Record& saved) {
  Warning_Switches = saved;
}

// What the toolset's own units compile with: .g without the non-local-exception off-switch.
void Set_Toolset_Warnings();

// The .q option, the one its users read singly.
inline bool Record_Layout_Warnings() {
  return Warning_Switches.Warn_On_Questionable_Layout;
}

} // namespace Warnsw
