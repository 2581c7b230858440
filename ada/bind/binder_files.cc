// The binder output and list files.
#include "ada/bind/binder_files.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/rtl/os_lib.h"

#include <climits>
#include <string>
#include <vector>

namespace Binder_Files {

namespace OS = System::OS_Lib;

namespace {

// The main files taken so far, and the one the default names come from (0: none).
std::vector<Name_Id> Taken;
std::size_t Current_Index = 0;

OS::File_Descriptor Binder_FD = OS::Invalid_FD;
Name_Id Binder_Name = Types::No_Name;
OS::File_Descriptor List_FD = -1;

// No platform limit on file names here: the largest integer.
int Maximum_File_Name_Length() {
  const int limit = Osint::Maximum_File_Name_Length();
  return limit < 0 ? INT_MAX : limit;
}

} // namespace

bool More_Library_Files() {
  return Osint::More_Main_Files();
}

Name_Id Next_Library_File() {
  const Name_Id name = Osint::Next_Main_Source();
  Taken.push_back(name);
  Current_Index = Taken.size();
  return name;
}

void Set_Current_File_Index(Types::Nat index) {
  Current_Index = static_cast<std::size_t>(index);
}

std::string Binder_File_Name_For(std::string_view name, char kind) {
  if (!name.empty()) {
    std::string result(name);
    if (kind == 's')
      result.back() = 's';
    return result;
  }
  std::string main;
  if (Current_Index >= 1 && Current_Index <= Taken.size())
    main = Namet::Name_As_String(Taken[Current_Index - 1]);
  const auto slash = main.find_last_of("/");
  std::string base = slash == std::string::npos ? main : main.substr(slash + 1);
  if (const auto dot = base.rfind('.'); dot != std::string::npos)
    base.resize(dot);
  const int limit = Maximum_File_Name_Length();
  if (limit > 0 && static_cast<int64_t>(base.size()) >= static_cast<int64_t>(limit) - 1)
    base.resize(static_cast<std::size_t>(limit > 2 ? limit - 2 : 0));
  return "b~" + base + ".ad" + kind;
}

Name_Id Create_Binder_File(std::string_view name, char kind) {
  const std::string file = Binder_File_Name_For(name, kind);
  Namet::Name_Buffer.Length = 0;
  Namet::Add_Str_To_Name_Buffer(file);
  Namet::Add_Char_To_Name_Buffer('\0');
  Binder_FD = Osint::Create_Output_File(true);
  Binder_Name = Namet::Lookup_Or_Enter_Name_From_String(file);
  return Binder_Name;
}

void Close_Binder_File() {
  if (!OS::Close(Binder_FD))
    Osint::Fail_With_Message("error while closing generated file " +
                             Namet::Name_As_String(Binder_Name));
  Binder_FD = OS::Invalid_FD;
}

void Redirect_To_List_File(std::string_view name) {
  List_FD = OS::Create_File(std::string(name));
  if (List_FD == OS::Invalid_FD) {
    List_FD = -1;
    Osint::Fail_With_Message("cannot create list file: " + std::string(name));
  }
  Output::Use_Output_File(List_FD);
}

void Restore_Standard_Output() {
  if (List_FD == -1)
    return;
  Output::Use_Standard_Output();
  OS::Close(List_FD);
  List_FD = -1;
}

} // namespace Binder_Files

void Write_Line(std::string_view text) {
  Osint::Write_Output_Line(text);
}
