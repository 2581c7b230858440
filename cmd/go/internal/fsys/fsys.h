// The file-system overlay of -overlay: go reads package sources through these calls, which
// answer from a JSON map of replaced (or deleted) files where it applies and from the disk
// otherwise. Overlaid files can only be read. Without an overlay every call is the plain
// operating-system one.
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/os/os.h"
#include "golib/reflect/reflect.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fsys {

// The value of -overlay: the JSON file to read; empty for none.
extern std::string OverlayFile;

// The overlay file: Replace maps a path to the file holding its contents, "" for deleted.
struct OverlayJSON {
  std::map<std::string, std::string> Replace;
  static constexpr std::string_view GoType = "fsys.OverlayJSON";
  static void Describe(golib::reflect::Record<OverlayJSON>& r) {
    r.Field("Replace", &OverlayJSON::Replace);
  }
};

// Records wd (for relative paths) and installs the overlay of OverlayFile. Once an overlay
// is installed, later calls do nothing.
golib::error Init(std::string_view wd);

// The replacement of path ("" when deleted) and true when path is overlaid by a file;
// otherwise path itself and false.
std::pair<std::string, bool> OverlayPath(std::string_view path);

golib::Result<golib::os::FileInfo> Stat(std::string_view path);
golib::Result<golib::os::FileInfo> Lstat(std::string_view path);
golib::Result<bool> IsDir(std::string_view path);
// The directory's entries as the overlay shows them, sorted by name. An entry from the disk
// has the name and type the listing gives (size and time are left zero); a replaced file has
// the information of its replacement. A directory's disk listing is read again only when the
// directory's modification time has moved.
golib::Result<std::vector<golib::os::FileInfo>> ReadDir(std::string_view dir);
// Names the module cache (an absolute directory, or "" for none): a module extracted there
// does not change while the command runs, so a directory inside one (below an element
// holding "@", outside the cache's "cache" directory) is listed once, without asking its
// modification time first or again.
void SetModuleCache(std::string_view dir);
// Whether dir holds a regular (or replaced) file whose name ends in ".go".
golib::Result<bool> IsDirWithGoFiles(std::string_view dir);

golib::Result<std::unique_ptr<golib::os::File>> Open(std::string_view path);
golib::Result<std::unique_ptr<golib::os::File>> OpenFile(std::string_view path, int flag,
                                                         unsigned perm);

// Heads of Go files kept for the next reader. The module loader reads the start of every Go
// file whose imports it scans, and go/build reads the same start again when it loads the
// package: while a KeepHeads lives, what OpenKeepingHead read of a file is kept, and the next
// OpenKeptHead of that path takes it and opens the file only to read on past it. A kept head
// is taken once (the last KeepHeads to go drops those left), and a file that changes between
// the two reads is seen as it was at the first: both readers share one load.
class KeepHeads {
public:
  KeepHeads();
  ~KeepHeads();
  KeepHeads(const KeepHeads&) = delete;
  KeepHeads& operator=(const KeepHeads&) = delete;
};
// How much of a file is kept: the 4 KiB go/build reads first and one byte more, which shows
// whether the file goes on.
constexpr size_t kHeadSize = 4097;
// path opened for reading; while keeping, its first kHeadSize bytes are read at once and kept.
// The reader views the kept bytes: it is handed to KeepOnlyStart, or dropped, before the
// KeepHeads ends.
golib::Result<std::unique_ptr<golib::io::Reader>> OpenKeepingHead(std::string_view path);
// For a loader that has found where the part of a file its next reader needs ends (the
// package clause and imports of a file that embeds nothing): reader, which OpenKeepingHead
// gave, is dropped (the room of the rest of the head is given back to the next head, so no
// reader may view it), and of the file's kept head only the first n bytes stay. The next
// OpenKeptHead of the path gives a golib::build::HeaderReader: those bytes, then the end,
// saying that it holds only the start of the file (go/build opens the file again for more).
void KeepOnlyStart(std::unique_ptr<golib::io::Reader> reader, size_t n);
// path opened for reading, from its kept head when there is one.
golib::Result<std::unique_ptr<golib::io::Reader>> OpenKeptHead(std::string_view path);

// info is null when the root cannot be Lstat'ed (err says why); a directory whose listing
// failed is called once, with the error. filepath::SkipDir skips a directory.
using WalkFunc = std::function<golib::error(
    const std::string& path, const golib::os::FileInfo* info, const golib::error& err)>;
golib::error Walk(std::string_view root, const WalkFunc& fn);
golib::Result<std::vector<std::string>> Glob(std::string_view pattern);

} // namespace fsys
