// Unit Opt: the process-wide option settings of the Ada tools, plain variables with fixed
// start values. Switch scanners write them; every unit that decides something by an option
// reads them directly. This holds the settings the shared units read (tables, names, files,
// messages, library information), then the build driver's and the binder's own, the names of
// the generated elaboration routines and the configuration switches with their save and
// restore operations. The build driver's Compiler_Mode (code, or semantic checks only) is not
// the compiler proper's Compile_Mode, and Sifter_Mode (the static analyser's binder file and
// compilations) is not SCIL_Option (the intermediate code the compiler proper writes).
//
// Some settings are known under more than one name in the units that read them; each has
// one name here: Ada_Version (the language version), Wide_Char_Method and
// Upper_Half_Encoding (the wide-character encoding), Identifier_Character_Set,
// Search_Primary_Dir, No_Default_Source_Dirs (-nostdinc), Runtime_Switch_Seen,
// Runtime_Source_Dir and Runtime_Library_Dir (--RTS=), Check_Object_Stamps (objects must be
// consistent with their library files), Use_Config_Pragmas_File, Compile_Mode,
// Main_Unit_Index, Verbose, Quiet, Error_Limit, Warning_Handling, Brief_Messages,
// Full_Path_In_Messages, Style_Checking, Forced_Order_File, No_Run_Time_Mode and
// Configurable_Run_Time_Mode.
#pragma once

#include "ada/frontend/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Opt {

using Types::Int;

// A string setting: absent until a switch gives one.
using String_Setting = std::optional<std::string>;

// --- Tables

// Multiplies the initial size of every growable table.
inline Int Table_Size_Factor = 1;

// --- Language and characters

enum Language_Version : uint8_t {
  Ada_83,
  Ada_95,
  Ada_2005,
  Ada_2012,
  Ada_2022,
  Ada_With_Core_Extensions,
  Ada_With_All_Extensions,
};
inline Language_Version Ada_Version = Ada_2012;

// The identifier character set ('1' .. '5', '8', '9', 'f', 'n', 'p', 'w'); '1' is the host's.
inline char Identifier_Character_Set = '1';

// Wide-character encoding methods.
using WC_Encoding_Method = uint8_t;
inline constexpr WC_Encoding_Method Wcem_Hex = 1;
inline constexpr WC_Encoding_Method Wcem_Upper = 2;
inline constexpr WC_Encoding_Method Wcem_Shift_Jis = 3;
inline constexpr WC_Encoding_Method Wcem_Euc = 4;
inline constexpr WC_Encoding_Method Wcem_Utf8 = 5;
inline constexpr WC_Encoding_Method Wcem_Brackets = 6;
inline WC_Encoding_Method Wide_Char_Method = Wcem_Brackets;
inline bool Wide_Char_Method_Given = false;
// The current method encodes wide characters with bytes of 128 or more.
inline bool Upper_Half_Encoding = false;

inline bool Elab_Subp_Body_Attribute_Allowed = false;

// --- Search paths and files

inline bool Search_Primary_Dir = true;
inline bool No_Default_Source_Dirs = false;
inline bool Runtime_Switch_Seen = false;
inline String_Setting Runtime_Source_Dir;
inline String_Setting Runtime_Library_Dir;
inline String_Setting Object_Path_List_File;
inline bool Check_Object_Stamps = false;
inline bool Generated_Code_Debugging = false;
inline Types::Name_Id Executable_Extension_Setting = Types::No_Name;
inline bool Use_Config_Pragmas_File = true;
inline bool Verbose = false;
inline bool Quiet = false;
inline bool Check_Source_Files = true;
inline bool Require_All_Sources = false;
inline bool Minimal_Recompilation = false;
inline bool Interface_Unit_Seen = false;
inline String_Setting Forced_Order_File;

// --- Compilation

enum Compilation_Mode_Type : uint8_t { Check_Syntax, Check_Semantics, Generate_Code };
inline Compilation_Mode_Type Compile_Mode = Generate_Code;
inline Compilation_Mode_Type Requested_Compile_Mode = Generate_Code;
inline Int Main_Unit_Index = 0;

// Target and partition policies; a policy is ' ' until a pragma sets it.
inline bool Detect_Blocking = false;
inline bool Discard_Names = false;
inline bool Exception_Locations_Suppressed = false;
inline bool Normalize_Scalars = false;
inline bool Init_Or_Norm_Scalars = false;
inline char Task_Dispatching_Policy = ' ';
inline Types::Source_Ptr Task_Dispatching_Policy_Sloc = Types::No_Location;
inline char Locking_Policy = ' ';
inline Types::Source_Ptr Locking_Policy_Sloc = Types::No_Location;
inline char Queuing_Policy = ' ';
inline Types::Source_Ptr Queuing_Policy_Sloc = Types::No_Location;
inline char Partition_Elaboration_Policy = ' ';
inline Types::Source_Ptr Partition_Elaboration_Policy_Sloc = Types::No_Location;

enum Ghost_Mode_Type : uint8_t { None, Check, Ignore };
inline Ghost_Mode_Type Ghost_Setting = None;
inline Types::Node_Id Ghost_Assertion_Level_Setting = Types::Empty;
inline Int Instantiation_Limit = 8000;
inline bool Static_Analysis_Mode = false;
inline bool Formal_Verification_Mode = false;
inline bool SCIL_Option = false;

// Build options read from library files (parameters DB, NR and SS of a P line).
inline bool No_Run_Time_Mode = false;
inline bool Configurable_Run_Time_Mode = false;
inline bool Sec_Stack_Used = false;

// --- Messages

inline Int Error_Limit = 9999; // 0: no limit
enum Warning_Mode_Type : uint8_t {
  Suppress,
  Normal,
  Treat_As_Error,
  Treat_Run_Time_Warnings_As_Errors,
};
inline Warning_Mode_Type Warning_Handling = Normal;
inline bool Brief_Messages = false;
inline bool Full_List = false;
inline bool Full_Path_In_Messages = false;
inline bool Terse_Messages = false;
inline bool Prefix_Error_Messages = true;
inline Int Message_Line_Length = 0; // 0: no limit
inline bool Report_All_Errors = false;
inline bool Suppress_Info_Messages = false;
inline bool Suppress_Size_Messages = false;
inline bool Expansion_Enabled = false;
inline bool Trial_Semantics = false;
inline bool Messages_As_JSON = false;
inline bool SARIF_To_Standard_Error = false;
inline bool SARIF_To_File = false;
inline bool No_Run_Time_Library = false;
inline bool Configurable_Run_Time = false;
inline bool Internal_Mode = false;
inline String_Setting Listing_File_Name;
enum Prism_Mode_Type : uint8_t { Prism_Unset, Prism_Off, Prism_On };
inline Prism_Mode_Type Prism_Mode = Prism_Off;
inline Types::Node_Id Ada_Version_Pragma_Node = Types::Empty;
// Only the compiler proper adds patterns; the count is the vector's size.
inline std::vector<std::string> Warning_As_Error_Patterns;
// Style checking as a whole (-voley and its forms, set by Stylesw): the scanners and the
// message store call their style checks only while it is on.
inline bool Style_Checking = false;

// Listing hooks; no program of this system sets them.
inline void (*Create_Listing_File_Hook)(std::string_view name) = nullptr;
inline void (*Write_Listing_Line_Hook)(std::string_view line) = nullptr;
inline void (*Close_Listing_File_Hook)() = nullptr;

// --- The build driver's and the binder's own settings
//
// Set by their switch scanners and read by the build run, the compilation phase, the binder
// and its file writer; the settings above that the tools share keep their places there.

enum Verbosity_Level_Type : uint8_t { Verbosity_Low = 1, Verbosity_Medium, Verbosity_High };
inline Verbosity_Level_Type Verbose_Level = Verbosity_High;
inline bool Silent_Exit = false;
inline bool Help_Requested = false;
inline bool Force_Recompile = false;
inline bool Display_Progress = false;
// The build driver's compilations: code, or semantic checks only (a -volec compiler switch).
enum Compiler_Mode_Type : uint8_t { Compiler_Generate_Code, Compiler_Check_Semantics };
inline Compiler_Mode_Type Compiler_Mode = Compiler_Generate_Code;
inline bool Continue_After_Errors = false;
inline bool Dry_Run = false;
inline bool Compile_Only = false;
inline bool Bind_Only = false;
inline bool Link_Only = false;
inline bool Steps_Given = false;
inline bool Build_Full_Project = false;
inline bool Consider_Readonly_ALIs = false;
inline bool In_Place = false;
inline bool Check_Switches = false;
inline bool Use_Mapping_File = false;
inline bool List_Dependencies = false;
inline bool No_Main_Program = false;
inline bool Commands_To_Stdout = false;
inline bool Keep_Temporary_Files = false;
inline bool Use_Run_Path = true;
inline bool Output_Name_Given = false;
inline bool Object_Dir_Given = false;
inline Int Max_Compile_Jobs = 1;
inline bool Resolve_Dir_Links = false;
inline bool Resolve_File_Links = false;
// Binder file, compilations and messages for the static analyser (volebind -P, -volecC).
inline bool Sifter_Mode = false;
inline bool Validity_Checking = true;
inline bool Ignore_Unknown_Letters = false;

// The binder's switches.
inline bool Auto_Elab_Init = false;
inline bool List_ALI_Files = false;
inline String_Setting ALI_List_File_Name;
inline bool Check_Only = false;
inline Int Primary_Stack_Size = -1;   // -1: not given
inline Int Secondary_Stack_Size = -1; // -1: not given
inline bool Show_Elab_Dependencies = false;
inline bool Exception_Tracebacks = false;
inline bool Symbolic_Tracebacks = false;
inline bool Check_Elab_Flags = false;
inline bool Quern_Mode = false;
inline Int Debug_Info_Level = 0; // 0 .. 3
inline bool Legacy_Elaboration = false;
inline bool Elab_Flag_Checks = true;
inline bool List_Linker_Options = false;
inline bool Show_Elab_Order = false;
inline bool Generate_Ada_Main = true;
inline bool List_Objects = false;
inline String_Setting Object_List_File_Name;
inline bool Pessimistic_Order = false;
inline Int Extra_Secondary_Stacks = -1; // -1: not given
inline bool Report_Restrictions = false;
inline bool List_Closure = false;
inline bool List_Closure_All = false;
inline bool Tolerate_Inconsistency = false;
inline bool Time_Slice_Given = false;
inline Int Time_Slice_Value = 0; // -T<n>: n times 1000
inline bool Stack_Analysis = false;
inline Int Stack_Analysis_Count = 100;
inline Int Default_Exit_Status = 0;
inline bool Leap_Seconds = false;
inline bool Zero_Formatting = false;
inline String_Setting Alternate_Main_Name;

// The names of the generated elaboration routines; the binder's -L<prefix> replaces them.
inline std::string Init_Routine_Name = "adainit";
inline std::string Final_Routine_Name = "adafinal";
inline std::string Main_Routine_Name = "ada_main";

// --- Configuration switches
//
// The compilation-mode settings the compiler proper saves and restores per unit: the
// language version and the other settings a configuration pragma may change.

inline bool Assertions_Enabled = false;
inline bool Dynamic_Elaboration_Checks = false;
inline char Default_SSO = ' ';
inline char Uneval_Old = 'E';

struct Config_Switches_Type {
  Language_Version Ada_Version;
  bool Assertions_Enabled;
  bool Dynamic_Elaboration_Checks;
  char Default_SSO;
  char Uneval_Old;
};

Config_Switches_Type Save_Config();
void Restore_Config(const Config_Switches_Type& saved);
// The current switches become those a unit starts from (what the configuration pragmas file
// established).
void Register_Config();
// An internal unit gets all extensions and the fixed settings of the run time; any other
// unit the registered ones.
void Set_Config_For_Unit(bool internal_unit, bool main_unit);

inline bool All_Extensions_Allowed() {
  return Ada_Version == Ada_With_All_Extensions;
}
inline bool Core_Extensions_Allowed() {
  return Ada_Version > Ada_2022;
}

} // namespace Opt
