// The C library line of go bug: the path ldd names for libc, taken from real ldd output.
#include "cmd/go/internal/bug/bug.h"

#include "golib/os/exec/exec.h"
#include "golib/os/os.h"

#include <gtest/gtest.h>

namespace {

TEST(BugLibc, PathFromLddOutput) {
  struct Case {
    const char* output;
    const char* want;
  } cases[] = {
      {"\tlinux-vdso.so.1 (0x00007ffd)\n"
       "\tlibc.so.6 => /lib/x86_64-linux-gnu/libc.so.6 (0x00007f)\n"
       "\t/lib64/ld-linux-x86-64.so.2 (0x00007f)\n",
       "/lib/x86_64-linux-gnu/libc.so.6"},
      // musl names the loader itself as the C library.
      {"\t/lib/ld-musl-x86_64.so.1 (0x7f)\n\tlibc.musl-x86_64.so.1 => /lib/ld-musl-x86_64.so.1 "
       "(0x7f)\n",
       ""},
      {"\tlibc.so => /lib/ld-musl-x86_64.so.1 (0x7f)\n", "/lib/ld-musl-x86_64.so.1"},
      // A dot in the name must be a dot.
      {"\tlibcXso.6 => /lib/fake.so (0x7f)\n", ""},
      {"\tnot a dynamic executable\n", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bug::libcPath(c.output), c.want) << c.output;
}

// What ldd prints for a program of this machine names a C library that exists.
TEST(BugLibc, RealLdd) {
  auto [ldd, lerr] = golib::exec::LookPath("ldd");
  if (lerr)
    GTEST_SKIP() << "no ldd on this machine";
  auto [out, err] = golib::exec::Command(ldd, {"/bin/sh"})->CombinedOutput();
  ASSERT_FALSE(err) << out;
  std::string libc = bug::libcPath(out);
  ASSERT_FALSE(libc.empty()) << out;
  EXPECT_NE(libc.find("libc.so"), std::string::npos) << libc;
  auto [fi, serr] = golib::os::Stat(libc);
  EXPECT_FALSE(serr) << libc;
}

} // namespace
