// cgo and SWIG support of the builder: what the Builder methods of the cgo and SWIG steps
// give back, the pkg-config output splitter, and the cgo lines of a compile's action ID.
#pragma once

#include "cmd/go/internal/load/pkg.h"
#include "cmd/go/internal/work/action.h"
#include "golib/errors/errors.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace work {

// A package's C-family flag families: the CGO_* settings, then its #cgo values.
struct cflagFamilies {
  std::vector<std::string> CPPFLAGS, CFLAGS, CXXFLAGS, FFLAGS, LDFLAGS;
  golib::error err;
};

// What pkg-config --cflags and --libs print for a package's #cgo pkg-config names.
struct pkgConfigFlags {
  std::vector<std::string> cflags, ldflags;
  golib::error err;
};

// The Go files and objects a cgo run leaves in the object directory.
struct cgoOutputs {
  std::vector<std::string> outGo, outObj;
  golib::error err;
};

// The renamed Go files and the C and C++ wrappers SWIG generates.
struct swigOutputs {
  std::vector<std::string> outGo, outC, outCXX;
  golib::error err;
};

// The pkg-config program: the first word of PKG_CONFIG, "pkg-config" by default.
std::string PkgconfigCmd();

// The words of pkg-config --cflags output, read the way a shell reads them (blanks, quotes,
// backslashes); a trailing backslash and an unclosed quote are errors.
golib::Result<std::vector<std::string>> splitPkgConfigOutput(std::string_view out);

// The lines a package using cgo or SWIG adds to its compile action ID: the cgo tool's ID,
// the C compiler command and flag families, and the C, C++ and Fortran compilers' IDs where
// known ("" for any other package). toolID gives a Go tool's ID by name, kobToolID a
// C-family compiler's ID by program and language ("c", "c++", "f95"). The compile action ID
// takes them through cgoActionIDLines(Builder&, Action*) (buildid.h), with the builder's
// own tool IDs.
std::string cgoActionIDLines(
    Builder& b, const load::Package* p, const std::function<std::string(std::string_view)>& toolID,
    const std::function<golib::Result<std::string>(std::string_view, std::string_view)>& kobToolID);

} // namespace work
