// go mod edit: a command-line editor of one go.mod for tools and scripts. Each editing flag
// is checked when it is parsed and queues one edit, so a bad flag stops the command before
// go.mod is read; the edits run in command-line order on the parsed file, and the result is
// printed (-print, -json) or written back only if nobody changed the file meanwhile.
#include "cmd/go/internal/modcmd/modcmd.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/lockedfile/lockedfile.h"
#include "cmd/go/internal/modfetch/cache.h"
#include "cmd/go/internal/modload/modload.h"
#include "golib/encoding/json/json.h"
#include "golib/errors/errors.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/strings/strings.h"
#include "x/mod/modfile/modfile.h"
#include "x/mod/module/module.h"

namespace modcmd {

// Turns command-line flags into changes to one parsed go.mod. setupEdit has to run before the
// command line is parsed: it binds the flags and runEdit to the command. Most editing flags then
// check their argument and append a closure to the shared list edits, while -module and -go are
// merely stored and are checked by runEdit. runEdit reads and parses the file, applies -module and
// -go, runs the queue, tidies the result and either prints it or hands it to
// lockedfile::Transform. No lock is held while the edits run, so the file is compared with the
// first reading before it is overwritten.
base::Command CmdEdit("go mod edit [editing flags] [-fmt|-print|-json] [go.mod]",
                      "edit go.mod from tools or scripts", R"(
Edit changes go.mod from the command line, for tools and scripts. It reads and writes only
that file (the main module's, or the one named after the flags) and never looks up a
module.

The editing flags run in the order given and may be repeated:

	-module=path                set the module path
	-go=version                 set the go directive
	-require=path@version       require path at version, in place of any other version
	-droprequire=path           drop the requirement of path
	-exclude=path@version       exclude a version (nothing when already excluded)
	-dropexclude=path@version   drop that exclusion
	-replace=old[@v]=new[@v]    replace old (every version when @v is left out) by new;
	                            an unversioned new side must be a local directory
	-dropreplace=old[@v]        drop that replacement
	-retract=version            retract a version or an interval "[low,high]"
	-dropretract=version        drop that retraction

-fmt only reformats the file. -print writes the result to standard output instead of
go.mod, and -json writes it as one JSON object with the fields Module (Path, Deprecated),
Go, Require (Path, Version, Indirect), Exclude (Path, Version), Replace (Old and New, each
Path and Version) and Retract (Low, High, Rationale); a list without entries is null.
)");

namespace {

namespace strings = golib::strings;
using golib::error;

// editFmt changes nothing by itself: the result is formatted anyway, and the flag just counts as a
// request to run.
bool editFmt = false, editJSON = false, editPrint = false;
// Empty means that the flag was not given.
std::string editModule, editGo;
// Filled during flag parsing and run later by runEdit, so the closures own copies of what they
// need. They run in the order they were added, which is the order of the flags.
std::vector<std::function<void(modfile::File&)>> edits;

// The editing flags' values live as long as the command's flag set.
std::vector<std::unique_ptr<flagFunc>> editFlags;

// What go.mod cannot hold without quotes is refused as a version.
bool allowedVersionArg(std::string_view arg) {
  return !modfile::MustQuote(arg);
}

// A version that go.mod holds as it stands: canonical, and (given a path) of the major
// version that the path's suffix names.
error checkAddedVersion(std::string_view path, std::string_view version) {
  // A shortened version such as v1.2 has the canonical form v1.2.0, differs from it and is
  // refused; so is a branch name such as master.
  if (module::CanonicalVersion(version) != version)
    return golib::fmt::Errorf("invalid version %q", version);
  // With the path example.com/m/v2 the major suffix is /v2, so v2.1.0 passes and v1.0.0 does not.
  // Retractions name no path and skip this check.
  if (!path.empty())
    if (error err = module::CheckPathMajor(version, module::SplitPathVersion(path).pathMajor))
      return err;
  return nullptr;
}

std::string parsePath(std::string_view flag, std::string_view arg) {
  // Checked before the path itself, so that someone who adds a version is told exactly that.
  if (strings::Contains(arg, "@"))
    base::Fatalf("go: -%s=%s: need just path, not path@version", flag, arg);
  std::string path(arg);
  if (error err = module::CheckImportPath(path))
    base::Fatalf("go: -%s=%s: invalid path: %v", flag, arg, err);
  return path;
}

std::pair<std::string, std::string> parsePathVersion(std::string_view flag, std::string_view arg) {
  // Splits at the first @, and blanks around either half are dropped: "example.com/m @ v1.2.3"
  // gives example.com/m and v1.2.3.
  size_t i = arg.find('@');
  if (i == std::string_view::npos)
    base::Fatalf("go: -%s=%s: need path@version", flag, arg);
  std::string path(strings::TrimSpace(arg.substr(0, i)));
  std::string version(strings::TrimSpace(arg.substr(i + 1)));
  if (error err = module::CheckImportPath(path))
    base::Fatalf("go: -%s=%s: invalid path: %v", flag, arg, err);
  if (!allowedVersionArg(version))
    base::Fatalf("go: -%s=%s: invalid version %q", flag, arg, version);
  // Removing takes any text that may stand in the file; adding takes only what the next
  // reading of go.mod accepts.
  if (flag != "dropexclude")
    if (error err = checkAddedVersion(path, version))
      base::Fatalf("go: -%s=%s: %v", flag, arg, err);
  return {path, version};
}

} // namespace

// Hands a problem back in err instead of stopping, so that the caller can put its own flag in the
// message; adj ("old" or "new") says which side was wrong. Without an @ the version stays empty.
optionalVersion parsePathVersionOptional(std::string_view adj, std::string_view arg,
                                         bool allowDirPath) {
  optionalVersion r;
  size_t i = arg.find('@');
  if (i == std::string_view::npos) {
    r.path = arg;
  } else {
    r.path = strings::TrimSpace(arg.substr(0, i));
    r.version = strings::TrimSpace(arg.substr(i + 1));
  }
  // A directory such as ../m is no import path, so it fails here first and is then let through if
  // the caller allows directories.
  if (error err = module::CheckImportPath(r.path)) {
    if (!allowDirPath || !modfile::IsDirectoryPath(r.path)) {
      r.err = golib::fmt::Errorf("invalid %s path: %v", adj, err);
      return r;
    }
  }
  // path equals arg just when there was no @, since otherwise it is shorter. A bare path thus
  // skips the version check, while "m@" has its empty version checked.
  if (r.path != arg && !allowedVersionArg(r.version))
    r.err = golib::fmt::Errorf("invalid %s version: %q", adj, r.version);
  return r;
}

// Splits old[@v]=new[@v] at the first = and checks both sides; a malformed argument ends the
// command, so a returned value has passed every check here.
replaceArg parseReplace(std::string_view a) {
  std::string arg(a);
  size_t i = arg.find('=');
  if (i == std::string::npos)
    base::Fatalf("go: -replace=%s: need old[@v]=new[@w] (missing =)", arg);
  std::string oldSide(strings::TrimSpace(std::string_view(arg).substr(0, i)));
  std::string newSide(strings::TrimSpace(std::string_view(arg).substr(i + 1)));
  // "a=>../b" splits at its = and leaves ">../b" as the new side, which is how the arrow form used
  // inside go.mod is recognised.
  if (strings::HasPrefix(newSide, ">"))
    base::Fatalf("go: -replace=%s: separator between old and new is =, not =>", arg);
  // The old side must be an import path; a directory is accepted on the new side alone.
  optionalVersion o = parsePathVersionOptional("old", oldSide, false);
  if (o.err)
    base::Fatalf("go: -replace=%s: %v", arg, o.err);
  optionalVersion n = parsePathVersionOptional("new", newSide, true);
  if (n.err)
    base::Fatalf("go: -replace=%s: %v", arg, n.err);
  // An unchanged path means that no @ was given. Without a version the new side could not name a
  // module to fetch, so it has to be a directory.
  if (n.path == newSide && !modfile::IsDirectoryPath(newSide))
    base::Fatalf("go: -replace=%s: unversioned new path must be local directory", arg);
  // Sides without a version are passed over: an old one stands for all versions, a new one is a
  // directory.
  for (const optionalVersion* side : {&o, &n})
    if (!side->version.empty())
      if (error err = checkAddedVersion(side->path, side->version))
        base::Fatalf("go: -replace=%s: %v", arg, err);
  return {o.path, o.version, n.path, n.version};
}

namespace {

// A single version (the interval from it to itself) or "[low,high]".
golib::Result<modfile::VersionInterval> parseVersionInterval(std::string_view arg) {
  if (!strings::HasPrefix(arg, "[")) {
    if (!allowedVersionArg(arg))
      return {{}, golib::fmt::Errorf("invalid version: %q", arg)};
    return {{std::string(arg), std::string(arg)}, nullptr};
  }
  if (!strings::HasSuffix(arg, "]"))
    return {{}, golib::fmt::Errorf("invalid version interval: %q", arg)};
  // The argument starts with [ and ends with ], so it has at least two characters and the
  // subtraction cannot wrap. "[v1.0.0, v1.2.0]" leaves "v1.0.0, v1.2.0", which is split at the
  // comma and trimmed.
  std::string_view s = arg.substr(1, arg.size() - 2);
  size_t i = s.find(',');
  if (i == std::string_view::npos)
    return {{}, golib::fmt::Errorf("invalid version interval: %q", arg)};
  std::string low(strings::TrimSpace(s.substr(0, i)));
  std::string high(strings::TrimSpace(s.substr(i + 1)));
  // Tests just what go.mod can hold unquoted. Whether the versions are canonical is left to
  // flagRetract, because -dropretract uses this parser too.
  if (!allowedVersionArg(low) || !allowedVersionArg(high))
    return {{}, golib::fmt::Errorf("invalid version interval: %q", arg)};
  return {{low, high}, nullptr};
}

// -require, -exclude and -dropexclude: path@version, applied by one modfile operation.
using pathVersionOp = error (modfile::File::*)(const std::string&, const std::string&);

// The flag name and the modfile operation are template arguments, so each instance is a plain
// function without captures and fits the table of function pointers in setupEdit.
template <const char* flag, pathVersionOp op> void flagPathVersion(std::string_view a) {
  std::string arg(a);
  auto [path, version] = parsePathVersion(flag, arg);
  // The closure runs after this function has returned, so it captures copies; arg is kept for the
  // error message.
  edits.push_back([arg, path = path, version = version](modfile::File& f) {
    if (error err = (f.*op)(path, version))
      base::Fatalf("go: -%s=%s: %v", flag, arg, err);
  });
}

// Named arrays, because a string literal cannot be a template argument.
constexpr char requireName[] = "require", excludeName[] = "exclude",
               dropexcludeName[] = "dropexclude";

// Takes a path without a version. The path is checked now, but the requirement itself is not
// touched until runEdit has a parsed file.
void flagDropRequire(std::string_view a) {
  std::string arg(a);
  std::string path = parsePath("droprequire", arg);
  edits.push_back([=](modfile::File& f) {
    if (error err = f.DropRequire(path))
      base::Fatalf("go: -droprequire=%s: %v", arg, err);
  });
}

void flagReplace(std::string_view a) {
  std::string arg(a);
  replaceArg r = parseReplace(arg);
  edits.push_back([=](modfile::File& f) {
    if (error err = f.AddReplace(r.oldPath, r.oldVersion, r.newPath, r.newVersion))
      base::Fatalf("go: -replace=%s: %v", arg, err);
  });
}

// Looser than the old side of -replace: a directory path passes, and the version need not be
// canonical, so that removal can name text which adding would refuse.
void flagDropReplace(std::string_view a) {
  std::string arg(a);
  optionalVersion o = parsePathVersionOptional("old", arg, true);
  if (o.err)
    base::Fatalf("go: -dropreplace=%s: %v", arg, o.err);
  edits.push_back([=](modfile::File& f) {
    if (error err = f.DropReplace(o.path, o.version))
      base::Fatalf("go: -dropreplace=%s: %v", arg, err);
  });
}

void flagRetract(std::string_view a) {
  std::string arg(a);
  auto [vi, err] = parseVersionInterval(arg);
  if (err)
    base::Fatalf("go: -retract=%s: %v", arg, err);
  // Both ends must be canonical: "[v1.0.0,v1.2]" is refused for its v1.2. For a single version
  // both ends are the same string.
  for (const std::string* v : {&vi.Low, &vi.High})
    if (error verr = checkAddedVersion("", *v))
      base::Fatalf("go: -retract=%s: %v", arg, verr);
  // The empty second argument is the rationale, which this flag has no way to give.
  edits.push_back([arg, vi = vi](modfile::File& f) {
    if (error aerr = f.AddRetract(vi, ""))
      base::Fatalf("go: -retract=%s: %v", arg, aerr);
  });
}

// Does not ask for canonical versions, unlike flagRetract.
void flagDropRetract(std::string_view a) {
  std::string arg(a);
  auto [vi, err] = parseVersionInterval(arg);
  if (err)
    base::Fatalf("go: -dropretract=%s: %v", arg, err);
  edits.push_back([arg, vi = vi](modfile::File& f) {
    if (error derr = f.DropRetract(vi))
      base::Fatalf("go: -dropretract=%s: %v", arg, derr);
  });
}

// The records of -json. Lists stay empty (printed as null) when the file has no entries.
struct editModuleJSON {
  std::string Path, Deprecated;
  static constexpr std::string_view GoType = "modcmd.editModuleJSON";
  static void Describe(golib::reflect::Record<editModuleJSON>& r) {
    // Without omitempty, so a file that has no module directive still prints an empty Path.
    r.Field("Path", &editModuleJSON::Path);
    r.Field("Deprecated", &editModuleJSON::Deprecated, ",omitempty");
  }
};

struct requireJSON {
  std::string Path, Version;
  bool Indirect = false;
  static constexpr std::string_view GoType = "modcmd.requireJSON";
  static void Describe(golib::reflect::Record<requireJSON>& r) {
    r.Field("Path", &requireJSON::Path);
    r.Field("Version", &requireJSON::Version, ",omitempty");
    // Direct requirements leave this key out instead of printing false.
    r.Field("Indirect", &requireJSON::Indirect, ",omitempty");
  }
};

struct retractJSON {
  std::string Low, High, Rationale;
  static constexpr std::string_view GoType = "modcmd.retractJSON";
  static void Describe(golib::reflect::Record<retractJSON>& r) {
    r.Field("Low", &retractJSON::Low, ",omitempty");
    r.Field("High", &retractJSON::High, ",omitempty");
    r.Field("Rationale", &retractJSON::Rationale, ",omitempty");
  }
};

struct fileJSON {
  editModuleJSON Module;
  std::string Go;
  std::vector<requireJSON> Require;
  std::vector<versionJSON> Exclude;
  std::vector<replaceJSON> Replace;
  std::vector<retractJSON> Retract;
  static constexpr std::string_view GoType = "modcmd.fileJSON";
  static void Describe(golib::reflect::Record<fileJSON>& r) {
    r.Field("Module", &fileJSON::Module);
    r.Field("Go", &fileJSON::Go, ",omitempty");
    // The four lists have no omitempty, so their keys are present even when there are no entries.
    r.Field("Require", &fileJSON::Require);
    r.Field("Exclude", &fileJSON::Exclude);
    r.Field("Replace", &fileJSON::Replace);
    r.Field("Retract", &fileJSON::Retract);
  }
};

// Expects a file already edited and cleaned up, because it copies the lists as they stand. The
// module and go directives may be missing, and their fields then stay empty.
void editPrintJSON(const modfile::File& modFile) {
  fileJSON f;
  if (modFile.Module)
    f.Module = {modFile.Module->Mod.Path, modFile.Module->Deprecated};
  if (modFile.Go)
    f.Go = modFile.Go->Version;
  for (const modfile::Require& r : modFile.Require)
    f.Require.push_back({r.Mod.Path, r.Mod.Version, r.Indirect});
  for (const modfile::Exclude& x : modFile.Exclude)
    f.Exclude.push_back({x.Mod.Path, x.Mod.Version});
  for (const modfile::Replace& r : modFile.Replace)
    f.Replace.push_back(toReplaceJSON(r));
  for (const modfile::Retract& r : modFile.Retract)
    f.Retract.push_back({r.Interval.Low, r.Interval.High, r.Rationale});
  auto [data, err] = golib::json::MarshalIndent(f, "", "\t");
  if (err)
    base::Fatalf("go: internal error: %v", err);
  data += '\n';
  (void)golib::os::Stdout().Write(data);
}

void runEdit(golib::context::Context, base::Command&, std::vector<std::string> args) {
  // The common and build flags that setupEdit also registers are not counted, so giving only those
  // still ends in the error below.
  bool anyFlags =
      !editModule.empty() || !editGo.empty() || editJSON || editPrint || editFmt || !edits.empty();
  if (!anyFlags)
    base::Fatalf("go: no flags specified (see 'go help mod edit').");
  // Both write the whole result to standard output, so they exclude each other; -fmt goes with
  // either.
  if (editJSON && editPrint)
    base::Fatalf("go: cannot use both -json and -print");
  if (args.size() > 1)
    base::Fatalf("go: too many arguments");
  std::string gomod = args.size() == 1 ? args[0] : modload::ModFilePath();

  // -module and -go are checked here, before the file is read, so a bad value is reported even if
  // go.mod is missing.
  if (!editModule.empty())
    if (error err = module::CheckImportPath(editModule))
      base::Fatalf("go: invalid -module: %v", err);
  if (!editGo.empty() && !modfile::IsGoVersion(editGo))
    base::Fatalf("go mod: invalid -go option; expecting something like \"-go %s\"",
                 modload::LatestGoVersion());

  // The read lock ends with this call. data is kept unchanged, both to parse and to compare with
  // the file before writing.
  auto [data, rerr] = lockedfile::Read(gomod);
  if (rerr)
    base::Fatalf("go: %v", rerr);
  // No version fixer is passed, so the versions in the file are not resolved through a lookup.
  auto [modFile, perr] = modfile::Parse(gomod, data, nullptr);
  if (perr)
    base::Fatalf("go: errors parsing %s:\n%s", base::ShortPath(gomod), perr);

  // -module and -go take effect before the queued edits, wherever they stood on the command line.
  if (!editModule.empty())
    (void)modFile->AddModuleStmt(editModule);
  // The version passed IsGoVersion above, so a failure here is reported as an internal error.
  if (!editGo.empty())
    if (error err = modFile->AddGoStmt(editGo))
      base::Fatalf("go: internal error: %v", err);
  for (const auto& edit : edits)
    edit(*modFile);
  // Dropped entries are cleared in place and remain in the lists until Cleanup removes them, so
  // this must come after the last edit and before the result is printed or formatted.
  modFile->SortBlocks();
  modFile->Cleanup();

  if (editJSON) {
    editPrintJSON(*modFile);
    return;
  }
  auto [formatted, ferr] = modFile->Format();
  if (ferr)
    base::Fatalf("go: %v", ferr);
  std::string out(formatted.begin(), formatted.end());
  if (editPrint) {
    (void)golib::os::Stdout().Write(out);
    return;
  }

  // Best effort: keeps a go process that takes only the module cache's lock from writing
  // go.mod at the same time.
  auto [unlock, lerr] = modfetch::SideLock();
  const std::string& read = data;
  error err =
      lockedfile::Transform(gomod, [&](std::string_view locked) -> golib::Result<std::string> {
        // Runs under the write lock and compares the whole text. If another process added a
        // requirement since the first reading, the error makes Transform leave that newer file
        // alone. A file deleted meanwhile arrives here as empty text and is refused too, unless it
        // was empty to begin with.
        if (locked != read)
          return {"", golib::errors::New("go.mod changed during editing; not overwriting")};
        return {out, nullptr};
      });
  // Failing to get the side lock does not stop the edit, so there may be nothing to release. The
  // release comes before the error check, since Fatalf ends the process.
  if (!lerr && unlock)
    unlock();
  if (err)
    base::Fatalf("go: %v", err);
}

} // namespace

void setupEdit() {
  CmdEdit.Run = runEdit;
  golib::flag::FlagSet& fs = CmdEdit.Flag;
  fs.BoolVar(&editFmt, "fmt", false, "");
  fs.BoolVar(&editJSON, "json", false, "");
  fs.BoolVar(&editPrint, "print", false, "");
  fs.StringVar(&editModule, "module", "", "");
  fs.StringVar(&editGo, "go", "", "");
  // The names here must match those in the handlers' messages, which spell out the flag
  // themselves.
  const std::pair<const char*, void (*)(std::string_view)> flags[] = {
      {"require", flagPathVersion<requireName, &modfile::File::AddRequire>},
      {"droprequire", flagDropRequire},
      {"exclude", flagPathVersion<excludeName, &modfile::File::AddExclude>},
      {"dropexclude", flagPathVersion<dropexcludeName, &modfile::File::DropExclude>},
      {"replace", flagReplace},
      {"dropreplace", flagDropReplace},
      {"retract", flagRetract},
      {"dropretract", flagDropRetract},
  };
  for (const auto& [name, fn] : flags) {
    // The flag set is given a raw pointer, so each flagFunc sits in its own allocation: growing
    // the vector moves the owning pointers but not the objects.
    editFlags.push_back(std::make_unique<flagFunc>(fn));
    fs.Var(editFlags.back().get(), name, "");
  }
  base::AddModCommonFlags(fs);
  base::AddBuildFlagsNX(fs);
}

} // namespace modcmd
