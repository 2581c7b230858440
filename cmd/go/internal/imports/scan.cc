// The imports of a directory or of named files: each file's head is read with the import
// reader, files excluded by their constraints (or importing "C" without cgo) are left out,
// and the unquoted paths of the rest are gathered, those of _test.go files apart.
#include "cmd/go/internal/imports/imports.h"

#include "cmd/go/internal/fsys/fsys.h"
#include "golib/fmt/fmt.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"

#include <algorithm>
#include <set>

namespace imports {

using golib::error;
using golib::Result;
namespace strings = golib::strings;

const error ErrNoGo = golib::errors::New("no Go source files");

namespace {

bool hasTag(const TagSet& tags, std::string_view name) {
  auto it = tags.find(name);
  return it != tags.end() && it->second;
}

// go/build, which takes the kept head next, needs no more of a file than its package clause
// and imports, unless the file embeds (its directives may lie anywhere, and go/build would
// open the file again): what ReadImports gave (through the comments after the imports, up to
// the next declaration) is the start of the file that is kept. The reader goes with it.
void keepOnlyHeader(std::unique_ptr<golib::io::Reader> reader, std::string_view header,
                    const std::vector<std::string>& imports) {
  for (const std::string& quoted : imports)
    if (quoted == "\"embed\"" || quoted == "`embed`" ||
        (quoted.find('\\') != std::string::npos &&
         golib::strconv::Unquote(quoted).value == "embed"))
      return;
  fsys::KeepOnlyStart(std::move(reader), header.size());
}

Result<ImportLists> scanFiles(const std::vector<std::string>& files, const TagSet& tags,
                              bool explicitFiles, bool firstOnly = false) {
  std::set<std::string> imports, testImports;
  int numFiles = 0;
  std::vector<std::string> list; // the quoted imports of one file, its room kept for the next
  for (const std::string& name : files) {
    if (firstOnly && numFiles > 0)
      break;
    // The head read here is kept for go/build, which reads it next when the package loads.
    auto [f, err] = fsys::OpenKeepingHead(name);
    if (err)
      return {{}, err};
    list.clear();
    auto [data, rerr] = ReadImports(*f, false, &list);
    if (rerr)
      return {{}, golib::fmt::Errorf("reading %s: %v", name, rerr)};
    keepOnlyHeader(std::move(f), data, list);
    if (std::find(list.begin(), list.end(), "\"C\"") != list.end() && !hasTag(tags, "cgo") &&
        !hasTag(tags, "*"))
      continue;
    if (!explicitFiles && !ShouldBuild(data, tags))
      continue;
    ++numFiles;
    std::set<std::string>& m = strings::HasSuffix(name, "_test.go") ? testImports : imports;
    for (const std::string& quoted : list) {
      auto [path, qerr] = golib::strconv::Unquote(quoted);
      if (!qerr)
        m.insert(std::move(path));
    }
  }
  if (numFiles == 0)
    return {{}, ErrNoGo};
  return {{{imports.begin(), imports.end()}, {testImports.begin(), testImports.end()}}, nullptr};
}

} // namespace

namespace {

enum class scanMode { all, firstOnly, noTests };

Result<ImportLists> scanDir(std::string_view dir, const TagSet& tags, scanMode mode) {
  auto [listing, err] = fsys::ReadDir(dir);
  if (err)
    return {{}, err};
  std::vector<std::string> files;
  for (const golib::os::FileInfo& info : listing) {
    const std::string& name = info.Name();
    if (strings::HasPrefix(name, "_") || strings::HasPrefix(name, ".") ||
        !strings::HasSuffix(name, ".go") || !MatchFile(name, tags))
      continue;
    golib::os::FileMode type = info.Mode().Type();
    std::string path = golib::filepath::Join(dir, name);
    if (type & golib::os::ModeSymlink) {
      auto [target, serr] = fsys::Stat(path);
      if (serr)
        continue; // a broken link
      type = target.Mode().Type();
    }
    if (type.IsRegular())
      files.push_back(std::move(path));
  }
  if (mode == scanMode::noTests) {
    // A file that passes outside the tests settles that the directory holds Go files; the
    // tests are read only when none does, as they alone may make it hold some.
    std::vector<std::string> nonTests;
    for (const std::string& f : files)
      if (!strings::HasSuffix(f, "_test.go"))
        nonTests.push_back(f);
    if (nonTests.size() < files.size()) {
      auto r = scanFiles(nonTests, tags, false);
      if (!golib::errors::Is(r.err, ErrNoGo)) {
        r.value.TestImports.clear();
        return r;
      }
    }
  }
  return scanFiles(files, tags, false, mode == scanMode::firstOnly);
}

} // namespace

Result<ImportLists> ScanDir(std::string_view dir, const TagSet& tags) {
  return scanDir(dir, tags, scanMode::all);
}

Result<ImportLists> ScanDirFirst(std::string_view dir, const TagSet& tags) {
  return scanDir(dir, tags, scanMode::firstOnly);
}

Result<ImportLists> ScanDirNoTests(std::string_view dir, const TagSet& tags) {
  return scanDir(dir, tags, scanMode::noTests);
}

Result<ImportLists> ScanFiles(const std::vector<std::string>& files, const TagSet& tags) {
  return scanFiles(files, tags, true);
}

} // namespace imports
