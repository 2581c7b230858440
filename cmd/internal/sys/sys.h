// The target architectures and which targets support the race detector, the sanitizers,
// fuzzing, each build mode and internal linking of position-independent executables.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace sys {

enum ArchFamily : uint8_t {
  NoArch,
  AMD64,
  ARM,
  ARM64,
  I386,
  Loong64,
  MIPS,
  MIPS64,
  PPC64,
  RISCV,
  RISCV64,
  S390X,
  Wasm,
};

enum class ByteOrder { LittleEndian, BigEndian };

struct Arch {
  std::string_view Name;
  ArchFamily Family;
  ByteOrder ByteOrder;
  int PtrSize;
  int RegSize;
  int MinLC;
  int8_t Alignment; // 0: unset
  bool CanMergeLoads;

  bool InFamily(std::initializer_list<ArchFamily> families) const {
    for (ArchFamily f : families)
      if (f == Family)
        return true;
    return false;
  }
};

extern const Arch Arch386, ArchAMD64, ArchARM, ArchARM64, ArchLoong64, ArchMIPS, ArchMIPSLE,
    ArchMIPS64, ArchMIPS64LE, ArchPPC64, ArchPPC64LE, ArchRISCV, ArchRISCV64, ArchS390X, ArchWasm;
extern const std::array<const Arch*, 15> Archs;

// Above this command-line length the build passes arguments in a response file.
inline constexpr int ExecArgLengthLimit = 30720;

bool RaceDetectorSupported(std::string_view goos, std::string_view goarch);
bool MSanSupported(std::string_view goos, std::string_view goarch);
bool ASanSupported(std::string_view goos, std::string_view goarch);
bool FuzzSupported(std::string_view goos, std::string_view goarch);
bool FuzzInstrumented(std::string_view goos, std::string_view goarch);
bool MustLinkExternal(std::string_view goos, std::string_view goarch);
bool BuildModeSupported(std::string_view compiler, std::string_view buildmode,
                        std::string_view goos, std::string_view goarch);
bool InternalLinkPIESupported(std::string_view goos, std::string_view goarch);

} // namespace sys
