// The toolchains the compile and link steps call: the compiler driver kobgo with the system
// archiver, the separate gc tools of the tool directory, and the stand-in for an unknown
// compiler. Every command line a build runs is made here.
#pragma once

#include "cmd/go/internal/work/action.h"
#include "golib/errors/errors.h"

#include <string>
#include <string_view>
#include <vector>

namespace work {

// What gc gives back: the object written, the tool output for the compile step, the error.
struct gcResult {
  std::string ofile;
  std::string output;
  golib::error err;
};

class toolchain {
public:
  virtual ~toolchain() = default;
  // Assembles sfiles (the assembler's "asm"); the objects in order.
  virtual golib::Result<std::vector<std::string>> asm_(Builder& b, Action* a,
                                                       const std::vector<std::string>& sfiles) = 0;
  virtual golib::error cc(Builder& b, Action* a, std::string_view ofile,
                          std::string_view cfile) = 0;
  virtual std::string compiler() = 0;
  virtual gcResult gc(Builder& b, Action* a, std::string_view archive, std::string_view importcfg,
                      std::string_view embedcfg, std::string_view symabis, bool asmhdr,
                      const std::vector<std::string>& gofiles) = 0;
  virtual golib::error ld(Builder& b, Action* root, std::string_view out,
                          std::string_view importcfg, std::string_view mainpkg) = 0;
  virtual golib::error ldShared(Builder& b, Action* root, const std::vector<Action*>& toplevel,
                                std::string_view out, std::string_view importcfg,
                                const std::vector<Action*>& all) = 0;
  virtual std::string linker() = 0;
  virtual golib::error pack(Builder& b, Action* a, std::string_view afile,
                            const std::vector<std::string>& ofiles) = 0;
  virtual golib::Result<std::string> symabis(Builder& b, Action* a,
                                             const std::vector<std::string>& sfiles) = 0;
};

// The toolchain -compiler selected ("gc", "kobgo" or an unknown one).
extern toolchain* BuildToolchain;
toolchain& gcToolchain();
toolchain& kobgoToolchain();
toolchain& noToolchain();

// The compiler driver: KOBGO, else the versioned default, and where PATH finds it. Computed
// on first use, after the configuration is read.
const std::string& KobgoName();
const std::string& KobgoBin();
// KobgoBin, or the end of the command with status 2 when the driver is missing.
const std::string& checkKobgoBin();

// The words of a quoted-list setting such as CC or AR, def when it is empty.
std::vector<std::string> envList(std::string_view key, std::string_view def);
// path joined to dir unless it is absolute or lies in the work directory.
std::string absUnlessWork(std::string_view dir, std::string_view path);
// absUnlessWork of each path.
std::vector<std::string> absUnlessWork(std::string_view dir, const std::vector<std::string>& paths);

// Appends the words of from to to.
inline void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}
// Each byte as two lower-case hex digits.
std::string hexBytes(std::string_view bytes);

// The package path the compiler driver is given: none for a command, else the import path.
std::string kobgoPkgpath(const load::Package* p);

// The architecture arguments of C-family drivers for the target.
std::vector<std::string> kobArchArgs();

// The symbolic-link tree that stands for an import configuration when the driver lacks
// -fgo-importcfg: one link per archive the driver would look for under root.
golib::error buildImportcfgSymlinks(Builder& b, std::string_view root, std::string_view importcfg);

// The member header our gc pack writes: name, date, owner, group, mode and size fields.
std::string arMemberHeader(std::string_view name, int64_t size);

// The package path kobgo compiles p under: empty for a command.
std::string kobgoPkgpath(const load::Package* p);

// ldflags and, on the targets whose linker writes a build-ID note of its own, the flag that
// turns the note off.
std::vector<std::string> disableBuildID(std::vector<std::string> ldflags);

// The linker flags an archive's "_cgo_flags" member carries (its _CGO_LDFLAGS= lines).
std::vector<std::string> cgoLdflagsFromText(std::string_view text);

} // namespace work
