// Module zips: the archive of one module version, every entry named "path@version/" + the
// file's slash-separated path. Create writes one from a file list, Unzip extracts one after
// checking every name and size, so that nothing lands outside the target directory.
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/os/os.h"
#include "x/mod/module/module.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zip {

using golib::error;
using golib::Result;

// Limits of a module zip: all files uncompressed, go.mod and LICENSE at the module root.
inline constexpr int64_t MaxZipFile = 500 << 20;
inline constexpr int64_t MaxGoMod = 16 << 20;
inline constexpr int64_t MaxLICENSE = 16 << 20;

// One file offered to Create.
class File {
public:
  virtual ~File() = default;
  // The slash-separated path below the module root.
  virtual std::string Path() const = 0;
  // Information about the file itself (a symbolic link is not followed).
  virtual Result<golib::os::FileInfo> Lstat() const = 0;
  virtual Result<std::unique_ptr<golib::io::Reader>> Open() const = 0;
};

// A file of a directory tree: path below the root, and its name on disk.
std::unique_ptr<File> DiskFile(std::string path, std::string disk_name);
// A file whose contents are in memory (a regular file with mode 0644).
std::unique_ptr<File> DataFile(std::string path, std::string data);

// Writes the zip of m to w. Files inside version-control directories (".bzr", ".git", ".hg",
// ".svn"), in sub-directories holding their own go.mod, and files that are not regular are
// left out; an invalid path, two paths equal under case folding, a go.mod or LICENSE above
// its limit or more than MaxZipFile bytes in all is an error, and nothing is written.
error Create(golib::io::Writer& w, const module::Version& m,
             const std::vector<std::unique_ptr<File>>& files);
// Create over the files of the tree below dir (symbolic links are not followed).
error CreateFromDir(golib::io::Writer& w, const module::Version& m, std::string_view dir);

// Extracts the zip file into dir, which must be empty or missing. Every name must lie below
// "path@version/" and pass module::CheckFilePath, no two may be equal under case folding,
// go.mod and LICENSE keep their limits, and the entries' sizes must stay within MaxZipFile:
// all checked before any file is written. Only regular files (mode 0444) and directories
// are written, never through a symbolic link; the data is counted as it is read, and a zip
// whose data disagrees with its headers leaves dir as it found it.
error Unzip(std::string_view dir, const module::Version& m, std::string_view zipFile);

// The checks of Unzip alone over an opened archive, for callers that read zips from
// memory (and fuzzing); gives the entries to extract, directories left out.
struct CheckedFile {
  std::string name; // below the prefix
  size_t index;     // in the reader's Files
  uint64_t size;
};

} // namespace zip

namespace golib::zip {
class Reader;
}

namespace zip {
Result<std::vector<CheckedFile>> CheckZip(const module::Version& m, const golib::zip::Reader& z);
} // namespace zip
