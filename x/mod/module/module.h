// Module paths and versions of the Go family: the (path, version) pair that keys
// requirement graphs, go.sum lines and the module cache; the checks of module, import and
// file paths; the case escaping of paths and versions in cache and proxy file names;
// major-version suffixes; pseudo-versions; and GOPRIVATE-style prefix patterns.
//
// Errors are values: ModuleError (a module path, perhaps a version, and a cause),
// InvalidVersionError and InvalidPathError.
#pragma once

#include "golib/errors/errors.h"
#include "golib/time/time.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace module {

using golib::error;
template <typename T> using Result = golib::Result<T>;

// The host whose module paths carry their major version as a ".vN" suffix of the last
// element ("gopkg.in/yaml.v3") instead of a "/vN" element, and the marker of its old
// unstable versions ("gopkg.in/yaml.v3-unstable"). The go command's settings name the
// same host through these constants.
inline constexpr std::string_view VersionedImportHost = "gopkg.in";
inline constexpr std::string_view VersionedImportUnstable = "-unstable";

// Whether path lies on the versioned-import host (begins with the host and a slash).
bool IsVersionedImportPath(std::string_view path);

// A module at a version; an empty version names a main module. As go.sum writes it, the
// version may be followed by "/go.mod" for the hash of the go.mod file alone.
struct Version {
  static constexpr std::string_view GoType = "module.Version";
  std::string Path;
  std::string Version;

  // "path@version", or the path alone when the version is empty.
  std::string String() const;
  // `module.Version{Path:"...", Version:"..."}` (what %#v prints).
  std::string GoString() const;
  friend bool operator==(const struct Version&, const struct Version&) = default;
};

// By path, then by semantic version (a version's "/file" part after the version; text
// order for non-versions and for versions of equal precedence).
void Sort(std::vector<Version>& list);

// "module PATH: ERR", "PATH@VERSION: ERR", or with an InvalidVersionError as cause
// "PATH@VERSION: invalid version: ERR" (pseudo-version when it is one).
class ModuleError final : public golib::ErrorValue {
public:
  ModuleError(std::string path, std::string version, error err)
      : Path(std::move(path)), Version(std::move(version)), Err(std::move(err)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*module.ModuleError"; }
  std::vector<error> Unwraps() const override { return {Err}; }
  std::string Path, Version;
  error Err;
};

// "version "V" invalid: ERR" or "pseudo-version "V" invalid: ERR".
class InvalidVersionError final : public golib::ErrorValue {
public:
  InvalidVersionError(std::string version, bool pseudo, error err)
      : Version(std::move(version)), Pseudo(pseudo), Err(std::move(err)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*module.InvalidVersionError"; }
  std::vector<error> Unwraps() const override { return {Err}; }
  // "pseudo-version" or "version".
  std::string_view Noun() const { return Pseudo ? "pseudo-version" : "version"; }
  std::string Version;
  bool Pseudo;
  error Err;
};

// "malformed KIND path "PATH": ERR", KIND being "module", "import" or "file".
class InvalidPathError final : public golib::ErrorValue {
public:
  InvalidPathError(std::string kind, std::string path, error err)
      : Kind(std::move(kind)), Path(std::move(path)), Err(std::move(err)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*module.InvalidPathError"; }
  std::vector<error> Unwraps() const override { return {Err}; }
  std::string Kind, Path;
  error Err;
};

// err as a ModuleError for v, unless it already is one for the same path and version.
error VersionError(const Version& v, error err);

// The path and version of a requirement: CheckPath, a valid semantic version, and a major
// version that the path's suffix allows.
error Check(std::string_view path, std::string_view version);

// A module path: an import path whose elements hold only ASCII letters, digits and
// "-._~", without a leading dot, whose first element holds a dot and only lower-case
// letters, digits, "-" and ".", and whose major-version suffix is well formed.
error CheckPath(std::string_view path);

// An import path: slash-separated, non-empty elements of ASCII letters, digits and
// "-._~+", none made of dots only, none ending in a dot, none a name that Windows reserves
// or that looks like a Windows short name ("PROGRA~1").
error CheckImportPath(std::string_view path);

// A file path inside a module zip: like an import path, but elements may also hold
// "!#$%&()+,=@[]^{} " and Unicode letters, and may begin with a dash.
error CheckFilePath(std::string_view path);

// Case escaping for file systems that fold case: each upper-case letter becomes "!" and
// its lower-case form. The path must pass CheckPath, the version must be a valid file
// name element without "!".
Result<std::string> EscapePath(std::string_view path);
Result<std::string> EscapeVersion(std::string_view v);
// The inverse; refuses upper-case letters and a "!" not followed by a lower-case letter.
Result<std::string> UnescapePath(std::string_view escaped);
Result<std::string> UnescapeVersion(std::string_view escaped);

// The path without its major-version suffix, the suffix ("/vN" for N ≥ 2, or ".vN" on the
// versioned-import host, perhaps with the unstable marker) and whether the path is
// well formed in this respect ("x.com/y/v1" and "x.com/y/v0" are not).
struct SplitResult {
  std::string_view prefix, pathMajor;
  bool ok;
};
SplitResult SplitPathVersion(std::string_view path);

// Whether version v is allowed for a path with suffix pathMajor ("" allows v0, v1 and
// "+incompatible" versions); the error is an InvalidVersionError "should be X, not Y".
error CheckPathMajor(std::string_view v, std::string_view pathMajor);
bool MatchPathMajor(std::string_view v, std::string_view pathMajor);
// The major version a suffix stands for: "/v2" → "v2", ".v1" → "v1", "" → "".
std::string PathMajorPrefix(std::string_view pathMajor);

// The canonical form of v, keeping a "+incompatible" build suffix.
std::string CanonicalVersion(std::string_view v);

// Pseudo-versions name untagged revisions: vX.0.0-TIME-REV without a base tag,
// vX.Y.(Z+1)-0.TIME-REV after the release vX.Y.Z, vX.Y.Z-PRE.0.TIME-REV after the
// pre-release vX.Y.Z-PRE, TIME being the commit time in UTC written
// PseudoVersionTimestampFormat; the base's build suffix is kept.
inline constexpr std::string_view PseudoVersionTimestampFormat = "20060102150405";
bool IsPseudoVersion(std::string_view v);
// major ("" means "v0") is used only when older is not a valid version.
std::string PseudoVersion(std::string_view major, std::string_view older,
                          const golib::time::Time& t, std::string_view rev);
// The base version, "" for the form without a base tag.
Result<std::string> PseudoVersionBase(std::string_view v);
Result<std::string> PseudoVersionRev(std::string_view v);
Result<golib::time::Time> PseudoVersionTime(std::string_view v);
// The pseudo-version of major at the zero time and revision "000000000000", which stands
// for a module replaced at every version.
std::string ZeroPseudoVersion(std::string_view major);
bool IsZeroPseudoVersion(std::string_view v);

// Whether target matches one of the comma-separated glob patterns; a pattern of N
// elements is matched against the first N path elements of target, so "x.com/a" matches
// "x.com/a/b" but not "x.com/ab". Empty patterns and trailing slashes are ignored.
bool MatchPrefixPatterns(std::string_view globs, std::string_view target);

} // namespace module

template <> struct std::hash<module::Version> {
  size_t operator()(const module::Version& v) const noexcept {
    return std::hash<std::string>()(v.Path) * 31 + std::hash<std::string>()(v.Version);
  }
};
