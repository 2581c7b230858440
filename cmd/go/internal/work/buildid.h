// Action IDs and build IDs: what the compile action ID takes from the cgo support, and the
// text of the assembler file that carries a package's build ID under the compiler driver.
#pragma once

#include "cmd/go/internal/cache/cache.h"
#include "cmd/go/internal/work/action.h"
#include "golib/os/os.h"

#include <string>
#include <string_view>

namespace work {

// An open file as the cache reads an output.
class fileReadSeeker final : public cache::ReadSeeker {
public:
  explicit fileReadSeeker(golib::os::File& f) : f_(f) {}
  golib::io::IOResult Read(std::span<char> p) override { return f_.Read(p); }
  golib::Result<int64_t> Seek(int64_t offset, int whence) override {
    return f_.Seek(offset, whence);
  }

private:
  golib::os::File& f_;
};

// The lines the compile action ID of a package with cgo or SWIG files takes from the cgo
// support: the cgo tool's ID, the C compiler command and flags, the C++ and Fortran ones and
// the compilers' IDs. Empty for a package without such files. The cgo support defines it;
// until it is linked in, a stand-in gives nothing.
std::string cgoActionIDLines(Builder& b, Action* a);

// The assembler text that puts id in a ".go.buildid" section of an object for the target
// system and architecture; olmAssembler says whether the assembler is ours (which matters
// on solaris and illumos only).
std::string buildIDAssembly(std::string_view id, std::string_view goos, std::string_view goarch,
                            bool olmAssembler);

} // namespace work
