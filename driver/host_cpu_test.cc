// Host processor detection, with the auxiliary vector read from image files whose platform
// entry addresses a text in this process, as the kernel's does.
#include "driver/host_cpu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "diagnostics/context.h"
#include "options/option_table.h"

namespace {

using driver::local_cpu_detect_spec_function;

// Builds an auxiliary vector file in a fresh temporary directory, points the host detector at it
// and compares the option texts that come back. The image helpers write 16-byte entries and
// register the path; detect() then runs one lookup and turns its heap-allocated result into a
// string. A platform entry holds the address of a name rather than its characters, so a test must
// keep that name alive until the lookup has read it. Teardown resets the reader's path, which is
// state shared by the whole process.
class HostCpu : public ::testing::Test {
protected:
  void SetUp() override {
    char dir[] = "/tmp/kob-host-cpu-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    directory = dir;
    path = directory + "/auxv";
  }
  void TearDown() override {
    driver::set_auxv_path_for_testing(nullptr);
    // rmdir removes a directory only when it is empty, so the image goes first. A test that has
    // already unlinked the image makes this call fail without effect.
    unlink(path.c_str());
    rmdir(directory.c_str());
  }

  // Writes an image of {type, value} entries and points the reader at it.
  void write_image(const std::vector<std::pair<uint64_t, uint64_t>>& entries,
                   size_t extra_bytes = 0) {
    std::vector<unsigned char> bytes;
    for (const auto& [type, value] : entries) {
      unsigned char word[8];
      memcpy(word, &type, 8);
      bytes.insert(bytes.end(), word, word + 8);
      memcpy(word, &value, 8);
      bytes.insert(bytes.end(), word, word + 8);
    }
    // The filler adds a partial entry: 12 extra bytes supply a full 8-byte type but only half of
    // the 8-byte value.
    bytes.resize(bytes.size() + extra_bytes, 0xab);
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    // PlatformNames depends on this call making the next lookup read the new image, although the
    // path is the same and a found name is cached.
    driver::set_auxv_path_for_testing(path.c_str());
  }
  void write_platform(const char* name) {
    write_image({{6, 65536}, {16, 0xdc0065c2}, {15, reinterpret_cast<uintptr_t>(name)}, {0, 0}});
  }

  std::string detect(const char* argument) {
    char* text = local_cpu_detect_spec_function(1, &argument);
    // A std::string cannot be built from a null pointer, so a refused request is shown as (null);
    // free accepts null.
    std::string result = text ? text : "(null)";
    free(text);
    return result;
  }

  std::string directory, path;
};

TEST_F(HostCpu, PlatformNames) {
  // The cpu and tune texts end in a space and the assembler text does not. power6x keeps its name
  // for -mcpu but takes the power6 assembler option.
  struct {
    const char* platform;
    const char* cpu;
    const char* tune;
    const char* assembler;
  } const cases[] = {
      {"power7+", "-mcpu=power7 ", "-mtune=power7 ", "-mpower7"},
      {"ppc440gp", "-mcpu=440 ", "-mtune=440 ", "-m440"},
      {"ppc440", "-mcpu=440 ", "-mtune=440 ", "-m440"},
      {"power10", "-mcpu=power10 ", "-mtune=power10 ", "-mpower10"},
      {"power9", "-mcpu=power9 ", "-mtune=power9 ", "-mpower9"},
      {"ppc-cell-be", "-mcpu=cell ", "-mtune=cell ", "-mcell"},
      {"ppc970", "-mcpu=970 ", "-mtune=970 ", "-mpower4 %{!mvsx:%{!maltivec:-maltivec}}"},
      {"power6x", "-mcpu=power6x ", "-mtune=power6x ", "-mpower6 %{!mvsx:%{!maltivec:-maltivec}}"},
      {"ppce6500", "-mcpu=e6500 ", "-mtune=e6500 ", "-me6500"},
      {"powerpc64le", "-mcpu=powerpc64le ", "-mtune=powerpc64le ", "-mpower8"},
      {"ec603e", "-mcpu=ec603e ", "-mtune=ec603e ", "-mppc"},
      // Accepted, but without an assembler row of its own.
      {"future", "-mcpu=future ", "-mtune=future ",
       "%{mcrypto|mdirect-move|mhtm: -mpower8;   mvsx: -mpower7;   mpowerpc64: -mppc64;   : "
       "%(asm_default)}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform);
    write_platform(c.platform);
    EXPECT_EQ(detect("cpu"), c.cpu);
    EXPECT_EQ(detect("tune"), c.tune);
    EXPECT_EQ(detect("asm"), c.assembler);
  }
}

TEST_F(HostCpu, UnreadableVectorGivesGenericName) {
  const char* power8 = "power8";
  // The platform after the end entry must be ignored, which shows that reading stops at type 0
  // even when more bytes follow.
  struct {
    const char* what;
    std::vector<std::pair<uint64_t, uint64_t>> entries;
    size_t extra_bytes;
  } const cases[] = {
      {"empty file", {}, 0},
      {"no platform entry", {{6, 4096}, {0, 0}}, 0},
      {"platform after the end entry", {{0, 0}, {15, reinterpret_cast<uintptr_t>(power8)}}, 0},
      {"truncated entry", {{6, 4096}}, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_image(c.entries, c.extra_bytes);
    EXPECT_EQ(driver::host_platform_name(), nullptr);
    EXPECT_EQ(detect("cpu"), "-mcpu=powerpc ");
    EXPECT_EQ(detect("asm"), "-mppc");
  }
  driver::set_auxv_path_for_testing((directory + "/missing").c_str());
  EXPECT_EQ(detect("cpu"), "-mcpu=powerpc ");
  EXPECT_EQ(detect("asm"), "-mppc");
}

// A failed lookup is not cached; a found name is.
TEST_F(HostCpu, Caching) {
  write_image({{6, 4096}, {0, 0}});
  EXPECT_EQ(detect("cpu"), "-mcpu=powerpc ");
  const char* power9 = "power9";
  write_image({{15, reinterpret_cast<uintptr_t>(power9)}, {0, 0}});
  EXPECT_EQ(detect("tune"), "-mtune=power9 ");
  // With the image gone, the name can come only from what the tune lookup stored.
  unlink(path.c_str());
  EXPECT_STREQ(driver::host_platform_name(), "power9");
}

TEST_F(HostCpu, OtherArguments) {
  write_platform("power9");
  EXPECT_EQ(local_cpu_detect_spec_function(0, nullptr), nullptr);
  EXPECT_EQ(detect(""), "(null)");
  EXPECT_EQ(detect("arch"), "(null)");
  const char* two[] = {"cpu", "extra"};
  char* text = local_cpu_detect_spec_function(2, two);
  EXPECT_STREQ(text, "-mcpu=power9 ");
  free(text);
}

// The two messages, through the diagnostics context; the fatal one ends the program with
// status 1.
TEST_F(HostCpu, UnknownPlatformIsFatal) {
  write_platform("power12");
  std::string list;
  // The expected text is a regular expression, so a plus sign in a name is escaped: x+ is added as
  // a space followed by x\+.
  for (const char* name : driver::accepted_cpu_names)
    for (const char* c = name; *c; c++)
      list += (c == name ? std::string(" ") : std::string()) +
              (*c == '+' ? std::string("\\+") : std::string(1, *c));
  for (const char* kind : {"cpu", "asm"})
    EXPECT_EXIT(
        {
          diagnostics::global_context->initialize(static_cast<int>(option_count));
          detect(kind);
        },
        ::testing::ExitedWithCode(1),
        "error: unsupported cpu name returned from kernel for .-mcpu=native.: power12\n"
        ".*fatal error: please use an explicit cpu name; valid cpu names are:" +
            std::string(list) + "\n");
}

} // namespace
