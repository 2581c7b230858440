/*
 * Keeps the chosen directory in Temp_Dir, which Enable_Temp_Dir sets and Create_Temp_File reads,
 * so TMPDIR counts only after Initialize. Creation steps into that directory and back, and reports
 * failure only after the return. The name handed out is a full path and does not depend on the
 * current directory.
 */
#include "ada/frontend/tempdir.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"

namespace Tempdir {

namespace OS = System::OS_Lib;

namespace {
// Cleared when the TMPDIR line is written, so it appears once.
bool First_Time = true;
} // namespace

void Initialize() {
  Enable_Temp_Dir(true);
}

void Enable_Temp_Dir(bool use) {
  std::string value = use ? OS::Getenv("TMPDIR") : std::string();
  Temp_Dir.clear();
  if (!value.empty() && OS::Is_Absolute_Path(value) && OS::Is_Directory(value))
    Temp_Dir = OS::Normalize_Pathname(value);
}

Temp_File Create_Temp_File() {
  std::string current = OS::Get_Current_Dir();
  OS::Temp_File file;
  if (!Temp_Dir.empty()) {
    if (Opt::Verbose && First_Time) {
      First_Time = false;
      Output::Write_Text_Line("TMPDIR = \"" + Temp_Dir + "\"");
    }
    OS::Change_Dir(Temp_Dir);
    file = OS::Create_Temp_File();
    OS::Change_Dir(current);
  } else {
    file = OS::Create_Temp_File();
  }
  const std::string& dir = Temp_Dir.empty() ? current : Temp_Dir;
  if (file.FD == OS::Invalid_FD) {
    Output::Write_Text_Line("could not create temporary file in " + dir);
    return {OS::Invalid_FD, Types::No_Name};
  }
  std::string path = OS::Normalize_Pathname(dir + OS::Directory_Separator + file.Name);
  return {file.FD, Namet::Lookup_Or_Enter_Name_From_String(path)};
}

} // namespace Tempdir
