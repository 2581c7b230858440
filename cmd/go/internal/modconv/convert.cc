// ConvertLegacyConfig: the parsed entries resolved to module versions, at most GOMAXPROCS
// resolutions at a time, the highest version of each module kept.
#include "cmd/go/internal/modconv/modconv.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/str/str.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/runtime/chan.h"
#include "golib/runtime/proc.h"
#include "x/mod/semver/semver.h"

#include <map>
#include <unordered_map>

namespace modconv {

golib::error ConvertLegacyConfig(modfile::File& f, const std::string& file, std::string_view data,
                                 const Resolver& resolve) {
  Parser parse = ConverterFor(file);
  if (!parse)
    return golib::fmt::Errorf("unknown legacy config file %s", file);
  auto [mf, perr] = parse(file, data);
  if (perr)
    return golib::fmt::Errorf("parsing %s: %v", file, perr);

  // A replacement is found by either of its paths.
  std::unordered_map<std::string, const modfile::Replace*> replace;
  for (const modfile::Replace& r : mf->Replace) {
    replace[r.New.Path] = &r;
    replace[r.Old.Path] = &r;
  }

  // Each resolution writes only its own slot.
  std::vector<module::Version> versions(mf->Require.size());
  std::string shortFile = base::ShortPath(file);
  auto sem = golib::MakeChan<golib::Empty>(golib::runtime::GOMAXPROCS(0));
  for (size_t i = 0; i < mf->Require.size(); i++) {
    module::Version m = mf->Require[i].Mod;
    if (m.Path.empty())
      continue;
    if (auto it = replace.find(m.Path); it != replace.end())
      m = it->second->New;
    module::Version* slot = &versions[i];
    sem.Send({});
    golib::Go([sem, m, slot, &resolve, shortFile] {
      auto [v, err] = resolve(m.Path, m.Version);
      // The path and revision are the file's text, which may hold any character (a quoted
      // name unquotes to a line break), and the error repeats them.
      if (err)
        golib::fmt::Fprintf(golib::os::Stderr(), "go: converting %s: stat %s: %s\n", shortFile,
                            str::Printable(m.Path + "@" + m.Version), str::Printable(err.Error()));
      else
        *slot = v;
      (void)sem.Recv();
    });
  }
  // Filling the semaphore waits for every resolution.
  for (size_t n = sem.Cap(); n > 0; n--)
    sem.Send({});

  // The highest version of each module; a plain comparison keeps "+incompatible".
  std::map<std::string, std::string> need;
  for (const module::Version& v : versions) {
    if (v.Path.empty())
      continue;
    auto it = need.find(v.Path);
    if (it == need.end())
      need.emplace(v.Path, v.Version);
    else if (semver::Compare(it->second, v.Version) < 0)
      it->second = v.Version;
  }
  for (const auto& [path, version] : need) {
    if (auto it = replace.find(path); it != replace.end())
      if (golib::error err =
              f.AddReplace(it->second->Old.Path, it->second->Old.Version, path, version))
        return golib::fmt::Errorf("add replace: %v", err);
    f.AddNewRequire(path, version, false);
  }
  f.Cleanup();
  return nullptr;
}

} // namespace modconv
