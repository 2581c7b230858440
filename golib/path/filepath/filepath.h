// Go's path/filepath: the lexical operations of path in their file-name form, plus the
// operations that ask the file system: Abs, Rel, EvalSymlinks, Glob and WalkDir (lexical
// order, with SkipDir and SkipAll).
#pragma once

#include "golib/errors/errors.h"
#include "golib/os/os.h"
#include "golib/path/path.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace golib::filepath {

inline constexpr char Separator = '/';
inline constexpr char ListSeparator = ':';

using path::Base;
using path::Clean;
using path::Dir;
using path::ErrBadPattern;
using path::Ext;
using path::IsAbs;
using path::Join;
using path::JoinList;
using path::Match;
using path::Split;

// "skip this directory": a WalkDir callback's answer to skip a directory (or, for a file,
// the rest of its directory).
extern const error SkipDir;
// "skip everything and stop the walk".
extern const error SkipAll;

inline std::string ToSlash(std::string_view p) {
  return std::string(p);
}
inline std::string FromSlash(std::string_view p) {
  return std::string(p);
}
inline std::string VolumeName(std::string_view) {
  return "";
}
// The elements of a PATH-like list; none for "".
std::vector<std::string> SplitList(std::string_view list);

// The cleaned absolute form, joined to the working directory when relative.
Result<std::string> Abs(std::string_view p);
// A relative path that, joined to basepath, names targpath; lexical. An error when one is
// absolute and the other not, or when it would need to know the working directory:
// "Rel: can't make T relative to B".
Result<std::string> Rel(std::string_view basepath, std::string_view targpath);
// The path with every symbolic link resolved, cleaned; a relative path stays relative.
Result<std::string> EvalSymlinks(std::string_view p);
// The names matching pattern, sorted within each directory; none without an error when
// nothing matches; ErrBadPattern for a malformed pattern. Directories that cannot be read
// are passed over.
Result<std::vector<std::string>> Glob(std::string_view pattern);

// Called for the root and every file and directory below it. d is null when the root cannot
// be Lstat'ed (err says why). A directory is called once before its listing; when the listing
// fails it is called a second time with the error.
using WalkDirFunc =
    std::function<error(const std::string& path, const os::DirEntry* d, const error& err)>;
// Walks root in lexical order, following no symbolic link. A callback's SkipDir skips the
// directory (or, for a file, the rest of the directory); SkipAll ends the walk with nil;
// another error ends it with that error.
error WalkDir(std::string_view root, const WalkDirFunc& fn);

} // namespace golib::filepath
