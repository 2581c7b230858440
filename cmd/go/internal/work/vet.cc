// The vet step and what the compile step keeps in the build cache beside the archive: the
// sources it handed on (for go list -compiled and for vet), the files it generated, and the
// cgo header.
#include "cmd/go/internal/work/vet.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cache/cache.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/work/buildid.h"
#include "cmd/go/internal/work/toolchain.h"
#include "golib/encoding/json/json.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/strings/strings.h"

#include <set>

namespace work {

using golib::error;
namespace os = golib::os;
namespace strings = golib::strings;

std::string VetTool;
std::vector<std::string> VetFlags;
// While this is false and VetTool is empty, vetStep replaces VetFlags with its own short list for
// packages of the Go tree.
bool VetExplicit = false;

// These names become the keys of the vet.cfg file that vetStep marshals, so they must match what
// the vet tool reads.
void vetConfig::Describe(golib::reflect::Record<vetConfig>& r) {
  r.Field("ID", &vetConfig::ID)
      .Field("Compiler", &vetConfig::Compiler)
      .Field("Dir", &vetConfig::Dir)
      .Field("ImportPath", &vetConfig::ImportPath)
      .Field("GoFiles", &vetConfig::GoFiles)
      .Field("NonGoFiles", &vetConfig::NonGoFiles)
      .Field("IgnoredFiles", &vetConfig::IgnoredFiles)
      .Field("ImportMap", &vetConfig::ImportMap)
      .Field("PackageFile", &vetConfig::PackageFile)
      .Field("Standard", &vetConfig::Standard)
      .Field("PackageVetx", &vetConfig::PackageVetx)
      .Field("VetxOnly", &vetConfig::VetxOnly)
      .Field("VetxOutput", &vetConfig::VetxOutput)
      .Field("SucceedOnTypecheckFailure", &vetConfig::SucceedOnTypecheckFailure);
}

namespace {

// Stores file in the cache under id.
golib::Result<cache::OutputID> putFile(cache::Cache& c, const cache::ActionID& id,
                                       std::string_view file) {
  auto [f, err] = os::Open(file);
  if (err)
    return {{}, err};
  // The reader works on the open file, so the file may be closed only after Put has returned.
  fileReadSeeker rs(*f);
  cache::Cache::PutResult put = c.Put(id, rs);
  (void)f->Close();
  return {put.out, put.err};
}

// The sources listed under "srcfiles": object-directory files as "./NAME", others as they
// stand. The generated files are copied back into the object directory when restore is
// set, else named where the cache keeps them (which outlives the work directory).
golib::Result<std::vector<std::string>> readSrcFiles(Builder& b, Action* a, bool restore) {
  cache::Cache& c = cache::Default();
  cache::Cache::BytesResult list = c.GetBytes(cache::Subkey(a->actionID, "srcfiles"));
  if (list.err)
    return {{}, golib::fmt::Errorf("reading srcfiles list: %w", list.err)};
  std::vector<std::string> files;
  // Each stored entry ends in a newline, so the split leaves an empty last piece, which is
  // skipped.
  for (const std::string& line : strings::Split(list.data, "\n")) {
    if (line.empty())
      continue;
    if (!strings::HasPrefix(line, "./")) {
      files.push_back(line);
      continue;
    }
    std::string name = line.substr(2);
    // Without restore the object directory is not touched, and the returned name is a path inside
    // the cache, to be read but not written.
    if (!restore) {
      auto [cached, err] = b.findCachedObjdirFile(a, c, name);
      if (err)
        return {{}, err};
      files.push_back(cached);
      continue;
    }
    if (error err = b.loadCachedObjdirFile(a, c, name))
      return {{}, err};
    files.push_back(a->Objdir + name);
  }
  return {files, nullptr};
}

} // namespace

// Fills in what is known once the package is compiled; the facts fields (VetxOnly, VetxOutput,
// PackageVetx) are left for vetStep. The dependencies must already be built, because their output
// paths are recorded here.
std::shared_ptr<vetConfig> buildVetConfig(const Action* a,
                                          const std::vector<std::string>& srcfiles) {
  const load::Package* p = a->Package;
  std::vector<std::string> gofiles, nongofiles;
  for (const std::string& f : srcfiles)
    (strings::HasSuffix(f, ".go") ? gofiles : nongofiles).push_back(f);
  std::vector<std::string> ignored = p->IgnoredGoFiles;
  append(ignored, p->IgnoredOtherFiles);

  auto vcfg = std::make_shared<vetConfig>();
  vcfg->ID = p->ImportPath;
  vcfg->Compiler = cfg::BuildToolchainName;
  vcfg->Dir = p->Dir;
  vcfg->ImportPath = p->ImportPath;
  vcfg->GoFiles = absUnlessWork(p->Dir, gofiles);
  vcfg->NonGoFiles = absUnlessWork(p->Dir, nongofiles);
  vcfg->IgnoredFiles = absUnlessWork(p->Dir, ignored);

  // Holds the import paths that already occur as a target in ImportMap. With a package map of x to
  // vendor/x, the raw import x yields ImportMap["x"] = "vendor/x" and puts vendor/x in this set.
  std::set<std::string> resolved;
  for (const std::string& raw : p->Internal.RawImports) {
    auto it = p->ImportMap.find(raw);
    const std::string& to = it == p->ImportMap.end() ? raw : it->second;
    vcfg->ImportMap[raw] = to;
    resolved.insert(to);
  }
  for (const Action* d : a->Deps) {
    const load::Package* p1 = d->Package;
    // Some actions, such as a nop, may carry no package and have nothing to add.
    if (!p1 || p1->ImportPath.empty())
      continue;
    // A dependency that no source import resolved to still gets an entry, mapped to itself.
    if (!resolved.count(p1->ImportPath)) {
      vcfg->ImportMap[p1->ImportPath] = p1->ImportPath;
      resolved.insert(p1->ImportPath);
    }
    if (!d->BuiltTarget().empty())
      vcfg->PackageFile[p1->ImportPath] = d->BuiltTarget();
    if (p1->Standard)
      vcfg->Standard[p1->ImportPath] = true;
  }
  return vcfg;
}

// The key combines the action ID and the file name, so storing and loading must use the same name.
// Objdir has to end in a slash, as the two are simply joined.
error Builder::cacheObjdirFile(Action* a, cache::Cache& c, std::string_view name) {
  return putFile(c, cache::Subkey(a->actionID, name), a->Objdir + std::string(name)).err;
}

golib::Result<std::string> Builder::findCachedObjdirFile(Action* a, cache::Cache& c,
                                                         std::string_view name) {
  cache::Cache::FileResult fr = c.GetFile(cache::Subkey(a->actionID, name));
  if (fr.err)
    return {"", golib::fmt::Errorf("loading cached file %s: %w", name, fr.err)};
  return {fr.file, nullptr};
}

error Builder::loadCachedObjdirFile(Action* a, cache::Cache& c, std::string_view name) {
  auto [cached, err] = findCachedObjdirFile(a, c, name);
  if (err)
    return err;
  return copyFile(a->Objdir + std::string(name), cached, 0666, true);
}

// The result is dropped on purpose: a package without this header just gets no entry, and
// loadCachedCgoHdr then returns an error.
void Builder::cacheCgoHdr(Action* a) {
  (void)cacheObjdirFile(a, cache::Default(), "_cgo_install.h");
}

error Builder::loadCachedCgoHdr(Action* a) {
  return loadCachedObjdirFile(a, cache::Default(), "_cgo_install.h");
}

void Builder::cacheSrcFiles(Action* a, const std::vector<std::string>& srcfiles) {
  if (cfg::BuildN)
    return;
  cache::Cache& c = cache::Default();
  std::string list;
  for (const std::string& file : srcfiles) {
    if (!strings::HasPrefix(file, a->Objdir)) {
      list += file + "\n";
      continue;
    }
    // The object directory can differ from build to build, so it is cut off before the name is
    // stored. With Objdir /w/b001/, the file /w/b001/x.cgo1.go is listed as ./x.cgo1.go. The list
    // itself is written last, so finding it means that the files it names were stored first.
    std::string name = file.substr(a->Objdir.size());
    list += "./" + name + "\n";
    // Without every generated file the list is of no use.
    if (error err = cacheObjdirFile(a, c, name))
      return;
  }
  (void)c.PutBytes(cache::Subkey(a->actionID, "srcfiles"), list);
}

error Builder::loadCachedSrcFiles(Action* a) {
  auto [files, err] = readSrcFiles(*this, a, false);
  if (err)
    return err;
  // CompiledGoFiles is replaced only after the whole list was resolved; on an error the package
  // keeps what it had.
  a->Package->CompiledGoFiles = files;
  return nullptr;
}

// Restores the generated files to the object directory and rebuilds the config, so that vetStep
// finds vetCfg set even though the compile did not run.
error Builder::loadCachedVet(Action* a) {
  auto [files, err] = readSrcFiles(*this, a, true);
  if (err)
    return err;
  a->vetCfg = buildVetConfig(a, files);
  return nullptr;
}

error vetStep(Builder& b, golib::context::Context, Action& a) {
  // A vet that failed below does not stop this one; a package that did not build is left
  // to the build's own message.
  a.Failed = false;
  // The first dependency must be the package's own compile, which supplies both the config and the
  // action ID. Dependencies in mode "vet" supply facts.
  Action* build = a.Deps.at(0);
  if (build->Failed)
    return nullptr;
  load::Package* p = a.Package;
  // This shares the compile action's config rather than copying it, so the fields set below change
  // that object.
  std::shared_ptr<vetConfig> vcfg = build->vetCfg;
  if (!vcfg)
    return golib::errors::New("vet config not found");
  vcfg->VetxOnly = a.VetxOnly;
  vcfg->VetxOutput = a.Objdir + "vet.out";
  vcfg->PackageVetx.emplace();

  std::vector<std::string> flags = VetFlags;
  // For packages of the Go tree the short list replaces VetFlags altogether. Under go test it is
  // -unsafeptr=false -unreachable=false. An explicit vet or another tool keeps VetFlags.
  if (p->Goroot && !VetExplicit && VetTool.empty()) {
    flags = {"-unsafeptr=false"};
    if (cfg::CmdName == "test")
      flags.push_back("-unreachable=false");
  }

  // The key covers what decides the facts: the tool, its flags, the compile's action ID and the
  // facts of the dependencies. A new input that affects the facts must be hashed as well, or old
  // ones would be reused.
  std::unique_ptr<cache::Hash> h = cache::NewHash("vet " + p->ImportPath);
  h->Write(golib::fmt::Sprintf("vet %q\n", b.toolID("vet")));
  h->Write(golib::fmt::Sprintf("vetflags %q\n", flags));
  h->Write(
      golib::fmt::Sprintf("pkg %q\n", std::string(build->actionID.begin(), build->actionID.end())));
  for (const Action* d : a.Deps) {
    if (d->Mode != "vet" || d->BuiltTarget().empty())
      continue;
    // The content of the facts file is hashed, not its path, so the key does not depend on which
    // work directory or cache entry holds it.
    h->Write(golib::fmt::Sprintf("vetout %q %s\n", d->Package->ImportPath,
                                 b.fileHash(d->BuiltTarget())));
    (*vcfg->PackageVetx)[d->Package->ImportPath] = d->BuiltTarget();
  }
  cache::ActionID key = h->Sum();
  cache::Cache& c = cache::Default();

  // Facts computed before are as good as new ones.
  if (a.VetxOnly && !cfg::BuildA) {
    // Only a facts-only run may stop here, since the entry holds no diagnostics. VetxOnly is not
    // part of the key, so facts stored by a full run serve these runs too. With -a the lookup is
    // skipped.
    cache::Cache::FileResult fr = c.GetFile(key);
    if (!fr.err) {
      a.built = fr.file;
      return nullptr;
    }
  }

  auto [js, jerr] = golib::json::MarshalIndent(*vcfg, "", "\t");
  if (jerr)
    return golib::fmt::Errorf("internal error marshaling vet config: %v", jerr);
  if (error err = b.writeFile(a.Objdir + "vet.cfg", js + "\n"))
    return err;

  std::vector<std::string> env = b.cCompilerEnv();
  if (cfg::BuildToolchainName == "kobgo")
    env.push_back("KOBGO=" + KobgoBin());
  // The -toolexec words come first, so that program receives the whole vet command as its
  // arguments.
  std::vector<std::string> cmd = cfg::BuildToolexec;
  cmd.push_back(VetTool.empty() ? base::Tool("vet") : VetTool);
  append(cmd, flags);
  cmd.push_back(a.Objdir + "vet.cfg");
  // The error is held until the end: vet may report problems and still write its facts, which are
  // then recorded and cached for the packages that depend on this one.
  error err = b.run(&a, p->Dir, p->ImportPath, env, cmd);

  // Under -n the facts file is where vet would write it.
  if (cfg::BuildN) {
    a.built = vcfg->VetxOutput;
  } else if (auto [fi, serr] = os::Stat(vcfg->VetxOutput); !serr && fi.Mode().IsRegular()) {
    // Reached only if vet left a regular file; otherwise nothing is recorded, and the loop above
    // skips a dependency with no built target. A failure to store the facts is ignored, as it only
    // costs a later run.
    a.built = vcfg->VetxOutput;
    (void)putFile(c, key, vcfg->VetxOutput);
  }
  return err;
}

} // namespace work
