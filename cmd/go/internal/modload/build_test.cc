// The build-information markers and the generated source that embeds them.
#include "cmd/go/internal/modload/modload.h"

#include "golib/encoding/hex/hex.h"

#include <gtest/gtest.h>

namespace modload {
namespace {

TEST(ModInfo, DataIsMarkersAroundText) {
  const std::string info = "path\texample.com/m\nmod\texample.com/m\t(devel)\t\n";
  std::string data = ModInfoData(info);
  EXPECT_EQ(golib::hex::EncodeToString(data.substr(0, 16)), "3077af0c9274080241e1c107e6d618e6");
  EXPECT_EQ(data.substr(16, info.size()), info);
  EXPECT_EQ(golib::hex::EncodeToString(data.substr(16 + info.size())),
            "f932433186182072008242104116d8f2");
  EXPECT_EQ(data.size(), 32 + info.size());
  EXPECT_EQ(ModInfoData("").size(), 32u);
}

TEST(ModInfo, ProgOnlyForKobgo) {
  EXPECT_EQ(ModInfoProg("x", false), "");
  std::string prog = ModInfoProg("a\"b\n", true);
  const std::string head = "package main\n"
                           "import _ \"unsafe\"\n"
                           "//go:linkname __set_debug_modinfo__ runtime.setmodinfo\n"
                           "func __set_debug_modinfo__(string)\n"
                           "func init() { __set_debug_modinfo__(\"";
  ASSERT_EQ(prog.substr(0, head.size()), head);
  // The markers' bytes are not printable and come out as escapes; the text is quoted.
  EXPECT_NE(
      prog.find("0w\\xaf\\f\\x92t\\b\\x02A\\xe1\\xc1\\a\\xe6\\xd6\\x18\\xe6a\\\"b\\n\\xf92C1"),
      std::string::npos)
      << prog;
  EXPECT_EQ(prog.substr(prog.size() - 5), "\") }\n");
}

} // namespace
} // namespace modload
