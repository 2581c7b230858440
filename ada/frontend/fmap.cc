/*
 * Recording appends a row and points the key's index entry at it; lookup goes through that entry
 * straight to the row, without scanning. The file name is the value in one table and the key in
 * the other, so a unit leads to a file and the file to its path.
 */
#include "ada/frontend/fmap.h"

#include "ada/rtl/htable.h"

namespace Fmap {

namespace {

using Types::Int;
using Types::No_Name;

struct Identity_Hash {
  int64_t operator()(Name_Id name) const { return name; }
};

// From a key to its latest row; 0 is no row. Buckets are the key modulo 1001, non-negative.
using Row_Index = Vole::HTable::Simple_HTable<Name_Id, Int, 1001, Identity_Hash>;
Row_Index Unit_Hash_Table(0);
Row_Index File_Hash_Table(0);

template <typename Mapping_Table>
void Record(Mapping_Table& table, Row_Index& index, Name_Id key, Name_Id value) {
  Int row = index.Get(key);
  // Compared with the latest row only: values X, Y, X for one key give three rows, and the third
  // is found.
  if (row != 0 && table[row].Value == value)
    return;
  table.Append(Mapping{key, value});
  index.Set(key, table.Last());
}

template <typename Mapping_Table>
Name_Id Lookup(const Mapping_Table& table, const Row_Index& index, Name_Id key) {
  Int row = index.Get(key);
  return row == 0 ? No_Name : table[row].Value;
}

} // namespace

void Initialize() {
  File_Mapping.Init();
  Path_Mapping.Init();
}

void Record_Mapping(Name_Id unit, Name_Id file, Name_Id path) {
  Record(File_Mapping, Unit_Hash_Table, unit, file);
  Record(Path_Mapping, File_Hash_Table, file, path);
}

Name_Id File_Of_Unit(Name_Id unit) {
  return Lookup(File_Mapping, Unit_Hash_Table, unit);
}

Name_Id Path_Of_File(Name_Id file) {
  return Lookup(Path_Mapping, File_Hash_Table, file);
}

void Clear_Mappings() {
  // A row number left in an index would point past the emptied table or, after new appends, at
  // another key's row.
  Unit_Hash_Table.Reset();
  File_Hash_Table.Reset();
  File_Mapping.Set_Last(0);
  Path_Mapping.Set_Last(0);
  Last_In_Table = 0;
}

} // namespace Fmap
