// The module record's text form and JSON form.
#include "cmd/go/internal/modinfo/modinfo.h"

#include "golib/encoding/json/json.h"

#include <gtest/gtest.h>

namespace modinfo {
namespace {

std::shared_ptr<ModulePublic> mod(std::string path, std::string version) {
  auto m = std::make_shared<ModulePublic>();
  m->Path = std::move(path);
  m->Version = std::move(version);
  return m;
}

TEST(ModulePublic, String) {
  // The retraction mark belongs to v1.0.0 and must come before the bracketed update.
  auto retracted = mod("example.com/a", "v1.0.0");
  retracted->Retracted = {"broken"};
  retracted->Update = mod("example.com/a", "v1.1.0");

  // A directory has no version, so its path alone follows the arrow; Dir is set to show that it
  // stays out of the text.
  auto replacedByDir = mod("example.com/b", "v1.2.0");
  replacedByDir->Replace = mod("../b", "");
  replacedByDir->Replace->Dir = "/work/b";

  // Both sides are deprecated, and the retraction sits on the replacement's update, so its mark
  // must land inside the brackets and not after v0.2.0.
  auto deprecated = mod("example.com/c", "v0.1.0");
  deprecated->Deprecated = "use d";
  deprecated->Replace = mod("example.com/c2", "v0.2.0");
  deprecated->Replace->Update = mod("example.com/c2", "v0.3.0");
  deprecated->Replace->Update->Retracted = {"x"};
  deprecated->Replace->Deprecated = "too";

  // With no version, the update must vanish as well.
  auto main = mod("example.com/main", "");
  main->Update = mod("example.com/main", "v9.0.0");

  struct {
    std::shared_ptr<ModulePublic> m;
    const char* want;
  } cases[] = {
      {retracted, "example.com/a v1.0.0 (retracted) [v1.1.0]"},
      {replacedByDir, "example.com/b v1.2.0 => ../b"},
      {deprecated, "example.com/c v0.1.0 (deprecated) => example.com/c2 v0.2.0 [v0.3.0 "
                   "(retracted)] (deprecated)"},
      {main, "example.com/main"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.m->String(), c.want);
}

TEST(ModulePublic, JSONLeavesOutEmptyFields) {
  auto m = mod("example.com/b", "v1.2.0");
  m->Indirect = true;
  // The empty version here checks that fields are also left out of nested records.
  m->Replace = mod("../b", "");
  m->Replace->Dir = "/work/b";
  m->Error = std::make_shared<ModuleError>();
  m->Error->Err = "not a known dependency";
  auto [text, err] = golib::json::Marshal(*m);
  ASSERT_FALSE(err) << err.Error();
  // Indirect comes after Replace because the keys follow the order in Describe, not the order of
  // assignment above.
  EXPECT_EQ(text, R"({"Path":"example.com/b","Version":"v1.2.0","Replace":{"Path":"../b",)"
                  R"("Dir":"/work/b"},"Indirect":true,"Error":{"Err":"not a known dependency"}})");
  ModulePublic back;
  ASSERT_FALSE(golib::json::Unmarshal(text, &back));
  // String does not print Error, so the error text needs a check of its own.
  EXPECT_EQ(back.String(), m->String());
  EXPECT_EQ(back.Error->Err, "not a known dependency");
}

} // namespace
} // namespace modinfo
