// The toolchain's own configuration values and the GOEXPERIMENT parser.
#include "golib/internal/buildcfg/buildcfg.h"

#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"

#include <algorithm>

#ifndef GOLIB_DEFAULT_GOROOT
#define GOLIB_DEFAULT_GOROOT "/usr/local/lib/kob/go"
#endif

namespace golib::buildcfg {

namespace {

// The place of a name in this table is its index in ExperimentFlags::on_, and List and String
// write names in this order. "fieldtrack" has to stay in it, because Baseline uses the index of
// that name without testing for -1.
constexpr std::string_view kExperiments[] = {
    "arenas",     "boringcrypto",      "coverageredesign",
    "fieldtrack", "heapminimum512kib", "preemptibleloops",
    "regabiargs", "regabiwrappers",    "staticlockranking",
    "unified",
};
constexpr size_t kExperimentCount = std::size(kExperiments);

ptrdiff_t ExperimentIndex(std::string_view name) {
  for (size_t i = 0; i < kExperimentCount; ++i)
    if (kExperiments[i] == name)
      return static_cast<ptrdiff_t>(i);
  return -1;
}

} // namespace

std::string DefaultGOROOT() {
  return filepath::Clean(GOLIB_DEFAULT_GOROOT);
}

std::string DefaultGOPATH() {
  std::string home = os::Getenv("HOME");
  if (home.empty())
    return "";
  std::string def = filepath::Join(home, "go");
  // Both paths are cleaned before the comparison, so a spelling difference such as a doubled slash
  // in HOME does not hide that they are the same directory.
  if (filepath::Clean(def) == filepath::Clean(DefaultGOROOT()))
    return "";
  return def;
}

std::vector<std::string> ReleaseTags() {
  // GoVersion is "go1.N".
  int minor = 0;
  // substr(4) drops "go1.", so "go1.18" leaves "18", read as 1 and then 1 * 10 + 8 = 18. Only
  // digits may follow "go1.", since each character is taken as one.
  for (char c : GoVersion.substr(4))
    minor = minor * 10 + (c - '0');
  std::vector<std::string> tags;
  for (int i = 1; i <= minor; ++i)
    tags.push_back("go1." + std::to_string(i));
  return tags;
}

std::span<const std::string_view> ExperimentNames() {
  return kExperiments;
}

bool ExperimentFlags::Enabled(std::string_view name) const {
  ptrdiff_t i = ExperimentIndex(name);
  // Default-constructed flags have an empty on_, so the size test makes every experiment read as
  // off; an unknown name reads as off too.
  return i >= 0 && static_cast<size_t>(i) < on_.size() && on_[static_cast<size_t>(i)];
}

std::vector<std::string> ExperimentFlags::List() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < on_.size(); ++i)
    if (on_[i])
      out.emplace_back(kExperiments[i]);
  return out;
}

std::string ExperimentFlags::String() const {
  ExperimentFlags base = Baseline();
  std::string out;
  for (size_t i = 0; i < kExperimentCount; ++i) {
    if (on_[i] == base.on_[i])
      continue;
    if (!out.empty())
      out += ',';
    if (!on_[i])
      out += "no";
    out += kExperiments[i];
  }
  return out;
}

ExperimentFlags Baseline() {
  ExperimentFlags f;
  f.on_.assign(kExperimentCount, false);
  f.on_[static_cast<size_t>(ExperimentIndex("fieldtrack"))] = true;
  return f;
}

Result<ExperimentFlags> ParseGOEXPERIMENT(std::string_view, std::string_view,
                                          std::string_view value) {
  // Every target shares the baseline.
  ExperimentFlags f = Baseline();
  while (!value.empty()) {
    size_t comma = value.find(',');
    std::string_view elem = value.substr(0, comma);
    // Without a comma, elem has already taken the whole rest, and the empty view assigned here
    // ends the loop.
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    if (elem.empty())
      continue;
    // "none" clears only what stands before it; names after it count again, so "none,unified"
    // leaves just unified on.
    if (elem == "none") {
      f.on_.assign(kExperimentCount, false);
      continue;
    }
    bool on = true;
    std::string_view name = elem;
    // The whole element is looked up before "no" is cut off, so a table name that itself began
    // with "no" could still be turned on.
    if (name.substr(0, 2) == "no" && ExperimentIndex(name) < 0) {
      on = false;
      name.remove_prefix(2);
    }
    ptrdiff_t i = ExperimentIndex(name);
    // The message uses elem, not the shortened name: "nosuch" is looked up as "such" but reported
    // as it was typed.
    if (i < 0)
      return {ExperimentFlags(), errors::New("unknown GOEXPERIMENT " + std::string(elem))};
    f.on_[static_cast<size_t>(i)] = on;
  }
  return {f, nullptr};
}

Result<std::vector<std::string>> StdPackages(std::string_view goroot) {
  std::string src = filepath::Join(goroot, "src");
  std::vector<std::string> out;
  // Directories still to list, as import paths below src ("" for src itself).
  std::vector<std::string> todo = {""};
  // The list works as a stack, so directories come out in no useful order and the sort at the end
  // is needed.
  while (!todo.empty()) {
    std::string rel = std::move(todo.back());
    todo.pop_back();
    auto [entries, err] = os::ReadDir(rel.empty() ? src : filepath::Join(src, rel));
    if (err)
      return {{}, err};
    bool has_go = false;
    for (const os::DirEntry& e : entries) {
      const std::string& name = e.Name();
      if (e.IsDir()) {
        // "cmd" is left out only directly below src; a deeper directory of that name is listed
        // like any other.
        if (name[0] == '.' || name[0] == '_' || name == "testdata" || name == "vendor" ||
            (rel.empty() && name == "cmd"))
          continue;
        todo.push_back(rel.empty() ? name : rel + "/" + name);
      } else if (name.size() > 3 && name.compare(name.size() - 3, 3, ".go") == 0 &&
                 name[0] != '.' && name[0] != '_') {
        has_go = true;
      }
    }
    // src itself has no import path, so .go files lying directly in it add nothing.
    if (has_go && !rel.empty())
      out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return {out, nullptr};
}

} // namespace golib::buildcfg
