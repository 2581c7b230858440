// go mod: the parent command and its sub-commands download, edit, graph, init, tidy,
// vendor, verify and why. Setup gives every node its run function and flags; main's
// command table calls it once, before GOFLAGS is checked against the tree.
#pragma once

#include "cmd/go/internal/base/base.h"
#include "golib/flag/flag.h"
#include "golib/reflect/reflect.h"
#include "x/mod/modfile/modfile.h"

#include <functional>
#include <string>
#include <string_view>

namespace modcmd {

extern base::Command CmdMod;
extern base::Command CmdDownload, CmdEdit, CmdGraph, CmdInit, CmdTidy, CmdVendor, CmdVerify, CmdWhy;

void Setup();

// The value of -go and -compat: empty, or a go-directive version no newer than this
// toolchain's.
class goVersionFlag final : public golib::flag::Value {
public:
  std::string String() const override { return v; }
  golib::error Set(std::string_view s) override;
  const std::string& Get() const { return v; }

private:
  std::string v;
};

// An editing flag: each use calls the function with the flag's argument.
class flagFunc final : public golib::flag::Value {
public:
  explicit flagFunc(std::function<void(std::string_view)> f) : f(std::move(f)) {}
  std::string String() const override { return ""; }
  golib::error Set(std::string_view s) override {
    f(s);
    return nullptr;
  }

private:
  std::function<void(std::string_view)> f;
};

// path[@version], the old side of -replace and -dropreplace (adj "old") or the new side of
// -replace ("new"); with allowDirPath a local directory stands for the path. err holds
// "invalid <adj> path: ..." or "invalid <adj> version: ...".
struct optionalVersion {
  std::string path, version;
  golib::error err;
};
optionalVersion parsePathVersionOptional(std::string_view adj, std::string_view arg,
                                         bool allowDirPath);

// -replace=old[@v]=new[@v], as go mod edit and go work edit take it; a malformed argument
// is fatal with the flag's message.
struct replaceArg {
  std::string oldPath, oldVersion, newPath, newVersion;
};
replaceArg parseReplace(std::string_view arg);

// The -json record of a replacement, as go mod edit and go work edit print it.
struct versionJSON {
  std::string Path, Version;
  static constexpr std::string_view GoType = "module.Version";
  static void Describe(golib::reflect::Record<versionJSON>& r) {
    r.Field("Path", &versionJSON::Path);
    r.Field("Version", &versionJSON::Version, ",omitempty");
  }
};
struct replaceJSON {
  versionJSON Old, New;
  static constexpr std::string_view GoType = "modcmd.replaceJSON";
  static void Describe(golib::reflect::Record<replaceJSON>& r) {
    r.Field("Old", &replaceJSON::Old);
    r.Field("New", &replaceJSON::New);
  }
};
inline replaceJSON toReplaceJSON(const modfile::Replace& r) {
  return {{r.Old.Path, r.Old.Version}, {r.New.Path, r.New.Version}};
}

// The run functions and the flags of each sub-command, defined in its own file.
void setupDownload();
void setupEdit();
void setupGraph();
void setupInit();
void setupVerify();
void setupTidy();
void setupVendor();
void setupWhy();

} // namespace modcmd
