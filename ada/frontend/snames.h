// Unit Snames: the predefined names. Initialize enters one fixed list of 955 names right
// after the one-character names, so every predefined name has the same Name_Id in every run
// of every tool (Name_Abort, Name_uParent for "_parent", Name_Op_Add for "Oadd"), and the
// tools compare names with them by identifier. The list, its sections and the enumerations
// come from snames.def through the generated snames_data.h.
#pragma once

#include "ada/frontend/snames_data.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <cstdint>

namespace Snames {

// The convention identifiers known besides the convention names.
inline Table::Table<Convention_Id_Entry, 1, 50, 200> Name_Convention_Identifiers{
    "Name_Convention_Identifiers", "table", "snames:40"};

// Unit start-up: the convention identifiers table, empty.
void Elaborate();
// Enters the list ("snames:1300" unless the name table held exactly the one-character
// names) and the seven start-up convention identifiers.
void Initialize();
void Record_Convention_Identifier(Name_Id name, Convention_Id convention);

// --- Section tests (no check of the identifier)

bool Is_Attribute_Name(Name_Id n); // elab_subp_body only with its switch
bool Is_Configuration_Pragma_Name(Name_Id n);
bool Is_Pragma_Name(Name_Id n);
bool Is_Convention_Name(Name_Id n);
bool Is_Function_Attribute_Name(Name_Id n);
bool Is_Procedure_Attribute_Name(Name_Id n);
bool Is_Entity_Attribute_Name(Name_Id n);
bool Is_Type_Attribute_Name(Name_Id n);
bool Is_Internal_Attribute_Name(Name_Id n);
bool Is_Special_Name_A(Name_Id n);
bool Is_Locking_Policy_Name(Name_Id n);
bool Is_Queuing_Policy_Name(Name_Id n);
bool Is_Task_Dispatching_Policy_Name(Name_Id n);
bool Is_Partition_Elaboration_Policy_Name(Name_Id n);
bool Is_Operator_Name(Name_Id n);
// A reserved word of Opt::Ada_Version ("namet:155" on an invalid identifier).
bool Is_Keyword_Name(Name_Id n);

// --- Mappings

Attribute_Id Attribute_Id_Of(Name_Id n);   // Program_Error "snames:1104" for other names
Pragma_Id Pragma_Id_Of(Name_Id n);         // Pragma_Unknown for other names
Convention_Id Convention_Id_Of(Name_Id n); // Program_Error "snames:1155" for other names
Name_Id Convention_Name_Of(Convention_Id c);
uint8_t Locking_Policy_Id_Of(Name_Id n);
uint8_t Queuing_Policy_Id_Of(Name_Id n);
uint8_t Task_Dispatching_Policy_Id_Of(Name_Id n);

} // namespace Snames
