// Unit Fmap, its tables: which source file holds each unit and where each such file lies,
// so that no naming pattern is tried and no directory searched for what is already known.
// Two tables of (key, value) name pairs, each with a 1001-bucket index from the key to the
// row most recently recorded for it; a superseded row stays in its table, unreachable. A
// path recorded as Error_Name marks the file as known to be absent.
#pragma once

#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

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
void Clear_Mappings();

} // namespace Fmap
