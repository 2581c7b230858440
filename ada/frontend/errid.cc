// Unit Errid: images of the identifiers and the lookups of the two repositories.
#include "ada/frontend/errid.h"

namespace Errid {

namespace {

// The # operator spells each value as text, and the variadic part swallows the other two columns,
// so one macro serves both lists.
#define KOB_ERRID_IMAGE(value, ...) #value,
constexpr std::string_view Diagnostic_Images[] = {"NO_DIAGNOSTIC_ID",
                                                  KOB_ERRID_DIAGNOSTICS(KOB_ERRID_IMAGE)};
constexpr std::string_view Switch_Images[] = {"NO_SWITCH_ID", KOB_ERRID_SWITCHES(KOB_ERRID_IMAGE)};
#undef KOB_ERRID_IMAGE

// An image is found by using the enumeration value as index, so a list and its enumeration that
// differ in length must stop the build.
static_assert(std::size(Diagnostic_Images) == Diagnostic_Rows);
static_assert(std::size(Switch_Images) == Switch_Rows);

} // namespace

std::string_view Image(Diagnostic_Id id) {
  return Diagnostic_Images[id];
}

std::string_view Image(Switch_Id id) {
  return Switch_Images[id];
}

std::string To_String(Diagnostic_Id id) {
  // Row 0's image is "NO_DIAGNOSTIC_ID", which lacks the form of the other identifiers, so it gets
  // its own text.
  if (id == No_Diagnostic_Id)
    return "VOLE0000";
  return std::string(Image(id));
}

std::string Get_Documentation_File(Diagnostic_Id id) {
  if (id == No_Diagnostic_Id)
    return {};
  std::string path = "./error_codes/";
  path.append(Image(id)).append(".md");
  return path;
}

Switch_Id Get_Switch_Id(std::string_view name) {
  // Just one blank goes: "volewk " finds VOLEWK, while two blanks leave one behind and match
  // nothing. Emptiness is tested first because back() needs a character.
  if (!name.empty() && name.back() == ' ')
    name.remove_suffix(1);
  if (name.empty())
    return No_Switch_Id;
  // Row 0 must be skipped: its Short_Name is null, and comparing a string_view with a null pointer
  // is undefined.
  for (int id = 1; id < Switch_Rows; ++id)
    if (name == Switch_Repository[id].Short_Name)
      return static_cast<Switch_Id>(id);
  return No_Switch_Id;
}

void Check_Consistency(std::span<const Diagnostic_Entry_Type, Diagnostic_Rows> diagnostics,
                       std::span<const Switch_Entry_Type, Switch_Rows> switches) {
  for (int d = 1; d < Diagnostic_Rows; ++d) {
    const Switch_Id s = diagnostics[d].Switch;
    if (s == No_Switch_Id)
      continue;
    bool listed = false;
    for (Diagnostic_Id listed_id : switches[s].Diagnostics)
      listed = listed || listed_id == d;
    if (!listed)
      Ada::Exceptions::Raise_Exception(Diagnostic_Inconsistency,
                                       std::string(Image(s)) + " should contain " +
                                           std::string(Image(static_cast<Diagnostic_Id>(d))) +
                                           " in its diagnostics");
  }
  // This reverse pass catches a diagnostic whose own switch is No_Switch_Id, which the first pass
  // skips.
  for (int s = 1; s < Switch_Rows; ++s)
    for (Diagnostic_Id d : switches[s].Diagnostics)
      if (diagnostics[d].Switch != s)
        Ada::Exceptions::Raise_Exception(Diagnostic_Inconsistency,
                                         std::string(Image(static_cast<Switch_Id>(s))) +
                                             " should be the switch for " + std::string(Image(d)));
}

} // namespace Errid
