// Unit Fmap, its tables: which source file holds each unit and where each such file lies,
// so that no naming pattern is tried and no directory searched for what is already known.
// Two tables of (key, value) name pairs, each with a 1001-bucket index from the key to the
// row most recently recorded for it; a superseded row stays in its table, unreachable. A
// path recorded as Error_Name marks the file as known to be absent.
#pragma once

#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <string_view>

namespace Fmap {

using Types::Name_Id;

struct Mapping {
  Name_Id Key;   // the unit name, or the file name
  Name_Id Value; // the file name, or the path name
};

inline Table::Table<Mapping, 1, 1000, 1000> File_Mapping{"File_Mapping", "table.adb",
                                                         "fmap.adb:58"};
inline Table::Table<Mapping, 1, 1000, 1000> Path_Mapping{"Path_Mapping", "table.adb",
                                                         "fmap.adb:67"};

// Unit start-up: both tables empty.
void Initialize();

// Appends (unit, file) unless the unit's latest row holds that file, and (file, path) unless
// the file's latest row holds that path.
void Record_Mapping(Name_Id unit, Name_Id file, Name_Id path);
Name_Id File_Of_Unit(Name_Id unit); // No_Name when never recorded
Name_Id Path_Of_File(Name_Id file); // No_Name when never recorded
// Both tables and indexes emptied; no row counts as read from a mapping file.
void Clear_Mappings();

// --- Mapping files

// The rows of File_Mapping that came from the mapping file read (0 when none was).
inline Types::Int Last_In_Table = 0;

// Empties the mapping and loads the file named: problems are warning lines on the current
// output (missing, unreadable, badly formed, truncated) and leave the mapping empty.
void Initialize_From_File(std::string_view file_name);
// Appends the rows recorded since the file was read, three lines each, through a
// 1500-character buffer; the file is never created. A failed write is fatal ("disk full").
void Append_New_Mappings(std::string_view file_name);

} // namespace Fmap
