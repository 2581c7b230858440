// Unit Butil: small services on unit names for the library-file reader, the binder messages
// and the binder: whether a unit belongs to the language-defined or the toolset's own
// library, the order of unit names, their readable form ("ada.text_io (spec)"), and the
// forced elaboration-order file of the binder's -f switch (one unit per line, blank lines
// and "--" comments allowed), read unit by unit through an iterator.
#pragma once

#include "ada/frontend/types.h"

#include <memory>

namespace Butil {

using Types::Int;
using Types::Name_Id;
using Unit_Name_Type = Name_Id;

// On the name held in Namet::Name_Buffer (the caller loads it): units of Ada, System,
// Interfaces, Vole and the first standard's library-level renamings. The two give the same
// answer.
bool Is_Predefined_Unit();
bool Is_Internal_Unit();

// Byte order of the stored texts, the shorter first when one is a prefix of the other.
bool Uname_Less(Unit_Name_Type u1, Unit_Name_Type u2);

// The name without its "%s" or "%b", then " (spec)" or " (body)", on the current output.
// Afterwards Name_Buffer holds the name and its length is the number of characters written.
void Write_Unit_Name(Unit_Name_Type u);

// The contents of the file Opt::Forced_Order_File, or none when it is not set, cannot be
// opened, is empty, or cannot be read whole.
struct Forced_Text {
  std::unique_ptr<char[]> Chars; // characters 1 .. Length are Chars[0 .. Length - 1]
  Int Length = 0;
  explicit operator bool() const { return Chars != nullptr; }
};
Forced_Text Read_Forced_Elab_Order_File();

struct Forced_Units_Iterator {
  Forced_Text Text;
  Int Position = 1;  // next character of Text to look at
  Int Line = 1;      // line of Position
  Int Unit_Line = 0; // line of the current unit
  Unit_Name_Type Unit_Name = Types::No_Name;
};

// An iterator on the first unit of the forced-order file (none when there is no file).
Forced_Units_Iterator Iterate_Forced_Units();
bool Has_Next(const Forced_Units_Iterator& iter);
// The current unit and its line, then advances; Vole.Iterator_Exhausted past the last.
void Next(Forced_Units_Iterator& iter, Unit_Name_Type& unit_name, Int& unit_line);
// The advancing step alone: the next unit from Position, or No_Name.
void Find_Next_Forced_Unit(Forced_Units_Iterator& iter);

} // namespace Butil
