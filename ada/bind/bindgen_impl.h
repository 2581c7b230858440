// What the files of the binder file writer share: the line buffer and its routines, the
// names and flags computed before the spec is written, and the writers of the body's sections.
// Only the bindgen*.cc files include it.
#pragma once

#include "ada/frontend/ali.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <span>
#include <string>
#include <string_view>

namespace Bindgen {

using ALI::Unit_Id;
using Types::Int;
using Types::Name_Id;
using Order_View = std::span<const Unit_Id>;

// --- The line being assembled, written at once by Flush_Line

inline std::string Line_Buffer;

void Append_Text(std::string_view text);
void Append_Char(char c);
void Append_Int(long n);
void Append_Boolean(bool b);
void Flush_Line();
void Replace_Last_Two(std::string_view text);
// U's index in the unit table, padded with "0" to the table's width up to three digits.
void Append_Unit_Number(Unit_Id u);
// "E" and U's number: the name of U's elaboration counter.
void Append_Counter(Unit_Id u);
// NAME without its "%s" or "%b", each '.' as "__".
void Append_Unit_Name(Name_Id name);
// "_ada_" and the main unit's name as Append_Unit_Name writes it.
void Append_Main_Program_Name();

// TEXT with every quotation mark doubled, so that it stays one Ada string literal.
std::string Quoted(std::string_view text);

// --- Settings of one binder file, computed before the spec is written

struct Derived_Flags {
  bool Uses_Tasking_Runtime = false;
  bool Uses_Restricted_Stages = false;
  bool Uses_Interrupts = false;
  bool Uses_Dispatching_Domains = false;
  bool Uses_Restrictions_Unit = false;
  bool Uses_Multiprocessor_Startup = false;
  bool Uses_Version_Control = false;
  bool Uses_Command_Line = false;
  bool Library_Finalization_Needed = false;
  Int Default_Stack_Count = 0;
  bool Finalize_Library_Written = false;
  bool Bind_Env_Written = false;
};
inline Derived_Flags Flags;

inline std::string Binder_Package_Name;
inline std::string Main_Function_Name;

// One letter per interrupt number and per priority, indexed from 0.
inline Table::Table<char, 0, 100, 200> IS_Pragma_Settings{"IS_Pragma_Settings", "table.adb",
                                                          "bindgen.adb:145"};
inline Table::Table<char, 0, 100, 200> PSD_Pragma_Settings{"PSD_Pragma_Settings", "table.adb",
                                                           "bindgen.adb:159"};

// --- Conditions tested in more than one place

// Neither -n nor -L: the binder file holds the program's entry point.
bool Main_Bound();
bool Restriction_Set(Restrict::Restriction_Kind r);
// Some with line of the closure names the interface of a stand-alone library.
bool Withed_SAL_Interface();
// The target checks stack limits and some compilation (or the target by default) asked.
bool Stack_Limit_Checked();
// The spec of U when U is a body (the next row of the unit table), else U.
Unit_Id Spec_Of(Unit_Id u);
// "-D" as given, or the run time's default.
std::string Secondary_Stack_Size_Text();

// --- The writers of the body's sections

void Write_Elaboration_Routine(Order_View order);
void Write_Object_And_Option_List(Order_View order);

} // namespace Bindgen
