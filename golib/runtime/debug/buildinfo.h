// Build information of a program: the Go version that built it, its package path, the
// main module, the dependency modules and the build settings. The go command renders it as
// text (String) for the linker to stamp into the program between two 16-byte markers;
// `go version` reads it back from an executable (ReadFile).
//
// The text form, one entry per line, fields separated by tabs:
//   go      VERSION                     always first
//   path    IMPORTPATH
//   mod     PATH  VERSION  [SUM]        the main module
//   dep     PATH  VERSION  [SUM]        a dependency, in the record's order
//   =>      PATH  VERSION  [SUM]        the replacement of the module on the line above
//   build   KEY=VALUE                   a setting
// A KEY that is empty or holds "=", a blank, a tab, a quote, a back quote or a line end,
// and a VALUE that holds any of those but "=", are written as Go-quoted strings.
#pragma once

#include "golib/errors/errors.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace golib::debug {

struct Module {
  std::string Path;
  std::string Version;
  std::string Sum;
  std::shared_ptr<Module> Replace; // null when not replaced
  friend bool operator==(const Module& a, const Module& b);
};

struct BuildSetting {
  std::string Key, Value;
  friend bool operator==(const BuildSetting&, const BuildSetting&) = default;
};

struct BuildInfo {
  std::string GoVersion;
  std::string Path;
  Module Main; // Path empty when the program has no main module
  std::vector<std::shared_ptr<Module>> Deps;
  std::vector<BuildSetting> Settings;

  std::string String() const;
  friend bool operator==(const BuildInfo& a, const BuildInfo& b);
};

// Reads the text form back; a malformed line is an error naming its number.
Result<BuildInfo> ParseBuildInfo(std::string_view text);

// The markers around build information in a program (bytes 3077af0c... and f9324331...).
std::string_view InfoStart();
std::string_view InfoEnd();

// The build information of the executable name: the text between the first start marker
// and the end marker after it. A file without them is "not a Go executable"; an unreadable
// file gives the read's path error.
Result<BuildInfo> ReadFile(std::string_view name);
// The same over the file's bytes.
Result<BuildInfo> Read(std::string_view data);

} // namespace golib::debug
