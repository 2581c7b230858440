// Files that users keep (configuration pragma files, split sources) are never written in
// place: the new text goes to a fresh file beside the old one, which is renamed over it once
// every byte is written and the file is closed. A failed write leaves the old file as it was
// and removes the fresh one (unit System::Replacement_File).
#pragma once

#include "ada/rtl/os_lib.h"

#include <cstddef>
#include <string>

namespace System::Replacement_File {

class File {
public:
  // Creates the fresh file in the directory of NAME (permission bits 0666 before the umask);
  // Is_Open tells whether that worked.
  explicit File(std::string name);
  // Removes the fresh file unless Commit succeeded.
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Is_Open() const { return FD != OS_Lib::Invalid_FD; }
  // False when not every byte could be written.
  bool Write(const void* bytes, std::size_t count);
  // Closes the fresh file, gives it MODIFIED (unless Invalid_Time) and renames it to the
  // name; false, with the fresh file removed, when any step fails.
  bool Commit(OS_Lib::OS_Time modified = OS_Lib::Invalid_Time);

private:
  std::string Name;
  std::string Fresh_Name;
  OS_Lib::File_Descriptor FD = OS_Lib::Invalid_FD;
  bool Done = false;
};

} // namespace System::Replacement_File
