// Unit Lib: the units table of the compiling clients, one Unit_Info per entered compilation
// unit indexed from Main_Unit (0), with the index from unit names to unit numbers, the units
// a location or a node belongs to, the extended-main-unit tests, per-unit counters and serial
// numbers and the text of the token at a location. The tools of this system start it empty
// and never enter a unit; a unit number outside 0 .. Last_Unit reads a default record
// (No_Source_File, Empty, No_Name, zeros) and writes nothing, so nothing reads past the table.
#pragma once

#include "ada/frontend/sinput.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Lib {

using Sinput::Source_File_Index;
using Sinput::Unit_Number;
using Types::Int;
using Types::Name_Id;
using Types::Node_Id;
using Types::Source_Ptr;

inline constexpr Unit_Number Main_Unit = 0;
using Sinput::No_Unit;

struct Unit_Info {
  Name_Id Unit_File_Name;
  Name_Id Unit_Name;
  Int Client_3;
  Int Client_4;
  Source_File_Index Source_Index;
  Node_Id Cunit;
  Node_Id Cunit_Entity;
  Int Client_8;
  Int Client_9;
  Int Client_10;
  Int Client_11;
  Int First_Counter;
  Int Second_Counter;
  Int Serial_Number;
  uint32_t Version;
  Int Client_16;
  uint8_t Error_State; // 0 none, 1 an error, 2 an error to be ignored
  bool Client_Flag[6];
  bool Class_Flag;
  bool Internal_Unit;
  bool Qualified_Unit;
};

// The record a unit number outside the table reads.
Unit_Info Default_Unit_Info();

using Units_Table = Table::Table<Unit_Info, 0, 30, 100>;
extern Units_Table Units;

// --- Globals
inline Unit_Number Current_Unit = Main_Unit;
inline bool Semantic_Phase = false;
inline bool Parsing_In_Main_Source = false;
inline Node_Id Main_Entity = Types::Empty;
// Analysis has started: messages on one line are no longer parser cascades.
inline bool Past_Parsing = false;

enum Extended_Order : uint8_t { Before, Same, After, Unrelated };

// --- Field access
Unit_Number Last_Unit();
// Whether X names a loaded source (the default record's No_Source_File does not).
bool Is_Loaded_Source(Source_File_Index x);
Name_Id Unit_File_Name_Of(Unit_Number u);
Name_Id Unit_Name_Of(Unit_Number u);
Source_File_Index Source_Index_Of(Unit_Number u);
Node_Id Cunit_Of(Unit_Number u);
Node_Id Cunit_Entity_Of(Unit_Number u);
uint8_t Error_State_Of(Unit_Number u);
bool Class_Flag_Of(Unit_Number u);
bool Internal_Unit_Of(Unit_Number u);
bool Qualified_Unit_Of(Unit_Number u);
Int First_Counter_Of(Unit_Number u);
Int Second_Counter_Of(Unit_Number u);
Int Serial_Number_Of(Unit_Number u);
// Client values 3, 4, 8, 9, 10, 11 and 16; flags 0 .. 5.
Int Client_Value_Of(Unit_Number u, int which);
bool Client_Flag_Of(Unit_Number u, int which);
void Set_Cunit(Unit_Number u, Node_Id n);
// Also marks the entity as a compilation unit.
void Set_Cunit_Entity(Unit_Number u, Node_Id e);
void Set_Error_State(Unit_Number u, uint8_t state);
// Only the settable client values (9, 10, 11, 16).
void Set_Client_Value(Unit_Number u, int which, Int value);
void Set_Client_Flag(Unit_Number u, int which, bool value);

// Appends a unit made by a client (the settable fields above cover the rest); its name goes
// through Enter_Unit_Name.
Unit_Number Add_Unit(const Unit_Info& info);

// --- Names
void Rename_Unit(Unit_Number u, Name_Id n);
void Enter_Unit_Name(Unit_Number u, Name_Id n);
bool Has_Unit_Named(Name_Id n);
Unit_Number Unit_Named(Name_Id n);  // No_Unit when the index holds none
void Drop_Last_Unit(Unit_Number u); // "lib.adb:1136"

// --- Units of nodes and locations
Unit_Number Unit_Of_Cunit(Node_Id n); // "lib.adb:786"; Program_Error at line 798
Unit_Number Unit_Of_Entity(Node_Id e);
Unit_Number Unit_Of_Location(Source_Ptr s, bool follow_templates, bool follow_stubs);
Unit_Number Source_Unit_Of(Source_Ptr s);
Unit_Number Source_Unit_Of_Node(Node_Id n);
Unit_Number Code_Unit_Of(Source_Ptr s);
Unit_Number Code_Unit_Of_Node(Node_Id n);
Unit_Number Top_Code_Unit_Of(Source_Ptr s);
Unit_Number Top_Code_Unit_Of_Node(Node_Id n);

Extended_Order Extended_Unit_Order(Source_Ptr s1, Source_Ptr s2); // Program_Error at 511
bool Precedes_In_Extended_Unit(Source_Ptr s1, Source_Ptr s2);
bool Precedes_In_Extended_Unit_Node(Node_Id n1, Node_Id n2);
bool Shares_Extended_Unit(Source_Ptr s1, Source_Ptr s2);
bool Shares_Extended_Unit_Node(Node_Id n1, Node_Id n2);
bool Within_Extended_Main_Code(Source_Ptr s);
bool Within_Extended_Main_Code_Node(Node_Id n);
bool Within_Extended_Main_Source(Source_Ptr s);
bool Within_Extended_Main_Source_Node(Node_Id n); // "lib.adb:894"
bool Same_Code_Unit(Node_Id n1, Node_Id n2);
bool Same_Source_Unit(Node_Id n1, Node_Id n2);
bool Declared_In_Main_Unit(Node_Id e);

bool Class_Flag_At(Source_Ptr s);
bool Internal_Unit_At(Source_Ptr s);
bool Qualified_Unit_At(Source_Ptr s);
bool Class_Flag_At_Node(Node_Id n);
bool Internal_Unit_At_Node(Node_Id n);
bool Qualified_Unit_At_Node(Node_Id n);

// --- Counters and serial numbers of Current_Unit
void Add_To_First_Counter(Int amount);
void Add_To_Second_Counter(Int amount);
Int Next_Serial_Number();
void Raise_Serial_Number(Int value); // "lib.adb:1228"
std::string Version_Image(Unit_Number u);

// The token at S and the bounds of its text: First .. Last, Last = First - 1 when empty.
struct Token_Text {
  std::string Text;
  Source_Ptr First, Last;
};
Token_Text Token_Text_At(Source_Ptr s);

// The listing of all units sorted by name: unit name, file name and time stamp, or with
// FILE_NAMES_ONLY the file names of the units that are not internal.
void List_Units(bool file_names_only);
// One line on U and N (PREFIX, unit name, numbers, kinds), then the with clauses of U when
// WITH_CLAUSES ("lib.adb:1329" for one without its library unit).
void Dump_Unit(Unit_Number u, Node_Id n, std::string_view prefix, bool with_clauses);

// --- Compilation tables: what a compilation records for its later phases (switches to
// report, linker options, notes, version references, the units being loaded).

struct Linker_Option_Line {
  Stringt::String_Id Option;
  Unit_Number Owner_Unit; // Current_Unit when it was added
};

// A recorded switch: one heap block of its bounds followed by its characters. A null
// reference (no block) stands for no string. The blocks are never released, so a reference
// stays valid after the table is emptied; each links the one made before it.
struct String_Ref {
  struct Block {
    const Block* Previous;
    Int First, Last;
  };
  const Block* Bounds;

  bool Is_Null() const { return Bounds == nullptr; }
  Int First() const { return Bounds->First; }
  Int Last() const { return Bounds->Last; }
  std::string_view Text() const;
};

struct Load_Stack_Entry {
  Int Unit;
  Int With_Node;
};

using Restriction_Attribute_Dependences_Table = Table::Table<Int, 0, 10, 100>;
using Linker_Option_Lines_Table = Table::Table<Linker_Option_Line, 1, 5, 200>;
using Notes_Table = Table::Table<Node_Id, 1, 100, 200>;
using Compilation_Switches_Table = Table::Table<String_Ref, 1, 30, 100>;
using Load_Stack_Table = Table::Table<Load_Stack_Entry, 0, 10, 100>;
using Version_Ref_Table = Table::Table<Int, 1, 20, 100>;
extern Restriction_Attribute_Dependences_Table Restriction_Attribute_Dependences;
extern Linker_Option_Lines_Table Linker_Option_Lines;
extern Notes_Table Notes;
extern Compilation_Switches_Table Compilation_Switches;
extern Load_Stack_Table Load_Stack;
extern Version_Ref_Table Version_Ref;

inline bool Recording_Switches = true;

// Stores a copy of SWITCH_TEXT, indexed from FIRST, while recording is on; "-fRTS..." is
// stored as "--RTS...". The copies are never released.
void Record_Compilation_Switch(std::string_view switch_text, Int first = 1);
void Suspend_Switch_Recording();
void Resume_Switch_Recording();
Int Last_Compilation_Switch();
// The stored reference of switch N; the null reference outside 1 .. Last_Compilation_Switch.
String_Ref Compilation_Switch(Int n);

void Add_Linker_Option(Stringt::String_Id option);
// Rewrites the option of the lowest-numbered line that starts with PREFIX (keeping its
// owner), else appends; an empty prefix always appends.
void Replace_Or_Add_Linker_Option(Stringt::String_Id option, std::string_view prefix);
// Stores a note pragma of the extended main code unit, unless it lies in an instance's copy.
void Add_Note(Node_Id n);
void Add_Version_Reference(Int value);

// --- State
// Start-up: every table empty, every index bucket empty, switches recorded.
void Initialize();
// Empties the linker options, notes, load stack, units and switches; the name index, the
// restriction attribute dependences and the version references stay.
void Reset_Tables();
// Shrinks and locks the linker options, the load stack and the units; unlocking keeps them.
void Lock_Tables();
void Unlock_Tables();

} // namespace Lib
