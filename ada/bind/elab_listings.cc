/*
 * Prints the legacy engine's listings line by line to the current output. None of the three entry
 * points tests its own listing switch, so the caller decides which to run. Two of them walk an
 * order that is passed in; the third walks the link table Binde::Succ, which must still hold the
 * links of the pass to be explained. Titles, indentation and empty lines depend on
 * Zero_Formatting, except that the order listing's frame depends on its title.
 */
#include "ada/bind/elab_listings.h"

#include "ada/bind/binde.h"
#include "ada/frontend/binderr.h"
#include "ada/frontend/butil.h"
#include "ada/frontend/fname.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/frontend/table.h"

namespace Elab_Listings {

namespace {

using Types::Name_Id;

// The names already listed by one closure listing (a linear search, like its output).
using Closure_Sources_Table = Table::Table<Name_Id, 1, 10, 100>;

bool Listed(const Closure_Sources_Table& listed, Name_Id file) {
  for (Types::Int i = 1; i <= listed.Last(); ++i)
    if (listed[i] == file)
      return true;
  return false;
}

void Write_Source_Line(Name_Id file) {
  if (!Opt::Zero_Formatting)
    Output::Write_String("   ");
  Output::Write_String(Namet::Name_As_String(file));
  Output::Write_End_Of_Line();
}

} // namespace

// An empty title drops both the opening and the closing empty line; the indentation follows -Z
// alone.
void Write_Legacy_Order(const Elaboration_Order& order, std::string_view title) {
  if (!title.empty()) {
    Output::Write_End_Of_Line();
    Output::Write_Text_Line(title);
  }
  for (ALI::Unit_Id u : order) {
    if (ALI::Unit[u].SAL_Interface)
      continue;
    if (!Opt::Zero_Formatting)
      Output::Write_String("   ");
    Butil::Write_Unit_Name(ALI::Unit[u].Unit_Name);
    Output::Write_End_Of_Line();
  }
  if (!title.empty())
    Output::Write_End_Of_Line();
}

void Write_Legacy_Dependencies() {
  if (!Opt::Zero_Formatting) {
    Output::Write_End_Of_Line();
    Output::Write_Text_Line("                 ELABORATION ORDER DEPENDENCIES");
    Output::Write_End_Of_Line();
  }
  // The flag is global, so it is cleared again right after the loop; otherwise later messages
  // would lose their prefix too.
  Binderr::Info_Prefix_Suppressed = true;
  for (Types::Int s = Binde::Succ.First; s <= Binde::Succ.Last(); ++s)
    Binde::Explain_Link(s);
  Binderr::Info_Prefix_Suppressed = false;
  if (!Opt::Zero_Formatting)
    Output::Write_End_Of_Line();
}

// Both loops share one table of names, so a subunit's file already printed for a unit is not
// printed again.
void Write_Legacy_Closure(const Elaboration_Order& order) {
  Closure_Sources_Table listed{"Closure_Sources", "table", "volebind:102"};
  listed.Init();
  if (!Opt::Zero_Formatting) {
    Output::Write_End_Of_Line();
    Output::Write_Text_Line("REFERENCED SOURCES");
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const Name_Id file = ALI::Unit[*it].Source_File;
    if (Listed(listed, file))
      continue;
    // A run-time file is recorded even when it is not listed.
    listed.Append(file);
    if (!Opt::List_Closure_All && Fname::Is_Internal_File(file, true))
      continue;
    Write_Source_Line(file);
  }
  // Only rows with a subunit name count here. The run-time test ignores List_Closure_All, which is
  // why run-time subunits stay out even under -Ra.
  for (Types::Int d = ALI::Sdep.First; d <= ALI::Sdep.Last(); ++d) {
    const ALI::Sdep_Record& dep = ALI::Sdep[d];
    if (dep.Subunit_Name == Types::No_Name || Listed(listed, dep.Source_File) ||
        Fname::Is_Internal_File(dep.Source_File, true))
      continue;
    listed.Append(dep.Source_File);
    Write_Source_Line(dep.Source_File);
  }
  if (!Opt::Zero_Formatting)
    Output::Write_End_Of_Line();
  listed.Free();
}

} // namespace Elab_Listings
