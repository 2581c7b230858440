/*
 * Enters the predefined names in a fixed order and then classifies and maps names by arithmetic on
 * their identifiers. Most tests compare a name with the bounds of a section, and most mappings
 * subtract the section's first name, so the order of the list, the constants and the enumerations
 * must agree. Initialize has to run before other names are entered. Conventions also use a table
 * that grows at run time: Record_Convention_Identifier adds to it, and Is_Convention_Name and
 * Convention_Id_Of search it.
 */
#include "ada/frontend/snames.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/rtl/exceptions.h"

#include <cstring>
#include <string_view>

namespace Snames {

namespace {

constexpr bool In(Name_Id n, Name_Id first, Name_Id last) {
  return n >= first && n <= last;
}

} // namespace

void Elaborate() {
  Name_Convention_Identifiers.Init();
}

void Initialize() {
  std::string_view rest = Preset_Names;
  Name_Id last = Types::No_Name;
  // Each name ends with '#', and an empty name ends the list: "a#bc##" yields lengths 1, 2 and
  // then 0. The loop relies on that closing pair.
  for (std::size_t end; (end = rest.find('#')) != 0; rest.remove_prefix(end + 1)) {
    Namet::Name_Buffer.Length = static_cast<Types::Int>(end);
    std::memcpy(Namet::Name_Buffer.Chars, rest.data(), end);
    last = Namet::Lookup_Or_Enter_Name(Namet::Name_Buffer);
  }
  // One name too many or too few, or a name that was already in the table, would shift the
  // identifiers and make the section tests answer for the wrong names.
  Ada::Assertions::Assert(last == Last_Predefined_Name, "snames:1300");
  // Emptied again so that a repeated Initialize does not keep earlier identifiers or enter the
  // start-up ones twice.
  Name_Convention_Identifiers.Init();
  for (const Convention_Id_Entry& e : Start_Convention_Identifiers)
    Name_Convention_Identifiers.Append(e);
}

void Record_Convention_Identifier(Name_Id name, Convention_Id convention) {
  // Duplicates are not looked for; the searches run upwards from 1, so the earliest entry for a
  // name decides.
  Name_Convention_Identifiers.Append({name, convention});
}

bool Is_Attribute_Name(Name_Id n) {
  // The switch affects only this test: Attribute_Id_Of maps the name either way.
  return In(n, First_Attribute_Name, Last_Type_Attribute_Name) &&
         (n != Name_Elab_Subp_Body || Opt::Elab_Subp_Body_Attribute_Allowed);
}

bool Is_Configuration_Pragma_Name(Name_Id n) {
  return In(n, First_Configuration_Pragma_Name, Last_Configuration_Pragma_Name) ||
         n == Name_Default_Scalar_Storage_Order || n == Name_Fast_Math;
}

bool Is_Pragma_Name(Name_Id n) {
  if (In(n, First_Configuration_Pragma_Name, Last_Pragma_Name))
    return true;
  for (Name_Id extra : Pragma_Extra_Names)
    if (n == extra)
      return true;
  return false;
}

bool Is_Convention_Name(Name_Id n) {
  // Convention C is a one-character name, whose identifier is First_Name_Id plus the character
  // code, so it lies outside the section.
  if (In(n, First_Convention_Name, Last_Convention_Name) || n == Types::First_Name_Id + 'c')
    return true;
  for (Types::Int j = 1; j <= Name_Convention_Identifiers.Last(); ++j)
    if (Name_Convention_Identifiers[j].Name == n)
      return true;
  return false;
}

bool Is_Function_Attribute_Name(Name_Id n) {
  return In(n, First_Function_Attribute_Name, Last_Function_Attribute_Name);
}

bool Is_Procedure_Attribute_Name(Name_Id n) {
  return In(n, First_Procedure_Attribute_Name, Last_Procedure_Attribute_Name);
}

bool Is_Entity_Attribute_Name(Name_Id n) {
  // The range runs on through the type attributes, so each of them is an entity attribute as well.
  return In(n, First_Entity_Attribute_Name, Last_Type_Attribute_Name);
}

bool Is_Type_Attribute_Name(Name_Id n) {
  return In(n, First_Type_Attribute_Name, Last_Type_Attribute_Name);
}

bool Is_Internal_Attribute_Name(Name_Id n) {
  // Name_Secondary_Stack_Size passes this test, yet Attribute_Id_Of raises Program_Error for it.
  return In(n, First_Aspect_Attribute_Name, Last_Aspect_Attribute_Name);
}

bool Is_Special_Name_A(Name_Id n) {
  return n == Name_Constructor || n == Name_Destructor;
}

bool Is_Locking_Policy_Name(Name_Id n) {
  return In(n, First_Locking_Policy_Name, Last_Locking_Policy_Name);
}

bool Is_Queuing_Policy_Name(Name_Id n) {
  return In(n, First_Queuing_Policy_Name, Last_Queuing_Policy_Name);
}

bool Is_Task_Dispatching_Policy_Name(Name_Id n) {
  return In(n, First_Task_Dispatching_Policy_Name, Last_Task_Dispatching_Policy_Name);
}

bool Is_Partition_Elaboration_Policy_Name(Name_Id n) {
  return In(n, First_Partition_Elaboration_Policy_Name, Last_Partition_Elaboration_Policy_Name);
}

bool Is_Operator_Name(Name_Id n) {
  return In(n, First_Operator_Name, Last_Operator_Name);
}

bool Is_Keyword_Name(Name_Id n) {
  // A nonzero byte marks a reserved word of some language version; the tests below then remove
  // those that the current version does not reserve.
  if (Namet::Get_Byte_Info(n) == 0)
    return false;
  using enum Opt::Language_Version;
  // Relies on the versions being declared in ascending order. "some" is thus reserved from
  // Ada_2012 on, but not in Ada_2005.
  if (Opt::Ada_Version >= Ada_2012)
    return true;
  if (Opt::Ada_Version == Ada_2005)
    return n != Name_Some;
  // Only versions before Ada_2005 are left from here on.
  if (n == Name_Interface || n == Name_Synchronized || n == Name_Some)
    return false;
  if (n == Name_Overriding)
    return Debug::Debug_Flag_Dot_DD;
  if (Opt::Ada_Version == Ada_83)
    return !In(n, First_Ada_95_Keyword_Name, Last_Ada_95_Keyword_Name);
  return true;
}

Attribute_Id Attribute_Id_Of(Name_Id n) {
  if (In(n, First_Attribute_Name, Last_Type_Attribute_Name))
    return static_cast<Attribute_Id>(n - First_Attribute_Name);
  if (In(n, First_Aspect_Attribute_Name, Last_Aspect_Attribute_Name) &&
      n != Name_Secondary_Stack_Size) {
    // Name_Secondary_Stack_Size has no attribute of its own, so names after it move down by one.
    // If it stood at offset 5, offset 4 would give 4 and offset 6 would give 5.
    Types::Int k = n - First_Aspect_Attribute_Name - (n > Name_Secondary_Stack_Size ? 1 : 0);
    return static_cast<Attribute_Id>(Attribute_Constant_Indexing + k);
  }
  Standard::Raise_Program_Error("snames", 1104);
}

Pragma_Id Pragma_Id_Of(Name_Id n) {
  if (In(n, First_Configuration_Pragma_Name, Last_Pragma_Name))
    return static_cast<Pragma_Id>(n - First_Configuration_Pragma_Name);
  for (std::size_t k = 0; k < std::size(Pragma_Extra_Names); ++k)
    if (n == Pragma_Extra_Names[k])
      return static_cast<Pragma_Id>(First_Pragma_Extra + k);
  return Pragma_Unknown;
}

Convention_Id Convention_Id_Of(Name_Id n) {
  if (n == Types::First_Name_Id + 'c')
    return Convention_C;
  if (In(n, First_Convention_Name, Last_Convention_Name))
    for (std::size_t k = 0; k < std::size(Convention_Names); ++k)
      if (Convention_Names[k] == n)
        return static_cast<Convention_Id>(k);
  for (Types::Int j = 1; j <= Name_Convention_Identifiers.Last(); ++j)
    if (Name_Convention_Identifiers[j].Name == n)
      return Name_Convention_Identifiers[j].Convention;
  Standard::Raise_Program_Error("snames", 1155);
}

Name_Id Convention_Name_Of(Convention_Id c) {
  // C is used as an index unchecked and must have a component in the array.
  return Convention_Names[c];
}

uint8_t Locking_Policy_Id_Of(Name_Id n) {
  // The name must already have passed Is_Locking_Policy_Name: the first policy gives 0 and the
  // third 2, but a name just before the section would wrap to 255. The two mappings below work
  // alike.
  return static_cast<uint8_t>(n - First_Locking_Policy_Name);
}

uint8_t Queuing_Policy_Id_Of(Name_Id n) {
  return static_cast<uint8_t>(n - First_Queuing_Policy_Name);
}

uint8_t Task_Dispatching_Policy_Id_Of(Name_Id n) {
  return static_cast<uint8_t>(n - First_Task_Dispatching_Policy_Name);
}

} // namespace Snames
