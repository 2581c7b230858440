// The binder output and list files.
#include "ada/bind/binder_files.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/rtl/os_lib.h"
#include "ada/rtl/replacement_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Binder_Files {

namespace OS = System::OS_Lib;

namespace {

// The main files taken so far, and the one the default names come from (0: none).
std::vector<Name_Id> Taken;
std::size_t Current_Index = 0;

Name_Id Binder_Name = Types::No_Name;
OS::File_Descriptor List_FD = -1;

// The lines of the open binder file not yet written; written when this much is held.
std::string Pending_Text;
constexpr std::size_t Flush_Threshold = 1 << 16;

// The files created and not yet put in place, the open one last, with their names.
struct Pending_File {
  std::unique_ptr<System::Replacement_File::File> File;
  std::string Final;
};
// Owns each file from creation until its commit. Holding the files through unique_ptr keeps their
// addresses fixed when the vector grows or erases, which the raw pointer Binder_File relies on.
std::vector<Pending_File> Pending_Files;
System::Replacement_File::File* Binder_File = nullptr;
bool Cleanup_Registered = false;

// At the end of the process: a file that was not put in place is removed.
void Remove_Pending_Files() {
  // Reset first, because clearing the list destroys the object it may point to.
  Binder_File = nullptr;
  Pending_Files.clear();
}

[[noreturn]] void Fail_Disk_Full() {
  Output::Write_String("error: disk full writing ");
  Output::Write_String(Namet::Name_As_String(Binder_Name));
  Output::Write_End_Of_Line();
  Osint::Exit_With_Code(Osint::E_Fatal);
}

void Flush_Pending_Text() {
  if (Pending_Text.empty())
    return;
  // Text held while no file is open counts as a failed write. The buffer is emptied only after the
  // write succeeds.
  if (Binder_File == nullptr || !Binder_File->Write(Pending_Text.data(), Pending_Text.size()))
    Fail_Disk_Full();
  Pending_Text.clear();
}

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
  // With index 0, or one past the files taken, main stays empty and the default name is just
  // "b~.ads" or "b~.adb".
  if (Current_Index >= 1 && Current_Index <= Taken.size())
    main = Namet::Name_As_String(Taken[Current_Index - 1]);
  const auto slash = main.find_last_of("/");
  std::string base = slash == std::string::npos ? main : main.substr(slash + 1);
  if (const auto dot = base.rfind('.'); dot != std::string::npos)
    base.resize(dot);
  const int limit = Maximum_File_Name_Length();
  // The limit covers "b~" plus the base, not the extension. With a limit of 8, a base of 6
  // characters fits exactly, while one of 7 or more is cut to 6. A limit of 0 cuts nothing.
  if (limit > 0 && static_cast<int64_t>(base.size()) >= static_cast<int64_t>(limit) - 1)
    base.resize(static_cast<std::size_t>(limit > 2 ? limit - 2 : 0));
  return "b~" + base + ".ad" + kind;
}

Name_Id Create_Binder_File(std::string_view name, char kind) {
  const std::string file = Binder_File_Name_For(name, kind);
  Binder_Name = Namet::Lookup_Or_Enter_Name_From_String(file);
  // Registered once, however many files are created. As this happens after Pending_Files was
  // constructed, the handler runs before that vector's own destructor.
  if (!Cleanup_Registered) {
    std::atexit(Remove_Pending_Files);
    Cleanup_Registered = true;
  }
  auto created = std::make_unique<System::Replacement_File::File>(file);
  if (!created->Is_Open())
    Osint::Fail_With_Message("Cannot create: " + file);
  // The raw pointer has to be taken before the move on the next line, which leaves created null.
  Binder_File = created.get();
  Pending_Files.push_back({std::move(created), file});
  Pending_Text.clear();
  Pending_Text.reserve(Flush_Threshold + 4096);
  return Binder_Name;
}

void Close_Binder_File() {
  Flush_Pending_Text();
  if (Binder_File == nullptr || !Binder_File->Close())
    Osint::Fail_With_Message("error while closing generated file " +
                             Namet::Name_As_String(Binder_Name));
  // Only the writing pointer is dropped; the closed file stays in Pending_Files until
  // Commit_Binder_Files renames it.
  Binder_File = nullptr;
}

void Commit_Binder_Files() {
  while (!Pending_Files.empty()) {
    Pending_File& file = Pending_Files.front();
    if (!file.File->Commit())
      Osint::Fail_With_Message("Cannot create: " + file.Final);
    // Erased only after its rename succeeded, so a file that fails is still listed, along with
    // those after it. The reference file is invalid from here on.
    Pending_Files.erase(Pending_Files.begin());
  }
}

void Redirect_To_List_File(std::string_view name) {
  List_FD = OS::Create_File(std::string(name));
  if (List_FD == OS::Invalid_FD) {
    // Restore_Standard_Output takes -1 to mean that no list file is open.
    List_FD = -1;
    Osint::Fail_With_Message("cannot create list file: " + std::string(name));
  }
  Output::Use_Output_File(List_FD);
}

void Restore_Standard_Output() {
  if (List_FD == -1)
    return;
  // Output is switched away before the descriptor is closed, so it never refers to a closed one.
  Output::Use_Standard_Output();
  OS::Close(List_FD);
  List_FD = -1;
}

void Append_Line(std::string_view text) {
  Pending_Text.append(text);
  Pending_Text.push_back('\n');
  // Tested after the whole line is added, so lines are not split between writes: 65530 bytes held
  // plus a 10-character line and its line feed make 65541, and all of it is written. A shorter
  // remainder waits for Close_Binder_File.
  if (Pending_Text.size() >= Flush_Threshold)
    Flush_Pending_Text();
}

} // namespace Binder_Files

void Write_Line(std::string_view text) {
  Binder_Files::Append_Line(text);
}
