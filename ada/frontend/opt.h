// Unit Opt: the process-wide option settings of the Ada tools, plain variables with fixed
// start values. Switch scanners write them; every unit that decides something by an option
// reads them directly. This holds the settings the shared units read (tables, names, files,
// messages, library information); the tools' own settings join it with the tools.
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

// Style checking as a whole (-voley and its forms): the scanners call their style checks
// only while it is on.
inline bool Style_Check = false;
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
inline bool Style_Checking = false;

// Listing hooks; no program of this system sets them.
inline void (*Create_Listing_File_Hook)(std::string_view name) = nullptr;
inline void (*Write_Listing_Line_Hook)(std::string_view line) = nullptr;
inline void (*Close_Listing_File_Hook)() = nullptr;

} // namespace Opt
