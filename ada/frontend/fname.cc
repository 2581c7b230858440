// Unit Fname: classification of file names by their characters alone.
#include "ada/frontend/fname.h"

#include "ada/frontend/namet.h"

namespace Fname {

namespace {

bool Begins(std::string_view s, std::string_view prefix) {
  // substr stops at the end of s, so a name shorter than the prefix compares unequal.
  return s.substr(0, prefix.size()) == prefix;
}

// At least four characters, the last four an Ada source or library extension.
bool Has_Ada_Extension(std::string_view s) {
  // With fewer than four characters the subtraction below would wrap around and substr would
  // throw.
  if (s.size() < 4)
    return false;
  std::string_view ext = s.substr(s.size() - 4);
  return ext == ".ads" || ext == ".adb" || ext == ".ali";
}

bool Begins_With_Renaming(std::string_view s) {
  static constexpr std::string_view names[] = {"calendar", "machcode", "unchconv", "unchdeal",
                                               "directio", "ioexcept", "sequenio", "text_io."};
  // Eight characters plus at most a four-character extension, as in calendar.ads (12). "text_io."
  // includes its dot because the name has only seven letters: text_io.ads matches, text_iox.ads
  // does not.
  if (s.size() < 8 || s.size() > 12)
    return false;
  for (std::string_view n : names)
    if (Begins(s, n))
      return true;
  return false;
}

} // namespace

bool Is_Predefined_File_Text(std::string_view name, bool with_renamings) {
  if (!Has_Ada_Extension(name))
    return false;
  // The extension is already checked here, so a-strunb.ads passes and a-strunb.o does not. Below,
  // "system.a" takes system.ads, system.adb and system.ali alike, while interfac.adb is not
  // matched.
  if (Begins(name, "a-") || Begins(name, "i-") || Begins(name, "s-"))
    return true;
  // Package Ada's own files, Interfaces' spec and its internal children, System's files.
  if (Begins(name, "ada.") || name == "interfac.ads" || Begins(name, "interfac__") ||
      Begins(name, "system.a") || Begins(name, "system-"))
    return true;
  // Names such as calendar.ads get this far, and count only if the caller wants the old renamings
  // included.
  return with_renamings && Begins_With_Renaming(name);
}

bool Is_Predefined_File(Name_Id name, bool with_renamings) {
  return Is_Predefined_File_Text(Namet::Name_As_String(name), with_renamings);
}

// A length of 8 leaves room for just "vole" and the extension: vole.ads passes, volefile.ads does
// not.
bool Is_Toolset_File_Text(std::string_view name) {
  return Has_Ada_Extension(name) &&
         (Begins(name, "v-") || (name.size() == 8 && Begins(name, "vole")));
}

bool Is_Toolset_File(Name_Id name) {
  return Is_Toolset_File_Text(Namet::Name_As_String(name));
}

// The flag affects the predefined half only; toolset files are accepted with either setting.
bool Is_Internal_File_Text(std::string_view name, bool with_renamings) {
  return Is_Predefined_File_Text(name, with_renamings) || Is_Toolset_File_Text(name);
}

bool Is_Internal_File(Name_Id name, bool with_renamings) {
  return Is_Internal_File_Text(Namet::Name_As_String(name), with_renamings);
}

// No extension is needed here, unlike in the predefined test: a bare "calendar" passes.
bool Is_Old_Renaming_File_Text(std::string_view name) {
  return Begins_With_Renaming(name);
}

bool Is_Old_Renaming_File(Name_Id name) {
  return Is_Old_Renaming_File_Text(Namet::Name_As_String(name));
}

} // namespace Fname
