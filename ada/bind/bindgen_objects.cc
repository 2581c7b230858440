// The last lines of the binder body: the object files and linker options of the program as
// Ada comment lines between two markers, in the order the linker must see them (volelink
// reads them back); the same walk prints the -O object list and the -K option listing.
#include "ada/bind/bind_opt.h"
#include "ada/bind/binder_files.h"
#include "ada/bind/bindgen_impl.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/rtl/os_lib.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Bindgen {

using namespace ALI;

namespace {

constexpr std::string_view Entry_Prefix = "   --   ";

bool Option_Listing_Started = false;

// Each NUL-separated argument of TEXT as one entry, and on the -K listing.
void Write_Option_Entry(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t start = 0;
  while (start + 1 < n) {
    std::size_t stop = text.find('\0', start + 1);
    if (stop == std::string_view::npos)
      stop = n;
    const std::string_view argument = text.substr(start, stop - start);
    if (Opt::List_Linker_Options) {
      if (!Opt::Zero_Formatting) {
        if (!Option_Listing_Started) {
          Output::Write_End_Of_Line();
          Output::Write_String("     LINKER OPTION LIST");
          Output::Write_End_Of_Line();
          Output::Write_End_Of_Line();
          Option_Listing_Started = true;
        }
        Output::Write_String("   ");
      }
      Output::Write_String(argument);
      Output::Write_End_Of_Line();
    }
    Write_Line(std::string(Entry_Prefix) + std::string(argument));
    start = stop + 1;
  }
}

void Write_Option_Entry(Name_Id text) {
  Write_Option_Entry(Namet::Name_As_String(text));
}

void Write_Runtime_Library(std::string_view name) {
  Write_Option_Entry(Opt::Shared_Runtime ? Osint::Shared_Lib_Switch(name)
                                         : "-l" + std::string(name));
}

void Write_Objects(Order_View order) {
  const bool to_file = Opt::List_Objects && Opt::Object_List_File_Name.has_value();
  if (to_file)
    Binder_Files::Redirect_To_List_File(*Opt::Object_List_File_Name);
  for (const Unit_Id u : order) {
    const Unit_Record& ur = Unit[u];
    if (ur.Unit_Type == Is_Spec || ur.SAL_Interface)
      continue;
    const Name_Id object = ALIs[ur.Owning_ALI].Object_Full_Name;
    if (object == Types::No_Name)
      continue;
    const std::string path = Namet::Name_As_String(object);
    if (!System::OS_Lib::Is_Regular_File(path))
      continue;
    Write_Line(std::string(Entry_Prefix) + path);
    if (Opt::List_Objects) {
      Output::Write_String(path);
      Output::Write_End_Of_Line();
    }
  }
  if (to_file)
    Binder_Files::Restore_Standard_Output();
}

} // namespace

void Write_Object_And_Option_List(Order_View order) {
  Option_Listing_Started = false;
  const bool runtime_libraries = !Opt::No_Run_Time_Mode && !Opt::No_Default_Library_Dirs;
  Write_Line("--  BEGIN Object file/option list");
  Write_Objects(order);

  for (Int d = 1; d <= Osint::Nb_Dir_In_Obj_Search_Path(); ++d)
    Write_Option_Entry("-L" + Osint::Dir_In_Obj_Search_Path(d));

  if (runtime_libraries)
    Write_Line(std::string(Entry_Prefix) + (Opt::Shared_Runtime ? "-shared" : "-static"));

  // User options before the run time's own; later-elaborated units first. The sort is
  // stable, so the options of one unit keep the order of their source.
  std::vector<Int> options;
  for (Int l = 1; l <= Linker_Options.Last(); ++l)
    options.push_back(l);
  std::stable_sort(options.begin(), options.end(), [](Int a, Int b) {
    const Linker_Option_Record& x = Linker_Options[a];
    const Linker_Option_Record& y = Linker_Options[b];
    if (x.Internal_File != y.Internal_File)
      return !x.Internal_File;
    return Unit[x.Option_Unit].Elab_Position > Unit[y.Option_Unit].Elab_Position;
  });
  auto first_internal = std::find_if(options.begin(), options.end(),
                                     [](Int l) { return Linker_Options[l].Internal_File; });
  for (auto it = options.begin(); it != first_internal; ++it)
    Write_Option_Entry(Linker_Options[*it].Option_Text);
  if (runtime_libraries) {
    if (Flags.Uses_Tasking_Runtime)
      Write_Runtime_Library("voletask");
    Write_Runtime_Library("vole");
  }
  for (auto it = first_internal; it != options.end(); ++it)
    Write_Option_Entry(Linker_Options[*it].Option_Text);

  if (Opt::List_Linker_Options && !Opt::Zero_Formatting)
    Output::Write_End_Of_Line();
  Write_Line("--  END Object file/option list   ");
}

} // namespace Bindgen
