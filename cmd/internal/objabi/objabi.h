// Object-file conventions the go command shares with the toolchain: which packages make up
// the run time, and the tool-side path helpers.
#pragma once

#include "golib/errors/errors.h"

#include <string>
#include <string_view>
#include <utility>

namespace objabi {

// Whether pkgpath is compiled as part of the run time.
bool IsRuntimePackagePath(std::string_view pkgpath);

// file rewritten by the first matching entry of rewrites ("prefix=>replacement;..."), and
// whether one applied.
std::pair<std::string, bool> ApplyRewrites(std::string_view file, std::string_view rewrites);

// dir joined with a relative file, rewritten; a result under goroot that nothing rewrote
// begins "$GOROOT" instead; an empty result is "??".
std::string AbsFile(std::string_view dir, std::string_view file, std::string_view rewrites,
                    std::string_view goroot);

// s with control characters, blanks, "%", the double quote, bytes from 0x7F and every "."
// after the last "/" escaped as "%xx".
std::string PathToPrefix(std::string_view s);

// The current directory, or "/???" when it cannot be found.
std::string WorkingDir();

enum class HeadType {
  Hunknown,
  Haix,
  Hdarwin,
  Hdragonfly,
  Hfreebsd,
  Hjs,
  Hlinux,
  Hnetbsd,
  Hopenbsd,
  Hplan9,
  Hsolaris,
  Hwindows,
};
// The head type of a target system's name; an unknown name is "invalid headtype: %q".
golib::Result<HeadType> ParseHeadType(std::string_view name);
std::string HeadTypeString(HeadType h);

} // namespace objabi
