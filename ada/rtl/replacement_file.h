// Files that users keep (configuration pragma files, split sources, binder output) are
// never left half written: the new text goes to a fresh file beside the old one, which is
// renamed over it once every byte is written and the file is closed. A failed write leaves
// the old file as it was and removes the fresh one (unit System::Replacement_File).
// Only a regular file, or a name where nothing exists, is replaced so: a symbolic link is
// followed and what it leads to is written, and any other kind of file (a device, a named
// pipe) is written in place, since renaming over it would put a plain file where it was.
#pragma once

#include "ada/rtl/os_lib.h"

#include <cstddef>
#include <string>

namespace System::Replacement_File {

class File {
public:
  // Creates the fresh file in the directory of the file NAME leads to (permission bits 0666
  // before the umask, or the replaced file's), or opens that file for writing in place;
  // Is_Open tells whether that worked.
  explicit File(std::string name);
  // Removes the fresh file unless Commit succeeded.
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Is_Open() const { return FD != OS_Lib::Invalid_FD; }
  // False when not every byte could be written.
  bool Write(const void* bytes, std::size_t count);
  // Closes the file; false when the close reports an error (the data may be lost).
  bool Close();
  // Closes the file (unless Close was called), gives it MODIFIED (unless Invalid_Time) and
  // renames the fresh file to the name; false, with the fresh file removed, when any step
  // fails.
  bool Commit(OS_Lib::OS_Time modified = OS_Lib::Invalid_Time);

private:
  std::string Name;       // the file written: NAME with symbolic links followed
  std::string Fresh_Name; // empty when written in place
  OS_Lib::File_Descriptor FD = OS_Lib::Invalid_FD;
  bool Closed = false;
  bool Close_Failed = false;
  bool Done = false;
};

} // namespace System::Replacement_File
