// The module record's description (its JSON and template form) and its text form.
#include "cmd/go/internal/modinfo/modinfo.h"

namespace modinfo {

void ModuleError::Describe(golib::reflect::Record<ModuleError>& r) {
  // Without omitempty, Err is written even when it is empty.
  r.Field("Err", &ModuleError::Err);
}

// The order of the calls is the order of the JSON keys. With omitempty, empty strings and lists,
// null pointers and false values are left out.
void ModulePublic::Describe(golib::reflect::Record<ModulePublic>& r) {
  r.Field("Path", &ModulePublic::Path, ",omitempty");
  r.Field("Version", &ModulePublic::Version, ",omitempty");
  r.Field("Versions", &ModulePublic::Versions, ",omitempty");
  r.Field("Replace", &ModulePublic::Replace, ",omitempty");
  r.Field("Time", &ModulePublic::Time, ",omitempty");
  r.Field("Update", &ModulePublic::Update, ",omitempty");
  r.Field("Main", &ModulePublic::Main, ",omitempty");
  r.Field("Indirect", &ModulePublic::Indirect, ",omitempty");
  r.Field("Dir", &ModulePublic::Dir, ",omitempty");
  r.Field("GoMod", &ModulePublic::GoMod, ",omitempty");
  r.Field("GoVersion", &ModulePublic::GoVersion, ",omitempty");
  r.Field("Retracted", &ModulePublic::Retracted, ",omitempty");
  r.Field("Deprecated", &ModulePublic::Deprecated, ",omitempty");
  r.Field("Error", &ModulePublic::Error, ",omitempty");
  r.Method("String", &ModulePublic::String);
}

namespace {

// A version with " (retracted)" when it is retracted.
std::string versionString(const ModulePublic& m) {
  if (!m.Retracted.empty())
    return m.Version + " (retracted)";
  return m.Version;
}

// " version [update]" of a record, nothing without a version.
void appendVersion(std::string& s, const ModulePublic& m) {
  // This also hides the update of a record without a version, such as a main module.
  if (m.Version.empty())
    return;
  s += " " + versionString(m);
  if (m.Update)
    s += " [" + versionString(*m.Update) + "]";
}

} // namespace

// Retraction and update belong to a version and go through appendVersion, while deprecation is
// shown even when there is no version. A single level of replacement is printed: a Replace inside
// Replace is ignored. A replacement by a directory, having no version, comes out as "example.com/b
// v1.2.0 => ../b".
std::string ModulePublic::String() const {
  std::string s = Path;
  appendVersion(s, *this);
  if (!Deprecated.empty())
    s += " (deprecated)";
  if (Replace) {
    s += " => " + Replace->Path;
    appendVersion(s, *Replace);
    if (!Replace->Deprecated.empty())
      s += " (deprecated)";
  }
  return s;
}

} // namespace modinfo
