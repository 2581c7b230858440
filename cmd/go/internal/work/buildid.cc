// Action IDs (the hashed text of everything that decides a step's result), the tool IDs they
// are made of, the reuse of up-to-date targets and cache entries, and the stamping of the
// final build ID into an output.
#include "cmd/go/internal/work/buildid.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cache/cache.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/work/init.h"
#include "cmd/go/internal/work/toolchain.h"
#include "cmd/go/internal/work/vet.h"
#include "cmd/internal/buildid/buildid.h"
#include "golib/errors/errors.h"
#include "golib/fmt/fmt.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"
#include "golib/time/time.h"

#include <cstdlib>

namespace work {

using golib::error;
using golib::fmt::Sprintf;
namespace exec = golib::exec;
namespace filepath = golib::filepath;
namespace os = golib::os;
namespace strings = golib::strings;

namespace {

// What one probe left behind. errOut is filled when the two streams were kept apart and the
// command failed with an exit error. After a combined run it stays empty, because the error text
// is already in out.
struct toolRun {
  std::string out, errOut;
  error err;
};

// The -toolexec words, then cmdline, run with the process environment plus PWD and env.
// combined: standard error goes with standard output.
toolRun runVersionProbe(const std::vector<std::string>& cmdline,
                        const std::vector<std::string>& env, bool combined) {
  // Copied, since the words of cmdline are appended to it. With no -toolexec words, words[0] is
  // the first word of cmdline, so cmdline must not be empty.
  std::vector<std::string> words = cfg::BuildToolexec;
  append(words, cmdline);
  std::unique_ptr<exec::Cmd> cmd =
      exec::Command(words[0], std::vector<std::string>(words.begin() + 1, words.end()));
  std::vector<std::string> cmdEnv = base::AppendPWD(os::Environ(), base::Cwd());
  append(cmdEnv, env);
  cmd->Env = std::move(cmdEnv);
  toolRun r;
  if (combined) {
    auto [out, err] = cmd->CombinedOutput();
    r.out = std::move(out);
    r.err = std::move(err);
    return r;
  }
  auto [out, err] = cmd->Output();
  r.out = std::move(out);
  r.err = std::move(err);
  // A failure to start the program at all carries no captured standard error. As() then finds no
  // ExitError and errOut stays empty.
  std::shared_ptr<const exec::ExitError> ee;
  if (r.err && golib::errors::As(r.err, &ee))
    r.errOut = ee->Stderr;
  return r;
}

// The text after the last "/" of a build ID: its content ID.
std::string contentID(std::string_view id) {
  // Cutting at the last slash works for IDs of two and of four parts: "A/M" gives "M" and
  // "L/A/M/E" gives "E". An ID without a slash is returned whole.
  size_t i = id.rfind('/');
  return std::string(i == std::string_view::npos ? id : id.substr(i + 1));
}

// The omitdebug line both action IDs hold.
std::string packageLine(const load::Package* p) {
  // buildActionID and linkActionID both write this line, so a change to its text gives new IDs to
  // compiles and links alike, and earlier cache entries no longer match.
  return Sprintf("omitdebug %v standard %v local %v prefix %q\n", p->Internal.OmitDebug,
                 p->Standard, p->Internal.Local, p->Internal.LocalPrefix);
}

// The lines of the gc tools' settings both action IDs hold: the architecture variable and
// the experiments.
void writeGcTargetLines(cache::Hash& h) {
  auto [key, val] = cfg::GetArchEnv();
  if (!key.empty())
    h.Write(Sprintf("%s=%s\n", key, val));
  // With no experiments on, no line is written at all, rather than an empty list.
  if (std::vector<std::string> on = cfg::Experiment.List(); !on.empty())
    h.Write(Sprintf("GOEXPERIMENT=%q\n", strings::Join(on, ",")));
}

// The settings of the gc compiler's own debugging that change what it writes, read from the
// process environment.
void writeGcMagicLines(cache::Hash& h) {
  // getenv returns null for an unset variable but "" for one set to nothing, so "GOSSAHASH=" in
  // the environment still adds a line and changes the ID.
  for (const char* env : {"GOCLOBBERDEADHASH", "GOSSAFUNC", "GOSSADIR", "GOSSAHASH"})
    if (const char* v = std::getenv(env))
      h.Write(Sprintf("magic %s=%s\n", env, v));
  // The numbered variables count from 0 and the loop ends at the first one that is unset: with
  // GOSSAHASH0 and GOSSAHASH1 set, two lines are added and the lookup of GOSSAHASH2 stops it.
  if (std::getenv("GOSSAHASH")) {
    for (int i = 0;; i++) {
      std::string env = Sprintf("GOSSAHASH%d", i);
      const char* v = std::getenv(env.c_str());
      if (!v)
        break;
      h.Write(Sprintf("magic %s=%s\n", env, v));
    }
  }
  // A compile that logs its inlining decisions must run every time.
  if (std::getenv("GSHS_LOGFILE"))
    h.Write(Sprintf("nocache %d\n", golib::time::Now().UnixNano()));
}

// The compiler driver's ID for language, the command stopping when it has none.
std::string kobgoID(Builder& b, std::string_view language) {
  auto [id, err] = b.kobToolID(checkKobgoBin(), language);
  if (err)
    base::Fatalf("%v", err);
  return id;
}

// The main package among a link's dependencies, or null.
Action* mainPackageDep(const Action* a) {
  // The first match in dependency order wins. updateBuildID stores the linker's output under this
  // package's action ID, and skips that when the result is null.
  for (Action* a1 : a->Deps)
    if (a1->Package && a1->Package->Name == "main")
      return a1;
  return nullptr;
}

// Changes to the build ID in this file go through here so that the copy in the JSON record, where
// there is one, keeps up with the action.
void setBuildID(Action* a, std::string id) {
  a->buildID = std::move(id);
  if (a->json)
    a->json->BuildID = a->buildID;
}

} // namespace

// Two mutexes share the work. id_ guards the maps and is held briefly, while toolRun_ is held for
// the whole probe, so lookups of tools already known need not wait for a running process. toolRun_
// is taken first and id_ inside it; the opposite order could deadlock.
std::string Builder::toolID(std::string_view name) {
  {
    std::lock_guard<std::mutex> lock(id_);
    if (auto it = toolIDCache.find(name); it != toolIDCache.end())
      return it->second;
  }
  // One probe per tool even when several workers ask at once.
  std::lock_guard<std::mutex> running(toolRun_);
  {
    // Looked up a second time because another worker may have finished the same probe while this
    // one waited for toolRun_.
    std::lock_guard<std::mutex> lock(id_);
    if (auto it = toolIDCache.find(name); it != toolIDCache.end())
      return it->second;
  }
  std::string desc = "go tool " + std::string(name);
  // A vet tool of the user's own may be named anything.
  bool customVet = name == "vet" && !VetTool.empty();
  toolRun r = runVersionProbe({customVet ? VetTool : base::Tool(name), "-V=full"}, {}, false);
  if (r.err)
    base::Fatalf("%s: %v\n%s%s", desc, r.err, r.out, r.errOut);
  std::string line(strings::TrimSpace(r.out));
  std::vector<std::string> f = strings::Fields(line);
  // The answer must read "<name> version <release> ...", and a "devel" one must end in a buildID=
  // word. "compile version go1.18 kobgo 16" passes and becomes the ID as a whole line; "compile
  // version devel go1.19" stops the command. From "buildID=AAAA/BBBB" the ID kept is "BBBB".
  if (f.size() < 3 || (f[0] != name && !customVet) || f[1] != "version" ||
      (f[2] == "devel" && !strings::HasPrefix(f.back(), "buildID=")))
    base::Fatalf("%s -V=full: unexpected output:\n\t%s", desc, line);
  // A development build says which one it is only through its build ID.
  std::string id = f[2] == "devel" ? contentID(f.back()) : line;
  std::lock_guard<std::mutex> lock(id_);
  toolIDCache[std::string(name)] = id;
  return id;
}

// Locks in the same order as toolID and shares its map. Unlike toolID it hands errors back to the
// caller, and a failed probe is not stored, so the next request runs the driver again.
golib::Result<std::string> Builder::kobToolID(std::string_view name, std::string_view language) {
  // The language is part of the key because the answer can differ by language: an experimental
  // driver runs another compiler for each.
  std::string key = std::string(name) + "." + std::string(language);
  {
    std::lock_guard<std::mutex> lock(id_);
    if (auto it = toolIDCache.find(key); it != toolIDCache.end())
      return {it->second, nullptr};
  }
  std::lock_guard<std::mutex> running(toolRun_);
  {
    std::lock_guard<std::mutex> lock(id_);
    if (auto it = toolIDCache.find(key); it != toolIDCache.end())
      return {it->second, nullptr};
  }
  // -### makes the driver print the commands it would run without running them. Both streams are
  // read together, so it does not matter on which one the version line comes, and LC_ALL=C keeps
  // the word "version" from being translated.
  toolRun r = runVersionProbe({std::string(name), "-###", "-x", std::string(language), "-c", "-"},
                              {"LC_ALL=C"}, true);
  if (r.err)
    return {"", golib::fmt::Errorf("%s: %v; output: %q", name, r.err, r.out)};

  std::vector<std::string> lines = strings::Split(r.out, "\n");
  std::string version;
  for (const std::string& line : lines) {
    std::vector<std::string> f = strings::Fields(line);
    // Accepts "kob version 16.1.0" through the second field and "olm kob version 16.1.0" through
    // the third. The size tests come first because a line may have fewer fields. The first
    // matching line is taken whole.
    if ((f.size() > 1 && f[1] == "version") || (f.size() > 2 && f[2] == "version")) {
      version = line;
      break;
    }
  }
  if (version.empty())
    return {"", golib::fmt::Errorf("%s: can not find version number in %q", name, r.out)};

  std::string id = version;
  if (version.find("experimental") != std::string::npos) {
    // A development driver: its version line says too little, so the ID is that of the
    // compiler proper its compilation command runs.
    std::string compiler;
    for (const std::string& line : lines) {
      // Command lines are told from the rest by their leading space. The first one is the
      // compilation proper.
      if (!line.empty() && line[0] == ' ') {
        compiler = line;
        break;
      }
    }
    if (compiler.empty())
      return {"", golib::fmt::Errorf("%s: can not find compilation command in %q", name, r.out)};
    std::vector<std::string> fields = strings::Fields(compiler);
    // A line of nothing but spaces passes the search above yet has no fields, so this test must
    // come before fields[0] is read.
    if (fields.empty())
      return {"", golib::fmt::Errorf("%s: compilation command confusion %q", name, r.out)};
    std::string exe = fields[0];
    // A bare program name is looked up in PATH. If that fails the name is kept as it is, and
    // buildID then treats it as a file path.
    if (exe.find_first_of("/\\") == std::string::npos) {
      auto [lp, lerr] = exec::LookPath(exe);
      if (!lerr)
        exe = lp;
    }
    // buildID locks id_ itself, and std::mutex is not recursive, so this call has to come before
    // id_ is taken below. Holding toolRun_ here is fine.
    id = buildID(exe);
  }
  std::lock_guard<std::mutex> lock(id_);
  toolIDCache[key] = id;
  return {id, nullptr};
}

// The ID stored in the file, or a hash of the contents for a file that has none. The result is
// kept for the life of the Builder, so asking for a file that is still to be rewritten would fix
// its old ID. The caller must not hold id_.
std::string Builder::buildID(std::string_view file) {
  // Held while reading, so that each file is read once however many workers ask.
  std::lock_guard<std::mutex> lock(id_);
  if (auto it = buildIDCache.find(file); it != buildIDCache.end())
    return it->second;
  // The read error is dropped: an unreadable ID and a missing one both come out empty and lead to
  // the hash.
  std::string id = buildid::ReadFile(file).value;
  if (id.empty())
    id = fileHash(file);
  return buildIDCache.emplace(std::string(file), id).first->second;
}

// The path goes through the overlay first, so a source file replaced there is hashed by its
// replacement's contents. A file that cannot be hashed gives "" and no error.
std::string Builder::fileHash(std::string_view file) {
  std::string actual = fsys::OverlayPath(file).first;
  auto [sum, err] = cache::FileHash(actual);
  if (err)
    return "";
  return buildid::HashToString(sum);
}

// The result is the cache key of a compile. Whatever can change the archive has to be written into
// the hash, or an archive made under other settings would be taken as current. The order and
// wording of the lines count too: altering either changes the ID of every package.
cache::ActionID Builder::buildActionID(Action* a) {
  load::Package* p = a->Package;
  std::unique_ptr<cache::Hash> h = cache::NewHash("build " + p->ImportPath);

  h->Write("compile\n");
  // With -trimpath the module path and version stand where the directory would, so the same module
  // version unpacked in two places gets the same lines here.
  if (cfg::BuildTrimpath) {
    if (p->Module)
      h->Write(Sprintf("module %s@%s\n", p->Module->Path, p->Module->Version));
  } else if (!p->Goroot && !strings::HasPrefix(p->Dir, WorkDir)) {
    // Outside the work directory the path goes into the debug information.
    h->Write(Sprintf("dir %s\n", p->Dir));
  }
  if (p->Module)
    h->Write(Sprintf("go %s\n", p->Module->GoVersion));
  h->Write(Sprintf("goos %s goarch %s\n", cfg::Goos, cfg::Goarch));
  h->Write(Sprintf("import %q\n", p->ImportPath));
  h->Write(packageLine(p));
  if (cfg::BuildTrimpath)
    h->Write("trimpath\n");
  if (p->Internal.ForceLibrary)
    h->Write("forcelibrary\n");
  // SplitAfter leaves the newline on each piece, so text that ends in a newline yields an empty
  // last piece, which is skipped.
  if (!p->CgoFiles.empty() || !p->SwigFiles.empty() || !p->SwigCXXFiles.empty())
    for (const std::string& line : strings::SplitAfter(cgoActionIDLines(*this, a), "\n"))
      if (!line.empty())
        h->Write(line);
  if (!p->Internal.CoverMode.empty())
    h->Write(Sprintf("cover %q %q\n", p->Internal.CoverMode, toolID("cover")));
  // The instrumentation flag counts on these systems and architectures alone; elsewhere
  // FuzzInstrument leaves the ID unchanged.
  if (p->Internal.FuzzInstrument && (cfg::Goarch == "amd64" || cfg::Goarch == "arm64") &&
      (cfg::Goos == "linux" || cfg::Goos == "darwin" || cfg::Goos == "freebsd" ||
       cfg::Goos == "windows"))
    h->Write(Sprintf("fuzz %q\n", std::vector<std::string>{"-d=libfuzzer"}));
  h->Write(Sprintf("modinfo %q\n", p->Internal.BuildInfo));

  if (cfg::BuildToolchainName == "gc") {
    h->Write(Sprintf("compile %s %q %q\n", toolID("compile"), forcedGcflags, p->Internal.Gcflags));
    // The assembler's ID and flags matter just for packages with assembler files. Testing first
    // also spares the others a run of the asm tool.
    if (!p->SFiles.empty())
      h->Write(Sprintf("asm %q %q %q\n", toolID("asm"), forcedAsmflags, p->Internal.Asmflags));
    writeGcTargetLines(*h);
    writeGcMagicLines(*h);
  } else if (cfg::BuildToolchainName == "kobgo") {
    h->Write(Sprintf("compile %s %q %q\n", kobgoID(*this, "go"), forcedKobgoflags,
                     p->Internal.Kobgoflags));
    h->Write(Sprintf("pkgpath %s\n", kobgoPkgpath(p)));
    h->Write(Sprintf("ar %q\n", envList("AR", "ar")));
    if (!p->SFiles.empty())
      h->Write(Sprintf("asm %q\n", kobToolID(checkKobgoBin(), "assembler-with-cpp").value));
  } else {
    base::Fatalf("buildActionID: unknown build toolchain %q", cfg::BuildToolchainName);
  }

  // A file takes part by name and by content hash, not by time stamp, so touching a file changes
  // nothing while renaming or editing it does.
  for (const auto* list :
       {&p->GoFiles, &p->CgoFiles, &p->CFiles, &p->CXXFiles, &p->FFiles, &p->MFiles, &p->HFiles,
        &p->SFiles, &p->SysoFiles, &p->SwigFiles, &p->SwigCXXFiles, &p->EmbedFiles})
    for (const std::string& file : *list)
      h->Write(Sprintf("file %s %s\n", file, fileHash(filepath::Join(p->Dir, file))));
  // The dependencies' IDs are read at this moment, so they must be settled before this is called.
  // Actions without a package add no line.
  for (const Action* a1 : a->Deps)
    if (a1->Package)
      h->Write(Sprintf("import %s %s\n", a1->Package->ImportPath, a1->BuildContentID()));
  return h->Sum();
}

// Shared by the two link IDs. p is null for a shared library, which has no single package whose
// linker flags could be written.
void Builder::printLinkerConfig(cache::Hash& h, load::Package* p) {
  if (cfg::BuildToolchainName == "gc") {
    h.Write(Sprintf("link %s %q %s\n", toolID("link"), forcedLdflags, ldBuildmode));
    if (p)
      h.Write(Sprintf("linkflags %q\n", p->Internal.Ldflags));
    writeGcTargetLines(h);
    // Under -trimpath the fixed word "go" replaces the real root, so toolchains installed in
    // different directories give the same ID.
    h.Write(Sprintf("GOROOT=%s\n", cfg::BuildTrimpath ? std::string("go") : cfg::GOROOT_FINAL));
    h.Write(Sprintf("GO_EXTLINK_ENABLED=%s\n", cfg::Getenv("GO_EXTLINK_ENABLED")));
  } else if (cfg::BuildToolchainName == "kobgo") {
    h.Write(Sprintf("link %s %s\n", kobgoID(*this, "go"), ldBuildmode));
  } else {
    base::Fatalf("linkActionID: unknown toolchain %q", cfg::BuildToolchainName);
  }
}

// Called for the link itself and also ahead of it, by useCache, to test whether an installed
// executable is current. In the second case the main archive may not exist, and only its action's
// buildID is known.
cache::ActionID Builder::linkActionID(Action* a) {
  load::Package* p = a->Package;
  std::unique_ptr<cache::Hash> h = cache::NewHash("link " + p->ImportPath);
  h->Write("link\n");
  h->Write(
      Sprintf("buildmode %s goos %s goarch %s\n", cfg::BuildBuildmode, cfg::Goos, cfg::Goarch));
  h->Write(Sprintf("import %q\n", p->ImportPath));
  h->Write(packageLine(p));
  if (cfg::BuildTrimpath)
    h->Write("trimpath\n");
  printLinkerConfig(*h, p);
  for (Action* a1 : a->Deps) {
    const load::Package* p1 = a1->Package;
    if (!p1)
      continue;
    // A build ID already on the action is preferred to reading the file. This lets useCache put in
    // an ID taken from an executable while built is still empty.
    if (!a1->built.empty() || !a1->buildID.empty()) {
      std::string id = a1->buildID.empty() ? buildID(a1->built) : a1->buildID;
      // Just the content half counts: if a dependency is compiled again under a new action ID but
      // gives the same bytes, "A1/M" and "A2/M" both write "M" and this line stays the same.
      h->Write(Sprintf("packagefile %s=%s\n", p1->ImportPath, contentID(id)));
    }
    // The main package's build ID goes into the executable whole.
    if (p1->Name == "main")
      h->Write(Sprintf("packagemain %s\n", a1->buildID));
    // A package that lives in a shared library also ties the ID to that library's content, so a
    // rebuilt library causes a new link.
    if (!p1->Shlib.empty())
      h->Write(Sprintf("packageshlib %s=%s\n", p1->ImportPath, contentID(buildID(p1->Shlib))));
  }
  return h->Sum();
}

cache::ActionID Builder::linkSharedActionID(Action* a) {
  std::unique_ptr<cache::Hash> h = cache::NewHash("linkShared");
  h->Write("linkShared\n");
  h->Write(Sprintf("goos %s goarch %s\n", cfg::Goos, cfg::Goarch));
  printLinkerConfig(*h, nullptr);
  for (Action* a1 : a->Deps) {
    const load::Package* p1 = a1->Package;
    if (a1->built.empty() || !p1)
      continue;
    h->Write(Sprintf("packagefile %s=%s\n", p1->ImportPath, contentID(buildID(a1->built))));
    if (!p1->Shlib.empty())
      h->Write(Sprintf("packageshlib %s=%s\n", p1->ImportPath, contentID(buildID(p1->Shlib))));
  }
  // The dependencies of the first dependency are written as "top" lines, apart from the
  // packagefile lines above. The position in Deps therefore matters: another action put first
  // would change the ID.
  if (!a->Deps.empty())
    for (Action* a1 : a->Deps[0]->Deps)
      if (a1->Package)
        h->Write(Sprintf("top %s=%s\n", a1->Package->ImportPath, contentID(buildID(a1->built))));
  return h->Sum();
}

// True means the action need not run and built says where its result is, or holds a warning text
// when no file exists. False means the caller must run it; output is then set to an empty string,
// ready to collect text. The places are tried from cheapest to widest: the installed target, the
// executable made from this package, go test's known result, then the cache.
bool Builder::useCache(Action* a, const cache::ActionID& actionHash, std::string_view target) {
  a->actionID = actionHash;
  std::string actionID = buildid::HashToString(actionHash);
  if (a->json)
    a->json->ActionID = actionID;
  // The content half stands in as the action ID until updateBuildID knows the content.
  if (a->Mode == "link" && !a->Deps.empty())
    setBuildID(a, actionID + "/" + a->Deps[0]->buildID + "/" + actionID);
  else
    setBuildID(a, actionID + "/" + actionID);
  load::Package* p = a->Package;

  // -a forces the work, so nothing is looked up. A package that is already stale keeps the reason
  // it has.
  if (cfg::BuildA) {
    if (p && !p->Stale) {
      p->Stale = true;
      p->StaleReason = "build -a flag in use";
    }
    a->output = std::string();
    return false;
  }

  std::string targetID;
  if (!target.empty()) {
    // A missing or unreadable target leaves targetID empty, which fails both tests that follow.
    targetID = buildid::ReadFile(target).value;
    // The added slash makes the match end at a part boundary. For a compile with ID A, an
    // installed archive "A/M" matches here, while an executable "L/A/M/E" does not and is left to
    // the four-part test below.
    if (strings::HasPrefix(targetID, actionID + "/")) {
      setBuildID(a, targetID);
      a->built = std::string(target);
      // Anything that still uses the target as a file name fails loudly.
      a->Target = "DO NOT USE - " + a->Mode + ": " + std::string(target);
      return true;
    }
  }

  // An installed executable that is current spares its main package the compile: its
  // build ID is link ID/main build ID (two parts)/content ID.
  if (!NeedExport && a->Mode == "build" && a->triggers.size() == 1 &&
      a->triggers[0]->Mode == "link") {
    // The conditions above make sure that nobody but the link wants this archive: one trigger, and
    // no request for export data, which needs a real file.
    std::vector<std::string> parts = strings::Split(targetID, "/");
    if (parts.size() == 4 && parts[1] == actionID) {
      std::string provisional = a->buildID;
      // linkActionID reads the build ID from this action, so the one recorded in the executable is
      // put in first. With targetID "L/A/M/E" the action gets "A/M", and the executable is current
      // if the link ID worked out from that is "L".
      setBuildID(a, parts[1] + "/" + parts[2]);
      cache::ActionID linkID = linkActionID(a->triggers[0]);
      if (buildid::HashToString(linkID) == parts[0]) {
        (void)showStdout(a->actionID, "stdout");
        (void)showStdout(a->actionID, "link-stdout");
        a->Target = "DO NOT USE - main build pseudo-cache Target";
        a->built = "DO NOT USE - main build pseudo-cache built";
        return true;
      }
      // The executable was linked from other inputs, so its ID must not stay on an action that may
      // now be compiled; the later stamping searches the output for the provisional one.
      setBuildID(a, provisional);
    }
  }

  // go test knows the result of the action this one is for.
  if (a->triggers.size() == 1 && a->triggers[0]->TryCache &&
      a->triggers[0]->TryCache(*this, a->triggers[0])) {
    // Nothing runs for this action, so the messages saved from its first dependency are replayed
    // in their place.
    if (!a->Deps.empty()) {
      (void)showStdout(a->Deps[0]->actionID, "stdout");
      (void)showStdout(a->Deps[0]->actionID, "link-stdout");
    }
    a->Target = "DO NOT USE -  pseudo-cache Target";
    a->built = "DO NOT USE - pseudo-cache built";
    return true;
  }

  // For go list the reason is refined from the imports. A reason that already names a stale
  // dependency is copied and ends the loop, so the root of the chain is reported: if c is stale
  // because of d, its importer also says d. Otherwise the first stale import that has a reason is
  // named.
  if (IsCmdList && p && !p->Stale) {
    p->Stale = true;
    p->StaleReason = "build ID mismatch";
    for (const load::Package* p1 : p->Internal.Imports) {
      if (!p1->Stale || p1->StaleReason.empty())
        continue;
      if (strings::HasPrefix(p1->StaleReason, "stale dependency: ")) {
        p->StaleReason = p1->StaleReason;
        break;
      }
      if (strings::HasPrefix(p->StaleReason, "build ID mismatch"))
        p->StaleReason = "stale dependency: " + p1->ImportPath;
    }
  }

  cache::Cache::FileResult fr = cache::Default().GetFile(actionHash);
  if (!fr.err) {
    std::string cachedID = buildid::ReadFile(fr.file).value;
    // Both halves are needed: an entry whose build ID cannot be read, or whose saved output is
    // gone, counts as a miss. The output is replayed as part of this test.
    if (!cachedID.empty() && showStdout(actionHash, "stdout")) {
      a->built = fr.file;
      a->Target = "DO NOT USE - using cache";
      setBuildID(a, cachedID);
      // The result is current but the install target is not, so the package is still marked stale,
      // with a reason that says so.
      if (p && !target.empty()) {
        p->Stale = true;
        p->StaleReason = "not installed but available in build cache";
      }
      return true;
    }
  }

  a->output = std::string();
  return false;
}

// Replays the output saved under (id, key); false when the cache has no such entry.
bool Builder::showStdout(const cache::ActionID& id, std::string_view key) {
  cache::Cache& c = cache::Default();
  cache::Cache::BytesResult br = c.GetBytes(cache::Subkey(id, key));
  if (br.err)
    return false;
  // An entry with empty text is a success that prints nothing. This is why updateBuildID saves the
  // output even when there was none.
  if (!br.data.empty()) {
    if (cfg::BuildX || cfg::BuildN)
      Showcmd("", Sprintf("%s  # internal",
                          quoteCommandLine({"cat", c.OutputFile(br.entry.OutputID)})));
    if (!cfg::BuildN) {
      // Held while printing so that texts from different workers do not mix.
      std::lock_guard<std::mutex> lock(output_);
      Print(br.data);
    }
  }
  return true;
}

// Prints the collected text once and then leaves output unset. For a compile this must come after
// updateBuildID, which reports an error when output is not set.
void Builder::flushOutput(Action* a) {
  std::lock_guard<std::mutex> lock(output_);
  if (a->output)
    Print(*a->output);
  a->output.reset();
}

// Turns the provisional ID into the final one: hash the output, put the hash in as the last part,
// overwrite the old ID in the file, then store the archive in the cache. The storing comes last
// because the cached copy has to hold the final ID.
error Builder::updateBuildID(Action* a, std::string_view target, bool rewrite) {
  if (cfg::BuildX || cfg::BuildN) {
    if (rewrite)
      Showcmd("", Sprintf("%s # internal",
                          quoteCommandLine({base::Tool("buildid"), "-w", std::string(target)})));
    // With -n no output file was made, so nothing can be read and the action keeps its provisional
    // ID.
    if (cfg::BuildN)
      return nullptr;
  }

  cache::Cache& c = cache::Default();
  // The output is kept even when the rest fails: a current executable replays it.
  if (a->Mode == "build") {
    (void)c.PutBytes(cache::Subkey(a->actionID, "stdout"), a->output.value_or(""));
  } else if (a->Mode == "link") {
    if (const Action* mainpkg = mainPackageDep(a))
      (void)c.PutBytes(cache::Subkey(mainpkg->actionID, "link-stdout"), a->output.value_or(""));
  }

  buildid::FindResult found;
  {
    auto [r, err] = os::Open(target);
    if (err)
      return err;
    // The hash is taken with the places that hold the ID blanked out. Otherwise writing the final
    // ID into the file would change the very content it names.
    found = buildid::FindAndHash(*r, a->buildID, 0);
    (void)r->Close();
    if (found.err)
      return found.err;
  }
  // Only the last part is replaced: "A/A" becomes "A/M", and for a link "L/A/M/L" becomes
  // "L/A/M/E".
  std::string newID =
      a->buildID.substr(0, a->buildID.rfind('/')) + "/" + buildid::HashToString(found.hash);
  // The new ID is written over the old one in place, so a different length would damage the bytes
  // that follow.
  if (newID.size() != a->buildID.size())
    return golib::fmt::Errorf("internal error: build ID length mismatch %q vs %q", a->buildID,
                              newID);
  setBuildID(a, newID);
  if (found.matches.empty())
    return nullptr; // a build ID the user chose stays as it is

  if (rewrite) {
    auto [w, err] = os::OpenFile(target, os::O_RDWR, 0);
    if (err)
      return err;
    error rerr = buildid::Rewrite(*w, found.matches, newID);
    error cerr = w->Close();
    if (rerr)
      return rerr;
    // A failed close can mean that the written bytes never reached the disk, so it counts as a
    // failed rewrite.
    if (cerr)
      return cerr;
  }

  // Only package archives are cached; an executable is cheap to link again.
  if (a->Mode != "build")
    return nullptr;
  auto [f, err] = os::Open(target);
  if (err)
    return nullptr;
  if (!a->output) {
    (void)f->Close();
    return golib::errors::New("internal error: a.output not set");
  }
  fileReadSeeker rs(*f);
  cache::Cache::PutResult put = c.Put(a->actionID, rs);
  (void)f->Close();
  // A failed store is passed over here, since the archive itself is good; the cost is a later
  // compile.
  if (!put.err && cfg::BuildX)
    Showcmd("", Sprintf("%s # internal",
                        quoteCommandLine({"cp", std::string(target), c.OutputFile(put.out)})));
  // Export data is handed out as a path inside the cache, so in this mode a failed store is an
  // error.
  if (NeedExport) {
    if (put.err)
      return put.err;
    a->Package->Export = c.OutputFile(put.out);
    a->Package->BuildID = a->buildID;
  }
  return nullptr;
}

// Solaris and illumos with their own assembler want the #exclude form of the section flag, and on
// sparc a quoted section name as well. Other systems take the "e" flag, apart from aix with its
// csect.
std::string buildIDAssembly(std::string_view id, std::string_view goos, std::string_view goarch,
                            bool olmAssembler) {
  bool solaris = goos == "solaris" || goos == "illumos";
  std::string text;
  if (goos == "aix")
    text = "\t.csect .go.buildid[XO]\n";
  else if (!solaris || olmAssembler)
    text = "\t.section .go.buildid,\"e\"\n";
  else if (goarch == "sparc" || goarch == "sparc64")
    text = "\t.section \".go.buildid\",#exclude\n";
  else
    text = "\t.section .go.buildid,#exclude\n";
  text += "\t.byte ";
  for (size_t i = 0; i < id.size(); i++) {
    // Eight bytes go on a line, so indexes 8, 16 and so on begin a new .byte directive and the
    // others are joined by commas.
    if (i > 0)
      text += i % 8 == 0 ? "\n\t.byte " : ",";
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into a
    // wider number where char is signed.
    text += Sprintf("%#02x", static_cast<unsigned>(static_cast<unsigned char>(id[i])));
  }
  text += "\n";
  if (!solaris) {
    // In ARM assembler syntax "@" begins a comment, so the section type has to be written with "%"
    // there.
    std::string_view secType = goarch == "arm" ? "%progbits" : "@progbits";
    text += Sprintf("\t.section .note.OLM-stack,\"\",%s\n", secType);
    text += Sprintf("\t.section .note.OLM-split-stack,\"\",%s\n", secType);
  }
  return text;
}

golib::Result<std::string> Builder::kobgoBuildIDFile(Action* a) {
  std::string sfile = a->Objdir + "_buildid.s";
  bool solaris = cfg::Goos == "solaris" || cfg::Goos == "illumos";
  // The assembler is asked about itself on solaris and illumos alone; elsewhere the && ends early
  // and no process is started.
  std::string text =
      buildIDAssembly(a->buildID, cfg::Goos, cfg::Goarch, solaris && assemblerIsOlm());
  if (cfg::BuildN || cfg::BuildX) {
    for (const std::string& line : strings::Split(strings::TrimSuffix(text, "\n"), "\n"))
      Showcmd("", Sprintf("echo '%s' >> %s", line, sfile));
    if (cfg::BuildN)
      return {sfile, nullptr};
  }
  // The file is written whole in one go; the echo lines shown with -x are a rendering of the same
  // text.
  if (error err = os::WriteFile(sfile, text, 0666))
    return {"", err};
  return {sfile, nullptr};
}

// Whether the assembler the driver runs is ours: its --version names OLM.
bool Builder::assemblerIsOlm() {
  // The driver prints the name of its assembler, which is then run. The streams are kept apart
  // here so that a warning does not end up in the name, and joined for the second probe, where the
  // text may come on either. A failure of either probe counts as no.
  toolRun name = runVersionProbe({checkKobgoBin(), "-print-prog-name=as"}, {}, false);
  if (name.err)
    return false;
  toolRun version =
      runVersionProbe({std::string(strings::TrimSpace(name.out)), "--version"}, {}, true);
  return !version.err && version.out.find("OLM") != std::string::npos;
}

} // namespace work
