// go list: one record per package (or per module with -m), printed through a text template
// or as tab-indented JSON; optionally with the test packages, the dependency closure, the
// results of a list build (staleness, export data, compiled files) and module versions,
// upgrades and retractions.
#pragma once

#include "cmd/go/internal/base/base.h"
#include "golib/io/io.h"
#include "golib/reflect/reflect.h"

#include <memory>
#include <string>
#include <vector>

namespace golib::bufio {
class Writer;
}

namespace list {

extern base::Command CmdList;

// Gives the node its run function and flags; called once by the command table.
void Setup();

// The value of the template function "context": the build context, copied once.
struct Context {
  std::string GOARCH, GOOS, GOROOT, GOPATH;
  bool CgoEnabled = false, UseAllFiles = false;
  std::string Compiler;
  std::vector<std::string> BuildTags, ToolTags, ReleaseTags;
  std::string InstallSuffix;

  static constexpr std::string_view GoType = "list.Context";
  static void Describe(golib::reflect::Record<Context>& r);
};

// Standard output behind a 4096-byte buffer, remembering whether what was written so far
// ends in a newline (nothing written counts as ending in one).
class TrackingWriter final : public golib::io::Writer {
public:
  explicit TrackingWriter(golib::io::Writer& w);
  ~TrackingWriter() override;
  golib::io::IOResult Write(std::string_view p) override;
  golib::error Flush();
  bool NeedNL() const { return last_ != '\n'; }

private:
  std::unique_ptr<golib::bufio::Writer> w_;
  char last_ = '\n';
};

} // namespace list
