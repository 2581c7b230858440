/*
 * Describes the processor architectures the toolchain knows and answers which features work on
 * which operating system and architecture. The architecture records are constant globals, and
 * Archs points at them for callers that walk the whole set. The queries keep no state: they
 * compare names exactly against fixed lists, and some build on others, so a change to one list can
 * alter more than one answer.
 */
#include "cmd/internal/sys/sys.h"

#include <algorithm>
#include <string>

namespace sys {

using enum ByteOrder;

const Arch Arch386{"386", I386, LittleEndian, 4, 4, 1, 1, true};
const Arch ArchAMD64{"amd64", AMD64, LittleEndian, 8, 8, 1, 1, true};
const Arch ArchARM{"arm", ARM, LittleEndian, 4, 4, 4, 4, false};
const Arch ArchARM64{"arm64", ARM64, LittleEndian, 8, 8, 4, 1, true};
const Arch ArchLoong64{"loong64", Loong64, LittleEndian, 8, 8, 4, 8, false};
// The mips and mipsle records share a family and differ in name and byte order; the 64-bit MIPS
// and PPC64 pairs follow the same pattern.
const Arch ArchMIPS{"mips", MIPS, BigEndian, 4, 4, 4, 4, false};
const Arch ArchMIPSLE{"mipsle", MIPS, LittleEndian, 4, 4, 4, 4, false};
const Arch ArchMIPS64{"mips64", MIPS64, BigEndian, 8, 8, 4, 8, false};
const Arch ArchMIPS64LE{"mips64le", MIPS64, LittleEndian, 8, 8, 4, 8, false};
const Arch ArchPPC64{"ppc64", PPC64, BigEndian, 8, 8, 4, 1, false};
const Arch ArchPPC64LE{"ppc64le", PPC64, LittleEndian, 8, 8, 4, 1, true};
const Arch ArchRISCV{"riscv", RISCV, LittleEndian, 4, 4, 4, 0, false};
const Arch ArchRISCV64{"riscv64", RISCV64, LittleEndian, 8, 8, 4, 8, false};
const Arch ArchS390X{"s390x", S390X, BigEndian, 8, 8, 2, 1, true};
const Arch ArchWasm{"wasm", Wasm, LittleEndian, 8, 8, 1, 1, false};

// The array size is written out, so a new record needs both an entry and a larger number. Too many
// entries do not compile, while too few leave null pointers at the end.
const std::array<const Arch*, 15> Archs = {
    &Arch386,     &ArchAMD64,  &ArchARM,     &ArchARM64,    &ArchLoong64,
    &ArchMIPS,    &ArchMIPSLE, &ArchMIPS64,  &ArchMIPS64LE, &ArchPPC64,
    &ArchPPC64LE, &ArchRISCV,  &ArchRISCV64, &ArchS390X,    &ArchWasm,
};

namespace {

// Builds one "goos/goarch" string, such as "linux/arm64", and looks for that exact text.
bool in(std::string_view goos, std::string_view goarch,
        std::initializer_list<std::string_view> platforms) {
  std::string p = std::string(goos) + "/" + std::string(goarch);
  return std::find(platforms.begin(), platforms.end(), p) != platforms.end();
}

bool oneOf(std::string_view s, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

} // namespace

bool RaceDetectorSupported(std::string_view goos, std::string_view goarch) {
  if (goos == "linux")
    return oneOf(goarch, {"amd64", "arm64", "ppc64le"});
  if (goos == "darwin")
    return oneOf(goarch, {"amd64", "arm64"});
  if (oneOf(goos, {"freebsd", "netbsd", "openbsd", "windows"}))
    return goarch == "amd64";
  return false;
}

bool MSanSupported(std::string_view goos, std::string_view goarch) {
  return goos == "linux" && oneOf(goarch, {"amd64", "arm64"});
}

// Follows the memory sanitizer's answer, so a platform added there is added here too.
bool ASanSupported(std::string_view goos, std::string_view goarch) {
  return MSanSupported(goos, goarch);
}

// The architecture plays no part in this answer, so its parameter is left unnamed.
bool FuzzSupported(std::string_view goos, std::string_view) {
  return oneOf(goos, {"darwin", "freebsd", "linux", "windows"});
}

// Both conditions must hold: linux/amd64 qualifies, while linux/ppc64le can fuzz but is not
// instrumented.
bool FuzzInstrumented(std::string_view goos, std::string_view goarch) {
  return oneOf(goarch, {"amd64", "arm64"}) && FuzzSupported(goos, goarch);
}

// The two systems are opposites: on android every architecture but arm64 needs the external
// linker, on ios only arm64 does.
bool MustLinkExternal(std::string_view goos, std::string_view goarch) {
  if (goos == "android")
    return goarch != "arm64";
  return goos == "ios" && goarch == "arm64";
}

bool BuildModeSupported(std::string_view compiler, std::string_view buildmode,
                        std::string_view goos, std::string_view goarch) {
  // This compiler accepts every mode on every platform, even a mode name unknown below, so the
  // check has to come first.
  if (compiler == "kobgo")
    return true;
  if (oneOf(buildmode, {"archive", "default", "exe"}))
    return true;
  // This mode names its one exception, linux/ppc64; the modes below name the platforms they allow.
  if (buildmode == "c-archive")
    return !(goos == "linux" && goarch == "ppc64");
  if (buildmode == "c-shared")
    return in(goos, goarch,
              {"linux/amd64", "linux/arm", "linux/arm64", "linux/386", "linux/ppc64le",
               "linux/riscv64", "linux/s390x", "android/amd64", "android/arm", "android/arm64",
               "android/386", "freebsd/amd64", "darwin/amd64", "darwin/arm64", "windows/amd64",
               "windows/386", "windows/arm64"});
  // This list is not just the c-shared one enlarged: it adds the ios pairs and aix/ppc64, but has
  // windows/arm where c-shared has windows/arm64.
  if (buildmode == "pie")
    return in(goos, goarch,
              {"linux/386",     "linux/amd64",   "linux/arm",     "linux/arm64",   "linux/ppc64le",
               "linux/riscv64", "linux/s390x",   "android/amd64", "android/arm",   "android/arm64",
               "android/386",   "freebsd/amd64", "darwin/amd64",  "darwin/arm64",  "ios/amd64",
               "ios/arm64",     "aix/ppc64",     "windows/386",   "windows/amd64", "windows/arm"});
  // linux/riscv64 is absent here, although c-shared and pie both allow it.
  if (buildmode == "shared")
    return in(
        goos, goarch,
        {"linux/386", "linux/amd64", "linux/arm", "linux/arm64", "linux/ppc64le", "linux/s390x"});
  if (buildmode == "plugin")
    return in(goos, goarch,
              {"linux/amd64", "linux/arm", "linux/arm64", "linux/386", "linux/s390x",
               "linux/ppc64le", "android/amd64", "android/arm", "android/arm64", "android/386",
               "darwin/amd64", "darwin/arm64", "freebsd/amd64"});
  // An unknown mode name ends here and counts as unsupported.
  return false;
}

// Each platform here is also in the pie list above, but not the reverse: linux/s390x can build pie
// and gets false here.
bool InternalLinkPIESupported(std::string_view goos, std::string_view goarch) {
  return in(goos, goarch,
            {"darwin/amd64", "darwin/arm64", "linux/amd64", "linux/arm64", "linux/ppc64le",
             "android/arm64", "windows/386", "windows/amd64", "windows/arm"});
}

} // namespace sys
