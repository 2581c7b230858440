// Unit Tempdir: where the Ada tools put their temporary files (the mapping files the build
// driver hands to compilations). The directory is chosen at start-up: TMPDIR when it is an
// absolute name of an existing directory (links resolved), else the current directory. Files
// are made through the run time's exclusive unique-name creation, so nothing already there,
// a planted link included, is opened.
#pragma once

#include "ada/frontend/types.h"
#include "ada/rtl/os_lib.h"

#include <string>

namespace Tempdir {

// The normalized temporary directory, or empty for the current directory.
inline std::string Temp_Dir;

// Unit start-up: Enable_Temp_Dir (true).
void Initialize();
// True: choose from TMPDIR; false: forget it (the current directory is used).
void Enable_Temp_Dir(bool use);

struct Temp_File {
  System::OS_Lib::File_Descriptor FD;
  Types::Name_Id Name; // the full, normalized path
};
// On failure "could not create temporary file in DIR" and (Invalid_FD, No_Name). With -v the
// first call writes TMPDIR = "DIR".
Temp_File Create_Temp_File();

} // namespace Tempdir
