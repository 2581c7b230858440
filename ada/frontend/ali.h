// Unit ALI: what the build driver, the library lister, the cleaner, the link driver and the
// binder know of earlier compilations. ALI.Scan_ALI reads the text of one library
// information file (written by the compiler proper beside each object) into new rows of the
// process-wide tables below: one row per file, per unit, with line, source dependency,
// compiler argument, linker option, note, no-dependence name, interrupt state, dispatching
// line and CUDA kernel, and the invocation graph's constructs, relations and signatures.
// Rows refer to each other by index ranges (an ALI row to its units and dependencies, a unit
// to its with rows, arguments and invocation data); the name table leads back, the int info
// of an ALI file name holding its row and that of a unit name the unit row read last.
//
// A malformed file ends the program with status 4 after a report on standard error that
// shows the line and marks the position; a caller that can recover asks for the exception
// Bad_ALI_Format instead.
#pragma once

#include "ada/frontend/casing.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/restrict.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/htable.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ALI {

using Types::Int;
using Types::Name_Id;
using Types::No_Name;
using File_Name_Type = Name_Id;
using Unit_Name_Type = Name_Id;

// --- Identifiers: rows of the tables whose first index is 1; 0 is none.

using ALI_Id = Int;
using Unit_Id = Int;
using With_Id = Int;
using Arg_Id = Int;
using Sdep_Id = Int;
using IC_Id = Int;
using IR_Id = Int;
using IS_Id = Int;
inline constexpr Int No_ALI_Id = 0;
inline constexpr Int No_Unit_Id = 0;
inline constexpr Int No_IC_Id = 0;
inline constexpr Int No_IR_Id = 0;
inline constexpr Int No_IS_Id = 0;

inline bool Present(Int id) {
  return id != 0;
}

inline constexpr Ada::Exceptions::Exception_Data Bad_ALI_Format_Data{nullptr, "ALI.BAD_ALI_FORMAT"};
inline constexpr Ada::Exceptions::Exception_Id Bad_ALI_Format = &Bad_ALI_Format_Data;

// --- Invocation graph enumerations; each value has one letter in library files.

enum Invocation_Kind : uint8_t {
  Accept_Alternative,
  Access_Taken,
  Call,
  Controlled_Adjustment,
  Controlled_Finalization,
  Controlled_Initialization,
  Default_Initial_Condition_Verification,
  Initial_Condition_Verification,
  Instantiation,
  Internal_Controlled_Adjustment,
  Internal_Controlled_Finalization,
  Internal_Controlled_Initialization,
  Invariant_Verification,
  Postcondition_Verification,
  Protected_Entry_Call,
  Protected_Subprogram_Call,
  Task_Activation,
  Task_Entry_Call,
  Type_Initialization,
  No_Invocation,
};
enum Invocation_Construct_Kind : uint8_t {
  Elaborate_Body_Procedure,
  Elaborate_Spec_Procedure,
  Regular_Construct
};
enum Declaration_Placement_Kind : uint8_t { In_Body, In_Spec, No_Declaration_Placement };
enum Invocation_Graph_Encoding_Kind : uint8_t {
  Endpoints_Encoding,
  Full_Path_Encoding,
  No_Encoding
};
enum Invocation_Graph_Line_Kind : uint8_t {
  Invocation_Construct_Line,
  Invocation_Graph_Attributes_Line,
  Invocation_Relation_Line
};

char Invocation_Kind_To_Code(Invocation_Kind k);
char Invocation_Construct_Kind_To_Code(Invocation_Construct_Kind k);
char Declaration_Placement_Kind_To_Code(Declaration_Placement_Kind k);
char Invocation_Graph_Encoding_Kind_To_Code(Invocation_Graph_Encoding_Kind k);
char Invocation_Graph_Line_Kind_To_Code(Invocation_Graph_Line_Kind k);
// A letter that stands for no value gives false.
bool Code_To_Invocation_Kind(char c, Invocation_Kind& k);
bool Code_To_Invocation_Construct_Kind(char c, Invocation_Construct_Kind& k);
bool Code_To_Declaration_Placement_Kind(char c, Declaration_Placement_Kind& k);
bool Code_To_Invocation_Graph_Encoding_Kind(char c, Invocation_Graph_Encoding_Kind& k);
bool Code_To_Invocation_Graph_Line_Kind(char c, Invocation_Graph_Line_Kind& k);

// Upper-case images for dumps ("TYPE_INITIALIZATION").
std::string_view Image(Invocation_Kind k);
std::string_view Image(Invocation_Construct_Kind k);
std::string_view Image(Declaration_Placement_Kind k);
std::string_view Image(Invocation_Graph_Encoding_Kind k);

// --- Records

// An array indexed First .. Last.
template <typename T, int First, int Last> struct Index_Array {
  T Items[Last - First + 1];
  T& operator[](int i) { return Items[i - First]; }
  const T& operator[](int i) const { return Items[i - First]; }
};

using Restrict::Restriction_Kind;

// The restrictions of one file, or of all files read.
struct Restrictions_Info {
  Index_Array<bool, 0, 99> Set;
  Index_Array<Int, 90, 99> Value;
  Index_Array<bool, 0, 99> Violated;
  Index_Array<Int, 90, 99> Count;    // for the maximum-checked ones the largest
  Index_Array<bool, 90, 99> Unknown; // Count is only a lower bound
};
inline constexpr Restrictions_Info No_Restrictions = {};

enum Main_Program_Type : uint8_t { None, Proc, Func };
enum Unit_Type : uint8_t { Is_Spec, Is_Body, Is_Spec_Only, Is_Body_Only };

inline constexpr Int Version_Text_Max = 256;

struct ALI_Record {
  File_Name_Type ALI_File_Name;
  File_Name_Type Object_Full_Name;
  File_Name_Type Source_File;
  char Version_Text[Version_Text_Max];
  Int Version_Length;
  bool SAL_Interface;
  Unit_Id First_Unit, Last_Unit; // no unit: 0 and -1
  Sdep_Id First_Sdep, Last_Sdep;
  Main_Program_Type Main_Program;
  Int Main_Priority;
  Int Main_CPU;
  Int Time_Slice_Value;
  char WC_Encoding;
  char Locking_Policy;
  char Partition_Elaboration_Policy;
  char Queuing_Policy;
  char Task_Dispatching_Policy;
  bool Compile_Errors;
  bool Voleprove_Mode;
  bool Interrupts_Default_To_System;
  bool No_Component_Reordering;
  bool No_Object;
  bool Normalize_Scalars;
  char Default_SSO;
  bool Unit_Exception_Table;
  bool Zero_Cost_Exceptions;
  Restrictions_Info Restrictions;
  Int First_CUDA_Kernel, Last_CUDA_Kernel;
  Int First_Interrupt_State, Last_Interrupt_State;
  Int First_Specific_Dispatching, Last_Specific_Dispatching;
  Invocation_Graph_Encoding_Kind Invocation_Graph_Encoding;
};

struct Unit_Record {
  ALI_Id Owning_ALI;
  Unit_Name_Type Unit_Name;
  File_Name_Type Source_File;
  bool Preelaborable;
  bool No_Elab_Code;
  bool Pure;
  bool Dynamic_Elab;
  bool Elaborate_Body;
  bool Elab_Entity_Set;
  bool Has_RACW;
  bool Remote_Types;
  bool Serious_Errors;
  bool Shared_Passive;
  bool RCI;
  bool Predefined;
  bool Internal;
  With_Id First_With, Last_With;
  Arg_Id First_Arg, Last_Arg;
  IC_Id First_Invocation_Construct, Last_Invocation_Construct;
  IR_Id First_Invocation_Relation, Last_Invocation_Relation;
  ::ALI::Unit_Type Unit_Type;
  bool Is_Generic;
  char Unit_Kind; // 'p' package, 's' subprogram, ' ' when the U line says neither
  char Version[8];
  Casing::Casing_Type Identifier_Casing;
  Casing::Casing_Type Keyword_Casing;
  Int Elab_Position;
  bool Init_Scalars;
  bool SAL_Interface;
  bool Directly_Scanned;
  bool Body_Needed_For_SAL;
  bool Elaborate_Body_Desirable;
  char Optimize_Alignment;
  bool Has_Finalizer;
  Int Primary_Stack_Count, Secondary_Stack_Count;
};

struct With_Record {
  Unit_Name_Type Unit_Name;
  File_Name_Type Source_File;
  File_Name_Type ALI_File;
  bool Elaborate;
  bool Elaborate_All;
  bool Elab_All_Desirable;
  bool Elab_Desirable;
  bool SAL_Interface;
  bool Implicit_With;
  bool Limited_With;
};

struct Sdep_Record {
  File_Name_Type Source_File;
  Types::Time_Stamp Time_Stamp;
  Types::Word Checksum;
  bool Dummy_Time_Stamp;
  Name_Id Subunit_Name;
  Unit_Name_Type Unit_Name;
  File_Name_Type Reference_File;
  Int Start_Line;
};

// One compiler argument: an owned copy (malloc'd; null with length 0 once released).
struct Argument {
  char* Text;
  Int Length;
  std::string_view View() const { return {Text ? Text : "", static_cast<std::size_t>(Length)}; }
};

struct Linker_Option_Record {
  Name_Id Option_Text; // every L line's text followed by a NUL, as one new name
  Unit_Id Option_Unit;
  bool Internal_File;
};

struct Note_Record {
  char Note_Kind;
  Int Source_Line;
  Int Source_Column;
  File_Name_Type Source_File;
  Name_Id Argument_Text;
};

struct No_Dep_Record {
  ALI_Id ALI;
  Unit_Name_Type Unit_Name;
};

struct Interrupt_State_Record {
  Int Interrupt_Number;
  char State;
  Int Pragma_Line;
};

struct Specific_Dispatching_Record {
  char Dispatching_Policy;
  Int First_Priority;
  Int Last_Priority;
  Int Pragma_Line;
};

struct Invocation_Signature_Record {
  Int Column;
  Int Line;
  Name_Id Locations;
  Name_Id Name;
  Name_Id Scope;
  bool operator==(const Invocation_Signature_Record&) const = default;
};

struct Invocation_Construct_Record {
  Declaration_Placement_Kind Body_Placement;
  Invocation_Construct_Kind Kind;
  IS_Id Signature;
  Declaration_Placement_Kind Spec_Placement;
};

struct Invocation_Relation_Record {
  Name_Id Extra;
  IS_Id Invoker;
  Invocation_Kind Kind;
  IS_Id Target;
};

// The cross-reference tables are allocated and reset but never filled (reading stops at the
// first X line).
struct Xref_Row {
  Int Unused;
};

// --- The tables

// clang-format off
inline Table::Table<ALI_Record, 1, 500, 200> ALIs{"ALIs", "table", "ali:297"};
inline Table::Table<Name_Id, 0, 100, 200> Cuda_Kernels{"Cuda_Kernels", "table", "ali:320"};
inline Table::Table<Unit_Record, 1, 100, 200> Unit{"Unit", "table", "ali:343"};
inline Table::Table<Interrupt_State_Record, 0, 100, 200> Interrupt_States{"Interrupt_States", "table", "ali:366"};
inline Table::Table<Specific_Dispatching_Record, 0, 100, 200> Priority_Specific_Dispatching{"Priority_Specific_Dispatching", "table", "ali:389"};
inline Table::Table<With_Record, 1, 5000, 200> Withs{"Withs", "table", "ali:412"};
inline Table::Table<Argument, 1, 1000, 100> Args{"Args", "table", "ali:435"};
inline Table::Table<Linker_Option_Record, 0, 200, 400> Linker_Options{"Linker_Options", "table", "ali:458"};
inline Table::Table<Note_Record, 0, 200, 400> Notes{"Notes", "table", "ali:481"};
inline Table::Table<No_Dep_Record, 0, 200, 400> No_Deps{"No_Deps", "table", "ali:504"};
inline Table::Table<Sdep_Record, 1, 5000, 200> Sdep{"Sdep", "table", "ali:527"};
inline Table::Table<Xref_Row, 1, 50, 300> Xref_Section{"Xref_Section", "table", "ali:550"};
inline Table::Table<Xref_Row, 1, 500, 300> Xref_Entity{"Xref_Entity", "table", "ali:573"};
inline Table::Table<Xref_Row, 1, 2000, 300> Xref{"Xref", "table", "ali:596"};
inline Table::Table<Invocation_Construct_Record, 1, 2500, 200> Invocation_Constructs{"Invocation_Constructs", "table", "ali:619"};
inline Table::Table<Invocation_Relation_Record, 1, 2500, 200> Invocation_Relation{"Invocation_Relation", "table", "ali:642"};
inline Table::Table<Invocation_Signature_Record, 1, 2500, 200> Invocation_Signatures{"Invocation_Signatures", "table", "ali:665"};
// clang-format on

// --- The version texts of E lines: 99 buckets, h := h * 2 + code modulo 2**32.

struct Version_Hash {
  int64_t operator()(const std::string& text) const;
};
inline constexpr int Version_Buckets = 99;
using Version_Set = Vole::HTable::Simple_HTable<std::string, bool, Version_Buckets, Version_Hash>;
extern Version_Set Referenced_Versions;

// --- Partition settings gathered over all files read (set, never cleared, by the reader)

inline bool Dynamic_Elaboration_Checks_Specified = false;
inline char Locking_Policy_Specified = ' ';
inline bool No_Normalize_Scalars_Specified = false;
inline bool No_Object_Specified = false;
inline bool No_Component_Reordering_Specified = false;
inline bool Voleprove_Mode_Specified = false;
inline bool Interrupts_Default_To_System_Specified = false;
inline bool Normalize_Scalars_Specified = false;
inline char Partition_Elaboration_Policy_Specified = ' ';
inline char Queuing_Policy_Specified = ' ';
inline bool Default_SSO_Specified = false;
inline char Task_Dispatching_Policy_Specified = ' ';
inline bool Unreserve_All_Interrupts_Specified = false;
inline bool Exception_Mechanism_Specified = false;

// --- Values of the reader that outlive resets

inline Sdep_Id First_Sdep_Entry = 1;
inline bool Stack_Check_Switch_Seen = false;
inline Restrictions_Info Cumulative_Restrictions = {};
inline bool Initialize_Scalars_Used = false;

// --- Start-up, reset and reading

// Unit start-up: the tables in their order, the version texts and the signature map empty.
// Registers Bad_ALI_Format.
void Initialize();

// Before the first read (all callers but the cleaner): the int info of the ALI file and
// unit names read goes back to 0, argument texts are released, the tables but
// Cuda_Kernels, Interrupt_States, Priority_Specific_Dispatching and Args become empty
// (Linker_Options and Notes with a placeholder row 0), the partition settings start again.
void Reset_ALI_Tables();

// Reads TEXT, the file's contents whose last character is the end-of-file character
// (Osint::EOF_Character), into a new ALIs row and returns it. RAISE_ON_ERROR: a format
// error raises Bad_ALI_Format (the rows read so far stay) and a duplicated unit name is
// accepted. SKIPPED_KEYS: upper-case keys whose lines are passed over (never 'U').
// TOLERATE_ERRORS: malformed fields and lines are repaired or skipped where possible.
ALI_Id Scan_ALI(File_Name_Type file_name, std::string_view text, bool raise_on_error,
                std::string_view skipped_keys = "X", bool tolerate_errors = false,
                bool directly_scanned = false);
ALI_Id Scan_ALI(File_Name_Type file_name, const Osint::Text_Buffer& text, bool raise_on_error,
                std::string_view skipped_keys = "X", bool tolerate_errors = false,
                bool directly_scanned = false);
// Scan_ALI raising on a format error, which gives No_ALI_Id instead of ending the program:
// for the tools that go on without a file they cannot read (the rows read so far stay).
ALI_Id Scan_ALI_Or_None(File_Name_Type file_name, const Osint::Text_Buffer& text,
                        std::string_view skipped_keys = "X", bool tolerate_errors = false);

// --- Invocation graph

inline Invocation_Graph_Encoding_Kind Current_Invocation_Graph_Encoding = No_Encoding;

// Failed checks raise Ada.Assertions.Assertion_Error naming "ali" and a line.
void Add_Invocation_Construct(Declaration_Placement_Kind body_placement,
                              Invocation_Construct_Kind kind, IS_Id signature,
                              Declaration_Placement_Kind spec_placement, bool update_units);
void Add_Invocation_Relation(Name_Id extra, IS_Id invoker, Invocation_Kind kind, IS_Id target,
                             bool update_units);
IS_Id Invocation_Signature_Of(Int column, Int line, Name_Id locations, Name_Id name, Name_Id scope);
uint32_t Hash_Invocation_Signature(const Invocation_Signature_Record& rec);
void Set_Invocation_Graph_Encoding(Invocation_Graph_Encoding_Kind kind, bool update_units);
Invocation_Graph_Encoding_Kind Invocation_Graph_Encoding();
// The bucket count of the signature map (500 at start, doubling above 1.5 per bucket).
std::size_t Invocation_Signature_Map_Buckets();

using IC_Proc = void (*)(IC_Id);
using IR_Proc = void (*)(IR_Id);
void For_Each_Invocation_Construct(IC_Proc processor);
void For_Each_Invocation_Construct(Unit_Id u, IC_Proc processor);
void For_Each_Invocation_Relation(IR_Proc processor);
void For_Each_Invocation_Relation(Unit_Id u, IR_Proc processor);

Declaration_Placement_Kind Body_Placement(IC_Id ic);
Invocation_Construct_Kind Kind(IC_Id ic);
IS_Id Signature(IC_Id ic);
Declaration_Placement_Kind Spec_Placement(IC_Id ic);
Name_Id Extra(IR_Id ir);
IS_Id Invoker(IR_Id ir);
Invocation_Kind Relation_Kind(IR_Id ir);
IS_Id Target(IR_Id ir);
Int Column(IS_Id is);
Int Line(IS_Id is);
Name_Id Locations(IS_Id is);
Name_Id Name(IS_Id is);
Name_Id Scope(IS_Id is);

// --- The canonical dump of the rows a reading added, one field per line

// The tables' Last before a reading.
struct Table_Marks {
  Int ALIs, Cuda_Kernels, Unit, Interrupt_States, Priority_Specific_Dispatching, Withs, Args,
      Linker_Options, Notes, No_Deps, Sdep, Invocation_Constructs, Invocation_Relation,
      Invocation_Signatures;
};
Table_Marks Mark_Tables();
// Every row added since MARKS, on the current output.
void Dump_Rows_Since(const Table_Marks& marks);
// The partition settings, the reader's process-wide values and Cumulative_Restrictions.
void Dump_Settings();

} // namespace ALI
