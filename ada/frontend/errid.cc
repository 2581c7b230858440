// Unit Errid: images of the identifiers and the lookups of the two repositories.
#include "ada/frontend/errid.h"

namespace Errid {

namespace {

#define KOB_ERRID_IMAGE(value, ...) #value,
constexpr std::string_view Diagnostic_Images[] = {"NO_DIAGNOSTIC_ID",
                                                  KOB_ERRID_DIAGNOSTICS(KOB_ERRID_IMAGE)};
constexpr std::string_view Switch_Images[] = {"NO_SWITCH_ID", KOB_ERRID_SWITCHES(KOB_ERRID_IMAGE)};
#undef KOB_ERRID_IMAGE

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
  if (!name.empty() && name.back() == ' ')
    name.remove_suffix(1);
  if (name.empty())
    return No_Switch_Id;
  for (int id = 1; id < Switch_Rows; ++id)
    if (name == Switch_Repository[id].Short_Name)
      return static_cast<Switch_Id>(id);
  return No_Switch_Id;
}

} // namespace Errid
