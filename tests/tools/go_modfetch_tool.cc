// go-modfetch-tool [-gosum FILE] [-worksum FILE]... [-modcacherw] [-cmd NAME] [-p N] [-w]
//                  [-readonly] COMMAND ARG...
// Runs the go command's module fetching as a command would, configured from the environment
// (GOPROXY, GOSUMDB, GONOSUMDB, GOPRIVATE, GOMODCACHE, ...). Commands:
//   gomod PATH REV          prints the go.mod file of PATH at REV
//   info PATH VERSION       prints the name of the cached ".info" file
//   download PATH@VERSION...  extracts each (-p at once, default one per processor),
//                           printing its directory
//   zip PATH@VERSION...     prints each zip file in the cache
//   sum PATH@VERSION        prints the hash of the cached ".ziphash" file
//   mkproxy SRC OUT         writes a module proxy tree (for file:// URLs) into OUT from the
//                           directories SRC/PATH@VERSION (their go.mod, or a synthetic one;
//                           a file SRC/PATH@VERSION.time its RFC 3339 time), and prints
//                           the go.sum lines of every version
//   vkey NAME               prints a new verifier key for a checksum database NAME
// -gosum sets the main module's go.sum and -worksum adds a workspace sum file; -w writes
// go.sum afterwards, keeping what the run looked at (-readonly refuses the update). Errors
// are printed as "go: ERROR" with exit status 1; fatal errors end the run as they would
// end the go command.
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/modfetch/cache.h"
#include "cmd/go/internal/modfetch/fetch.h"
#include "cmd/go/internal/modfetch/modfetch.h"
#include "cmd/go/internal/par/par.h"
#include "golib/bytes/bytes.h"
#include "golib/context/context.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"
#include "x/mod/dirhash/dirhash.h"
#include "x/mod/module/module.h"
#include "x/mod/semver/semver.h"
#include "x/mod/sumdb/note/note.h"
#include "x/mod/zip/zip.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using golib::error;

[[noreturn]] void fail(const error& err) {
  std::fprintf(stderr, "go: %s\n", err.Error().c_str());
  std::exit(1);
}

module::Version parseVersion(std::string_view arg) {
  size_t at = arg.rfind('@');
  if (at == std::string_view::npos) {
    std::fprintf(stderr, "go-modfetch-tool: want PATH@VERSION, have %.*s\n",
                 static_cast<int>(arg.size()), arg.data());
    std::exit(2);
  }
  return {std::string(arg.substr(0, at)), std::string(arg.substr(at + 1))};
}

// The proxy tree of the module versions below src.
void mkproxy(const std::string& src, const std::string& out) {
  std::vector<module::Version> mods;
  error werr = golib::filepath::WalkDir(
      src, [&](const std::string& p, const golib::os::DirEntry* d, const error& err) -> error {
        if (err)
          return err;
        if (!d->IsDir() || p == src)
          return nullptr;
        std::string rel = p.substr(src.size() + 1);
        size_t at = rel.rfind('@');
        if (at == std::string::npos || rel.find('/', at) != std::string::npos)
          return nullptr;
        mods.push_back({rel.substr(0, at), rel.substr(at + 1)});
        return golib::filepath::SkipDir;
      });
  if (werr)
    fail(werr);
  module::Sort(mods);
  std::map<std::string, std::vector<std::string>> lists;
  for (const module::Version& m : mods) {
    std::string dir = src + "/" + m.String();
    auto [enc, eerr] = module::EscapePath(m.Path);
    auto [encVer, verr] = module::EscapeVersion(m.Version);
    if (eerr || verr)
      fail(eerr ? eerr : verr);
    std::string base = out + "/" + enc + "/@v/";
    if (error err = golib::os::MkdirAll(base, 0777))
      fail(err);
    auto [gomod, gerr] = golib::os::ReadFile(dir + "/go.mod");
    if (gerr)
      gomod = modfetch::LegacyGoMod(m.Path);
    std::string when = "2020-01-01T00:00:00Z";
    if (auto [t, terr] = golib::os::ReadFile(dir + ".time"); !terr)
      when = std::string(golib::strings::TrimSpace(t));
    golib::bytes::Buffer zipData;
    if (error err = ::zip::CreateFromDir(zipData, m, dir))
      fail(err);
    std::string info = R"({"Version":")" + m.Version + R"(","Time":")" + when + R"("})";
    for (auto [suffix, data] : {std::pair<std::string, std::string_view>{".info", info},
                                {".mod", gomod},
                                {".zip", zipData.Bytes()}})
      if (error err = golib::os::WriteFile(base + encVer + suffix, data, 0644))
        fail(err);
    lists[base].push_back(m.Version + " " + when);
    auto [zh, zerr] = dirhash::HashZip(base + encVer + ".zip", dirhash::DefaultHash);
    if (zerr)
      fail(zerr);
    std::printf("%s %s %s\n%s %s/go.mod %s\n", m.Path.c_str(), m.Version.c_str(), zh.c_str(),
                m.Path.c_str(), m.Version.c_str(), modfetch::goModSum(gomod).value.c_str());
  }
  for (const auto& [base, versions] : lists)
    if (error err =
            golib::os::WriteFile(base + "list", golib::strings::Join(versions, "\n") + "\n", 0644))
      fail(err);
}

} // namespace

int main(int argc, char** argv) {
  cfg::Init();
  cfg::CmdName = "build";
  bool write = false, readonly = false;
  int parallel = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; i++) {
    std::string a = argv[i];
    if (a == "-gosum" && i + 1 < argc)
      modfetch::GoSumFile = argv[++i];
    else if (a == "-worksum" && i + 1 < argc)
      modfetch::WorkspaceGoSumFiles.push_back(argv[++i]);
    else if (a == "-cmd" && i + 1 < argc)
      cfg::CmdName = argv[++i];
    else if (a == "-modcacherw")
      cfg::ModCacheRW = true;
    else if (a == "-p" && i + 1 < argc)
      parallel = std::max(1, std::atoi(argv[++i]));
    else if (a == "-w")
      write = true;
    else if (a == "-readonly")
      readonly = true;
    else {
      std::fprintf(stderr, "go-modfetch-tool: unknown flag %s\n", a.c_str());
      return 2;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: go-modfetch-tool [flags] COMMAND ARG...\n");
    return 2;
  }
  std::string cmd = argv[i++];
  std::vector<std::string> args(argv + i, argv + argc);
  auto need = [&](size_t n) {
    if (args.size() < n) {
      std::fprintf(stderr, "go-modfetch-tool: %s needs %zu arguments\n", cmd.c_str(), n);
      std::exit(2);
    }
  };
  auto ctx = golib::context::Background();
  modfetch::VersionSet keep;
  if (cmd == "gomod") {
    need(2);
    auto [data, err] = modfetch::GoMod(args[0], args[1]);
    if (err)
      fail(err);
    std::fwrite(data.data(), 1, data.size(), stdout);
    keep.insert({args[0], args[1] + "/go.mod"});
  } else if (cmd == "info") {
    need(2);
    auto [file, err] = modfetch::InfoFile(args[0], args[1]);
    if (err)
      fail(err);
    std::printf("%s\n", file.c_str());
  } else if (cmd == "download" || cmd == "zip") {
    need(1);
    // At most -p at once, as "go mod download" runs them; results in argument order.
    std::vector<module::Version> mods;
    for (const std::string& a : args)
      mods.push_back(parseVersion(a));
    std::vector<golib::Result<std::string>> results(mods.size());
    par::Queue q(parallel);
    for (size_t k = 0; k < mods.size(); k++)
      q.Add([&, k] {
        results[k] = cmd == "download" ? modfetch::Download(ctx, mods[k])
                                       : modfetch::DownloadZip(ctx, mods[k]);
      });
    q.Idle().Recv();
    for (size_t k = 0; k < mods.size(); k++) {
      if (results[k].err)
        fail(results[k].err);
      std::printf("%s\n", results[k].value.c_str());
      keep.insert(mods[k]);
    }
  } else if (cmd == "sum") {
    need(1);
    std::printf("%s\n", modfetch::Sum(parseVersion(args[0])).c_str());
  } else if (cmd == "mkproxy") {
    need(2);
    mkproxy(args[0], args[1]);
  } else if (cmd == "vkey") {
    need(1);
    auto [keys, err] = note::GenerateKey(args[0]);
    if (err)
      fail(err);
    std::printf("%s\n", keys.vkey.c_str());
  } else {
    std::fprintf(stderr, "go-modfetch-tool: unknown command %s\n", cmd.c_str());
    return 2;
  }
  if (write)
    if (error err = modfetch::WriteGoSum(keep, readonly))
      fail(err);
  return 0;
}
