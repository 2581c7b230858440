// Unit Errid: the two repositories that identify messages of the Ada tools. The diagnostic
// repository gives selected messages a stable identifier ("VOLE0007"), a readable name and
// the switch that controls them; the switch repository names the warning and style switches
// a message can be attributed to, as written on the command line without the "-" ("volewk",
// "volew.x", "voleyA"). The emitters print identifiers and publish both tables as rules; the
// warning-tag routines of Erroutc find a message's switch by its short name.
//
// Both tables are constant data: they exist before any unit starts and never change. Each is
// one readable list below; the enumerations and the rows come from the same list, so a
// value's position is its row.
#pragma once

#include "ada/rtl/exceptions.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Errid {

enum class Status_Type : uint8_t { Active, Deprecated };

// DIAGNOSTIC(value, human name, switch): the diagnostics after No_Diagnostic_Id, in order.
#define KOB_ERRID_DIAGNOSTICS(DIAGNOSTIC)                                                          \
  DIAGNOSTIC(VOLE0001, "Default_Iterator_Not_Primitive_Error", No_Switch_Id)                       \
  DIAGNOSTIC(VOLE0002, "Invalid_Operand_Types_General_Error", No_Switch_Id)                        \
  DIAGNOSTIC(VOLE0003, "Pragma_No_Effect_With_Lock_Free_Warning", No_Switch_Id)                    \
  DIAGNOSTIC(VOLE0004, "End_Loop_Expected_Error", No_Switch_Id)                                    \
  DIAGNOSTIC(VOLE0005, "Representation_Too_Late_Error", No_Switch_Id)                              \
  DIAGNOSTIC(VOLE0006, "Mixed_Container_Aggregate_Error", No_Switch_Id)                            \
  DIAGNOSTIC(VOLE0007, "Volatile_Not_Modifed_Warning", VOLEWK)                                     \
  DIAGNOSTIC(VOLE0008, "Variable_Not_Modifed_Warning", VOLEWK)                                     \
  DIAGNOSTIC(VOLE0009, "In_Out_Not_Modifed_Warning", VOLEWK)

// SWITCH(value, short name, human name): the switches after No_Switch_Id, in order. A value
// is its short name in upper case with "." as "_DOT_", "_" as "_UNDERSCORE_" and an
// upper-case letter doubled; "voley0" (VOLEY) and "voleyt" (VOLEYTT) keep older names.
#define KOB_ERRID_SWITCHES(SWITCH)                                                                 \
  SWITCH(VOLEEL, "voleel", "Display_Elaboration_Messages")                                         \
  SWITCH(VOLEWB, "volewb", "Warn_On_Bad_Fixed_Value")                                              \
  SWITCH(VOLEWC, "volewc", "Constant_Condition_Warnings")                                          \
  SWITCH(VOLEWD, "volewd", "Warn_On_Dereference")                                                  \
  SWITCH(VOLEWF, "volewf", "Check_Unreferenced_Formals")                                           \
  SWITCH(VOLEWG, "volewg", "Warn_On_Unrecognized_Pragma")                                          \
  SWITCH(VOLEWH, "volewh", "Warn_On_Hiding")                                                       \
  SWITCH(VOLEWI, "volewi", "Implementation_Unit_Warnings")                                         \
  SWITCH(VOLEWJ, "volewj", "Warn_On_Obsolescent_Feature")                                          \
  SWITCH(VOLEWK, "volewk", "Warn_On_Constant")                                                     \
  SWITCH(VOLEWL, "volewl", "Elab_Warnings")                                                        \
  SWITCH(VOLEWM, "volewm", "Warn_On_Modified_Unread")                                              \
  SWITCH(VOLEWO, "volewo", "Address_Clause_Overlay_Warnings")                                      \
  SWITCH(VOLEWP, "volewp", "Ineffective_Inline_Warnings")                                          \
  SWITCH(VOLEWQ, "volewq", "Warn_On_Questionable_Missing_Parens")                                  \
  SWITCH(VOLEWR, "volewr", "Warn_On_Redundant_Constructs")                                         \
  SWITCH(VOLEWT, "volewt", "Warn_On_Deleted_Code")                                                 \
  SWITCH(VOLEWU, "volewu", "Warn_On_Unused_Entities")                                              \
  SWITCH(VOLEWV, "volewv", "Warn_On_No_Value_Assigned")                                            \
  SWITCH(VOLEWW, "voleww", "Warn_On_Assumed_Low_Bound")                                            \
  SWITCH(VOLEWX, "volewx", "Warn_On_Export_Import")                                                \
  SWITCH(VOLEWY, "volewy", "Warn_On_Ada_Compatibility_Issues")                                     \
  SWITCH(VOLEWZ, "volewz", "Warn_On_Unchecked_Conversion")                                         \
  SWITCH(VOLEW_DOT_A, "volew.a", "Warn_On_Assertion_Failure")                                      \
  SWITCH(VOLEW_DOT_B, "volew.b", "Warn_On_Biased_Representation")                                  \
  SWITCH(VOLEW_DOT_C, "volew.c", "Warn_On_Unrepped_Components")                                    \
  SWITCH(VOLEW_DOT_F, "volew.f", "Warn_On_Elab_Access")                                            \
  SWITCH(VOLEW_DOT_H, "volew.h", "Warn_On_Record_Holes")                                           \
  SWITCH(VOLEW_DOT_I, "volew.i", "Warn_On_Overlap")                                                \
  SWITCH(VOLEW_DOT_J, "volew.j", "Warn_On_Late_Primitives")                                        \
  SWITCH(VOLEW_DOT_K, "volew.k", "Warn_On_Standard_Redefinition")                                  \
  SWITCH(VOLEW_DOT_L, "volew.l", "List_Inherited_Aspects")                                         \
  SWITCH(VOLEW_DOT_M, "volew.m", "Warn_On_Suspicious_Modulus_Value")                               \
  SWITCH(VOLEW_DOT_N, "volew.n", "Warn_On_Atomic_Synchronization")                                 \
  SWITCH(VOLEW_DOT_O, "volew.o", "Warn_On_All_Unread_Out_Parameters")                              \
  SWITCH(VOLEW_DOT_P, "volew.p", "Warn_On_Parameter_Order")                                        \
  SWITCH(VOLEW_DOT_Q, "volew.q", "Warn_On_Questionable_Layout")                                    \
  SWITCH(VOLEW_DOT_R, "volew.r", "Warn_On_Object_Renames_Function")                                \
  SWITCH(VOLEW_DOT_S, "volew.s", "Warn_On_Overridden_Size")                                        \
  SWITCH(VOLEW_DOT_T, "volew.t", "Warn_On_Suspicious_Contract")                                    \
  SWITCH(VOLEW_DOT_U, "volew.u", "Warn_On_Unordered_Enumeration_Type")                             \
  SWITCH(VOLEW_DOT_V, "volew.v", "Warn_On_Reverse_Bit_Order")                                      \
  SWITCH(VOLEW_DOT_W, "volew.w", "Warn_On_Warnings_Off")                                           \
  SWITCH(VOLEW_DOT_X, "volew.x", "Warn_No_Exception_Propagation_Active")                           \
  SWITCH(VOLEW_DOT_Y, "volew.y", "List_Body_Required_Info")                                        \
  SWITCH(VOLEW_DOT_Z, "volew.z", "Warn_On_Size_Alignment")                                         \
  SWITCH(VOLEW_UNDERSCORE_A, "volew_a", "Warn_On_Anonymous_Allocators")                            \
  SWITCH(VOLEW_UNDERSCORE_C, "volew_c", "Warn_On_Unknown_Compile_Time_Warning")                    \
  SWITCH(VOLEW_UNDERSCORE_J, "volew_j", "Warn_On_Non_Dispatching_Primitives")                      \
  SWITCH(VOLEW_UNDERSCORE_L, "volew_l", "Warn_On_Inherently_Limited_Types")                        \
  SWITCH(VOLEW_UNDERSCORE_P, "volew_p", "Warn_On_Pedantic_Checks")                                 \
  SWITCH(VOLEW_UNDERSCORE_Q, "volew_q", "Warn_On_Ignored_Equality")                                \
  SWITCH(VOLEW_UNDERSCORE_R, "volew_r", "Warn_On_Component_Order")                                 \
  SWITCH(VOLEW_UNDERSCORE_S, "volew_s", "Warn_On_Ineffective_Predicate_Test")                      \
  SWITCH(VOLEY, "voley0", "Style_Check_Indentation_Level")                                         \
  SWITCH(VOLEYA, "voleya", "Style_Check_Attribute_Casing")                                         \
  SWITCH(VOLEYB, "voleyb", "Style_Check_Blanks_At_End")                                            \
  SWITCH(VOLEYC, "voleyc", "Style_Check_Comments_Double_Space")                                    \
  SWITCH(VOLEYD, "voleyd", "Style_Check_DOS_Line_Terminator")                                      \
  SWITCH(VOLEYE, "voleye", "Style_Check_End_Labels")                                               \
  SWITCH(VOLEYF, "voleyf", "Style_Check_Form_Feeds")                                               \
  SWITCH(VOLEYH, "voleyh", "Style_Check_Horizontal_Tabs")                                          \
  SWITCH(VOLEYI, "voleyi", "Style_Check_If_Then_Layout")                                           \
  SWITCH(VOLEYK, "voleyk", "Style_Check_Keyword_Casing")                                           \
  SWITCH(VOLEYL, "voleyl", "Style_Check_Layout")                                                   \
  SWITCH(VOLEYM, "voleym", "Style_Check_Max_Line_Length")                                          \
  SWITCH(VOLEYN, "voleyn", "Style_Check_Standard")                                                 \
  SWITCH(VOLEYO, "voleyo", "Style_Check_Order_Subprograms")                                        \
  SWITCH(VOLEYP, "voleyp", "Style_Check_Pragma_Casing")                                            \
  SWITCH(VOLEYR, "voleyr", "Style_Check_References")                                               \
  SWITCH(VOLEYS, "voleys", "Style_Check_Specs")                                                    \
  SWITCH(VOLEYU, "voleyu", "Style_Check_Blank_Lines")                                              \
  SWITCH(VOLEYX, "voleyx", "Style_Check_Xtra_Parens")                                              \
  SWITCH(VOLEYZ, "voleyz", "Style_Check_Xtra_Parens_Precedence")                                   \
  SWITCH(VOLEYAA, "voleyA", "Style_Check_Array_Attribute_Index")                                   \
  SWITCH(VOLEYBB, "voleyB", "Style_Check_Boolean_And_Or")                                          \
  SWITCH(VOLEYCC, "voleyC", "Style_Check_Comments_Single_Space")                                   \
  SWITCH(VOLEYDD, "voleyD", "Style_Check_Mixed_Case_Decls")                                        \
  SWITCH(VOLEYII, "voleyI", "Style_Check_Mode_In")                                                 \
  SWITCH(VOLEYLL, "voleyL", "Style_Check_Max_Nesting_Level")                                       \
  SWITCH(VOLEYMM, "voleyM", "Style_Check_Max_Line_Length")                                         \
  SWITCH(VOLEYOO, "voleyO", "Style_Check_Missing_Overriding")                                      \
  SWITCH(VOLEYSS, "voleyS", "Style_Check_Separate_Stmt_Lines")                                     \
  SWITCH(VOLEYTT, "voleyt", "Style_Check_Tokens")

#define KOB_ERRID_VALUE(value, ...) value,
// One byte wherever a record or a list stores one.
enum Diagnostic_Id : uint8_t { No_Diagnostic_Id, KOB_ERRID_DIAGNOSTICS(KOB_ERRID_VALUE) };
enum Switch_Id : uint8_t { No_Switch_Id, KOB_ERRID_SWITCHES(KOB_ERRID_VALUE) };
#undef KOB_ERRID_VALUE

inline constexpr int Diagnostic_Count = VOLE0009; // without No_Diagnostic_Id
inline constexpr int Switch_Count = VOLEYTT;      // without No_Switch_Id
inline constexpr int Diagnostic_Rows = Diagnostic_Count + 1;
inline constexpr int Switch_Rows = Switch_Count + 1;

// An absent text is null.
struct Diagnostic_Entry_Type {
  Status_Type Status = Status_Type::Active;
  const char* Human_Id = nullptr;
  Switch_Id Switch = No_Switch_Id;
};

struct Switch_Entry_Type {
  Status_Type Status = Status_Type::Active;
  const char* Human_Id = nullptr;
  const char* Short_Name = nullptr;           // letter case matters
  std::span<const Diagnostic_Id> Diagnostics; // empty when absent
};

inline constexpr Diagnostic_Id Switch_Volewk_Diagnostics[] = {VOLE0007, VOLE0008, VOLE0009};

inline constexpr std::array<Diagnostic_Entry_Type, Diagnostic_Rows> Diagnostic_Repository = {
    {{},
#define KOB_ERRID_DIAGNOSTIC_ROW(value, human, sw) {Status_Type::Active, human, sw},
     KOB_ERRID_DIAGNOSTICS(KOB_ERRID_DIAGNOSTIC_ROW)
#undef KOB_ERRID_DIAGNOSTIC_ROW
    }};

inline constexpr std::array<Switch_Entry_Type, Switch_Rows> Switch_Repository = [] {
  std::array<Switch_Entry_Type, Switch_Rows> rows{};
#define KOB_ERRID_SWITCH_ROW(value, short_name, human)                                             \
  rows[value] = {Status_Type::Active, human, short_name, {}};
  KOB_ERRID_SWITCHES(KOB_ERRID_SWITCH_ROW)
#undef KOB_ERRID_SWITCH_ROW
  rows[VOLEWK].Diagnostics = Switch_Volewk_Diagnostics;
  return rows;
}();

// The images: the values' names in upper case ("NO_DIAGNOSTIC_ID", "VOLE0001", "NO_SWITCH_ID",
// "VOLEW_DOT_A").
std::string_view Image(Diagnostic_Id id);
std::string_view Image(Switch_Id id);

// "VOLE0001" .. "VOLE0009"; "VOLE0000" for No_Diagnostic_Id.
std::string To_String(Diagnostic_Id id);
// "./error_codes/" the image ".md"; empty for No_Diagnostic_Id.
std::string Get_Documentation_File(Diagnostic_Id id);

// The switch whose short name is the text, after dropping one trailing blank; No_Switch_Id
// when none has it.
Switch_Id Get_Switch_Id(std::string_view name);

// --- Consistency of the two repositories

// Raised with the first mismatch between a diagnostic's switch and the switch's diagnostics.
inline constexpr Ada::Exceptions::Exception_Data Diagnostic_Inconsistency_Data{
    nullptr, "ERRID.DIAGNOSTIC_INCONSISTENCY"};
inline constexpr Ada::Exceptions::Exception_Id Diagnostic_Inconsistency =
    &Diagnostic_Inconsistency_Data;

// Every diagnostic's switch lists it among its diagnostics ("VOLEWK should contain VOLE0007
// in its diagnostics"), then every diagnostic a switch lists names that switch ("VOLEWK
// should be the switch for VOLE0007"); the first mismatch raises Diagnostic_Inconsistency.
// The tables are the repositories above unless a test gives altered copies.
void Check_Consistency(std::span<const Diagnostic_Entry_Type, Diagnostic_Rows> diagnostics,
                       std::span<const Switch_Entry_Type, Switch_Rows> switches);

} // namespace Errid
