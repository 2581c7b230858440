/*
 * Pins the architecture table and the per-target predicates of sys to fixed expectations. The
 * first test walks Archs in its declared order and then spot-checks fields of single entries. The
 * second runs a table of build modes and afterwards probes the other predicates with pairs of
 * targets that differ in one respect, such as ppc64 against ppc64le.
 */
#include "cmd/internal/sys/sys.h"

#include <gtest/gtest.h>

namespace {

TEST(Sys, Archs) {
  const char* names[] = {"386",     "amd64",  "arm",     "arm64",    "loong64",
                         "mips",    "mipsle", "mips64",  "mips64le", "ppc64",
                         "ppc64le", "riscv",  "riscv64", "s390x",    "wasm"};
  // Has to be an ASSERT: the loop below indexes 15 entries, so a table of another size must end
  // the test here.
  ASSERT_EQ(sys::Archs.size(), 15u);
  for (size_t i = 0; i < 15; i++)
    EXPECT_EQ(sys::Archs[i]->Name, names[i]);
  EXPECT_EQ(sys::ArchPPC64.ByteOrder, sys::ByteOrder::BigEndian);
  EXPECT_FALSE(sys::ArchPPC64.CanMergeLoads);
  EXPECT_TRUE(sys::ArchPPC64LE.CanMergeLoads);
  EXPECT_EQ(sys::ArchRISCV.Alignment, 0);
  EXPECT_EQ(sys::ArchS390X.MinLC, 2);
  EXPECT_TRUE(sys::ArchMIPSLE.InFamily({sys::ARM, sys::MIPS}));
  // MIPS and MIPS64 are separate families, so a 64-bit target does not match a list naming only
  // MIPS.
  EXPECT_FALSE(sys::ArchMIPS64.InFamily({sys::MIPS}));
}

TEST(Sys, Predicates) {
  struct {
    const char *compiler, *mode, *goos, *goarch;
    bool want;
  } modes[] = {
      {"kobgo", "plugin", "aix", "ppc64", true},    {"gc", "plugin", "aix", "ppc64", false},
      {"gc", "c-archive", "linux", "ppc64", false}, {"gc", "c-archive", "linux", "ppc64le", true},
      {"gc", "exe", "plan9", "386", true},          {"gc", "pie", "aix", "ppc64", true},
      {"gc", "shared", "linux", "riscv64", false},  {"gc", "c-shared", "windows", "arm64", true},
      {"gc", "nonsense", "linux", "amd64", false},
  };
  for (const auto& c : modes)
    EXPECT_EQ(sys::BuildModeSupported(c.compiler, c.mode, c.goos, c.goarch), c.want)
        << c.compiler << " " << c.mode << " " << c.goos << "/" << c.goarch;
  EXPECT_FALSE(sys::InternalLinkPIESupported("linux", "386"));
  EXPECT_TRUE(sys::InternalLinkPIESupported("linux", "ppc64le"));
  EXPECT_TRUE(sys::RaceDetectorSupported("linux", "ppc64le"));
  EXPECT_FALSE(sys::RaceDetectorSupported("linux", "ppc64"));
  EXPECT_TRUE(sys::FuzzSupported("linux", "ppc64le"));
  // Supporting fuzzing and being instrumented for it are separate answers: linux/ppc64le has the
  // first without the second.
  EXPECT_FALSE(sys::FuzzInstrumented("linux", "ppc64le"));
  EXPECT_TRUE(sys::MustLinkExternal("android", "amd64"));
  EXPECT_FALSE(sys::MustLinkExternal("android", "arm64"));
  EXPECT_TRUE(sys::ASanSupported("linux", "arm64"));
  EXPECT_FALSE(sys::MSanSupported("darwin", "arm64"));
}

} // namespace
