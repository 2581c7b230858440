// The parsers of the legacy files. The text formats are read line by line ("\n"), leniently:
// a line that does not fit is skipped. The JSON ones return the decoder's error.
#include "cmd/go/internal/modconv/modconv.h"

#include "golib/encoding/json/json.h"
#include "golib/fmt/fmt.h"
#include "golib/net/url/url.h"
#include "golib/path/path.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"
#include "x/mod/semver/semver.h"

namespace modconv {

namespace {

namespace strings = golib::strings;
using golib::Result;
using FileResult = Result<std::shared_ptr<modfile::File>>;

// Adds the pair as it stands, with no check for empty or repeated entries. Repeats are settled
// later, when ConvertLegacyConfig keeps the highest version of each module.
void addRequire(modfile::File& f, std::string path, std::string rev) {
  modfile::Require r;
  r.Mod = {std::move(path), std::move(rev)};
  f.Require.push_back(std::move(r));
}

// Lines split into fields by split; fields [pathIndex] and [revIndex] make an entry when
// there are at least min fields and keep(fields) holds.
template <typename Split, typename Keep>
FileResult parseLines(std::string_view data, Split split, size_t min, size_t pathIndex,
                      size_t revIndex, Keep keep) {
  auto f = std::make_shared<modfile::File>();
  for (const std::string& line : strings::Split(data, "\n")) {
    std::vector<std::string> fields = split(line);
    // The size test must come first, because keep may read fields[0]. min must also exceed both
    // indexes, or the lookups below would run past the end.
    if (fields.size() >= min && keep(fields))
      addRequire(*f, fields[pathIndex], fields[revIndex]);
  }
  return {f, nullptr};
}

// The indented list formats: a section line opens the entries, any other line that starts
// at the margin closes them; each entry's path line names it and its revision line adds it.
FileResult parseIndented(std::string_view data, std::string_view section,
                         std::string_view pathPrefix, std::string_view revPrefix) {
  auto f = std::make_shared<modfile::File>();
  bool inSection = false;
  // Holds the latest path line until a revision line uses it. An entry without a revision adds
  // nothing, as the next path line replaces its name.
  std::string name;
  for (const std::string& line : strings::Split(data, "\n")) {
    // The margin test below reads line[0], which an empty line does not have. Skipping it also
    // means that a blank line does not close the section.
    if (line.empty())
      continue;
    // A "-" at the margin is a list item and keeps the section open. In glide.lock, "testImports:"
    // does not start with "imports:", so it falls to the second test and closes it.
    if (strings::HasPrefix(line, section))
      inSection = true;
    else if (line[0] != '-' && line[0] != ' ' && line[0] != '\t')
      inSection = false;
    if (!inSection)
      continue;
    if (strings::HasPrefix(line, pathPrefix))
      name = strings::TrimSpace(std::string_view(line).substr(pathPrefix.size()));
    // The prefix carries its exact indentation, so the same key nested deeper is not taken for the
    // entry's revision.
    if (strings::HasPrefix(line, revPrefix)) {
      std::string version(strings::TrimSpace(std::string_view(line).substr(revPrefix.size())));
      if (!name.empty() && !version.empty())
        addRequire(*f, name, version);
    }
  }
  return {f, nullptr};
}

// The keep argument for formats in which the field count alone decides.
bool any(const std::vector<std::string>&) {
  return true;
}

// A Gopkg.lock "source": "user@host:path" (scp syntax) or a URL, as an import path without
// ".git" or ".hg".
bool scpSyntax(std::string_view s, std::string* host, std::string* path) {
  // The cast is needed because isalnum is undefined for negative values, which a plain char may
  // hold for non-ASCII bytes.
  auto word = [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  auto hostChar = [&](char c) { return word(c) || c == '.' || c == '-'; };
  size_t at = s.find('@');
  if (at == 0 || at == std::string_view::npos)
    return false;
  for (char c : s.substr(0, at))
    if (!word(c))
      return false;
  size_t i = at + 1;
  while (i < s.size() && hostChar(s[i]))
    i++;
  if (i == at + 1 || i >= s.size() || s[i] != ':')
    return false;
  *host = s.substr(at + 1, i - at - 1);
  *path = "/" + std::string(s.substr(i + 1));
  return true;
}

Result<std::string> decodeSource(const std::string& source) {
  std::string host, urlPath;
  if (!scpSyntax(source, &host, &urlPath)) {
    auto [u, err] = golib::url::Parse(source);
    if (err)
      return {"", golib::fmt::Errorf("%q is not a valid URI", source)};
    host = u.Host;
    urlPath = u.Path;
  }
  std::string p = host.empty() ? source : golib::path::Join(host, urlPath);
  p = strings::TrimSuffix(p, ".git");
  p = strings::TrimSuffix(p, ".hg");
  return {p, nullptr};
}

// The JSON records.
struct godepsDep {
  // Describe ties each JSON name to a member for the decoder. Names in the file that are not
  // described, such as "Comment", are ignored.
  std::string ImportPath, Rev;
  static constexpr std::string_view GoType = "modconv.godepsDep";
  static void Describe(golib::reflect::Record<godepsDep>& r) {
    r.Field("ImportPath", &godepsDep::ImportPath);
    r.Field("Rev", &godepsDep::Rev);
  }
};
struct godepsJSON {
  std::string ImportPath;
  std::vector<godepsDep> Deps;
  static constexpr std::string_view GoType = "modconv.godepsJSON";
  static void Describe(golib::reflect::Record<godepsJSON>& r) {
    r.Field("ImportPath", &godepsJSON::ImportPath);
    r.Field("Deps", &godepsJSON::Deps);
  }
};
// The names described here are capitalized while the file has "importpath" and "revision"; the
// decoder matches names without regard to case.
struct manifestDep {
  std::string ImportPath, Revision;
  static constexpr std::string_view GoType = "modconv.manifestDep";
  static void Describe(golib::reflect::Record<manifestDep>& r) {
    r.Field("ImportPath", &manifestDep::ImportPath);
    r.Field("Revision", &manifestDep::Revision);
  }
};
struct manifestJSON {
  std::vector<manifestDep> Dependencies;
  static constexpr std::string_view GoType = "modconv.manifestJSON";
  static void Describe(golib::reflect::Record<manifestJSON>& r) {
    r.Field("Dependencies", &manifestJSON::Dependencies);
  }
};
struct vendorPackage {
  std::string Path, Revision;
  static constexpr std::string_view GoType = "modconv.vendorPackage";
  static void Describe(golib::reflect::Record<vendorPackage>& r) {
    r.Field("Path", &vendorPackage::Path);
    r.Field("Revision", &vendorPackage::Revision);
  }
};
struct vendorJSON {
  std::vector<vendorPackage> Package;
  static constexpr std::string_view GoType = "modconv.vendorJSON";
  static void Describe(golib::reflect::Record<vendorJSON>& r) {
    r.Field("Package", &vendorJSON::Package);
  }
};

// A JSON object whose list field holds one record per entry.
template <typename Cfg, typename Dep>
FileResult parseJSON(std::string_view data, std::vector<Dep> Cfg::*list, std::string Dep::*path,
                     std::string Dep::*rev) {
  // The member pointers choose the list and the two strings to copy, so one body serves three
  // formats. Dep is deduced from them, and a mismatch between list and record does not compile.
  Cfg cfg;
  if (golib::error err = golib::json::Unmarshal(data, &cfg))
    return {nullptr, err};
  auto f = std::make_shared<modfile::File>();
  // Nothing is filtered here: a record that lacks a name or revision yields an empty string, and
  // ConvertLegacyConfig passes over entries with an empty path.
  for (const Dep& d : cfg.*list)
    addRequire(*f, d.*path, d.*rev);
  return {f, nullptr};
}

} // namespace

FileResult ParseGLOCKFILE(const std::string&, std::string_view data) {
  return parseLines(
      data, [](const std::string& l) { return strings::Fields(l); }, 2, 0, 1,
      [](const std::vector<std::string>& f) { return f[0] != "cmd"; });
}

// Splitting on single tabs keeps empty columns, so the revision stays at index 2. Column 1 names
// the version control system and is not used.
FileResult ParseDependenciesTSV(const std::string&, std::string_view data) {
  return parseLines(
      data, [](const std::string& l) { return strings::Split(l, "\t"); }, 3, 0, 2, any);
}

FileResult ParseVendorConf(const std::string&, std::string_view data) {
  return parseLines(
      data,
      [](const std::string& l) {
        // Without a "#", find returns npos and substr keeps the whole line. A comment line leaves
        // no fields and falls below the minimum of two.
        return strings::Fields(std::string_view(l).substr(0, l.find('#')));
      },
      2, 0, 1, any);
}

FileResult ParseGlideLock(const std::string&, std::string_view data) {
  return parseIndented(data, "imports:", "- name:", "  version:");
}

FileResult ParseVendorYML(const std::string&, std::string_view data) {
  return parseIndented(data, "vendors:", "- path:", "  rev:");
}

FileResult ParseGodepsJSON(const std::string&, std::string_view data) {
  return parseJSON(data, &godepsJSON::Deps, &godepsDep::ImportPath, &godepsDep::Rev);
}

FileResult ParseVendorManifest(const std::string&, std::string_view data) {
  return parseJSON(data, &manifestJSON::Dependencies, &manifestDep::ImportPath,
                   &manifestDep::Revision);
}

FileResult ParseVendorJSON(const std::string&, std::string_view data) {
  return parseJSON(data, &vendorJSON::Package, &vendorPackage::Path, &vendorPackage::Revision);
}

// [[projects]] stanzas of name, revision, version and source; "version" counts only when it
// is a canonical semantic version, so a branch name never hides the revision.
FileResult ParseGopkgLock(const std::string& file, std::string_view data) {
  // Works in two passes: the lines are first gathered into stanzas, then each stanza is checked
  // and turned into a requirement. The checks have to wait because a stanza's keys may come in any
  // order.
  struct project {
    std::string path, version, source;
  };
  std::vector<project> list;
  bool inProject = false;
  int lineno = 0;
  for (const std::string& raw : strings::Split(data, "\n")) {
    // Counted before any line is skipped, so the number in an error matches the file, starting at
    // 1.
    lineno++;
    std::string line(strings::TrimSpace(std::string_view(raw).substr(0, raw.find('#'))));
    if (line == "[[projects]]") {
      list.emplace_back();
      inProject = true;
      continue;
    }
    // Must follow the "[[projects]]" test, which this prefix would match too. Other headers, such
    // as "[solve-meta]", end the stanza, so that their keys do not overwrite the last project's.
    if (strings::HasPrefix(line, "[")) {
      inProject = false;
      continue;
    }
    size_t eq = line.find('=');
    // inProject is set only after a stanza has been added, so past this test list.back() exists.
    if (!inProject || eq == std::string::npos)
      continue;
    std::string key(strings::TrimSpace(std::string_view(line).substr(0, eq)));
    std::string val(strings::TrimSpace(std::string_view(line).substr(eq + 1)));
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    // Unquoted values stay as raw text.
    if (val.size() >= 2 && val.front() == '"' && val.back() == '"') {
      auto [q, err] = golib::strconv::Unquote(val);
      if (err)
        return {nullptr, golib::fmt::Errorf("%s:%d: invalid quoted string: %v", file, lineno, err)};
      val = q;
    }
    // "revision" and "version" write the same member, so the later accepted line wins: "def"
    // followed by "v1.2.0" leaves v1.2.0. "v1.2" is valid but its canonical form is v1.2.0, so it
    // is passed over and the revision stays.
    project& p = list.back();
    if (key == "name")
      p.path = val;
    else if (key == "source")
      p.source = val;
    else if (key == "revision")
      p.version = val;
    else if (key == "version" && semver::IsValid(val) && semver::Canonical(val) == val)
      p.version = val;
  }
  auto f = std::make_shared<modfile::File>();
  for (const project& p : list) {
    // One incomplete stanza fails the whole file, unlike the line formats, which skip what does
    // not fit.
    if (p.path.empty() || p.version.empty())
      return {nullptr, golib::fmt::Errorf("%s: empty [[projects]] stanza (%s)", file, p.path)};
    addRequire(*f, p.path, p.version);
    if (!p.source.empty()) {
      auto [source, err] = decodeSource(p.source);
      if (err)
        return {nullptr, err};
      modfile::Replace r;
      r.Old = {p.path, p.version};
      // Both sides carry the same revision, as the source is just another place to fetch that
      // commit. ConvertLegacyConfig finds the replacement by the required path and resolves this
      // side instead.
      r.New = {source, p.version};
      f->Replace.push_back(std::move(r));
    }
  }
  return {f, nullptr};
}

const std::vector<Converter>& Converters() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<Converter> list = {
      {"Gopkg.lock", ParseGopkgLock},          {"GLOCKFILE", ParseGLOCKFILE},
      {"Godeps/Godeps.json", ParseGodepsJSON}, {"dependencies.tsv", ParseDependenciesTSV},
      {"glide.lock", ParseGlideLock},          {"vendor.conf", ParseVendorConf},
      {"vendor.yml", ParseVendorYML},          {"vendor/manifest", ParseVendorManifest},
      {"vendor/vendor.json", ParseVendorJSON},
  };
  return list;
}

Parser ConverterFor(std::string_view file) {
  std::string last = golib::path::Base(file);
  // "/src/Godeps/Godeps.json" gives "Godeps/Godeps.json". For a bare "Gopkg.lock" the directory is
  // ".", which Join drops, so both strings are the same.
  std::string lastTwo = golib::path::Join(golib::path::Base(golib::path::Dir(file)), last);
  for (const Converter& c : Converters())
    if (last == c.name)
      return c.parse;
  for (const Converter& c : Converters())
    if (lastTwo == c.name)
      return c.parse;
  return nullptr;
}

} // namespace modconv
