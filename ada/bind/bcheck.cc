// The consistency checks of a bind, over the tables of the library-file reader.
#include "ada/bind/bcheck.h"

#include "ada/bind/volebind.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/ali_util.h"
#include "ada/frontend/binderr.h"
#include "ada/frontend/butil.h"
#include "ada/frontend/fname.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/restrict.h"
#include "ada/frontend/uname.h"

#include <map>
#include <string>

namespace Binder_Checks {

namespace {

using ALI::ALI_Id;
using ALI::ALIs;
using ALI::Sdep;
using ALI::Unit;
using ALI::Withs;
using Types::Name_Id;
using Types::No_Name;

// Compares the rows the library-file reader left in its tables and posts a binder message where
// files, units or partition-wide settings disagree. Many checks take a reference first, such as
// the first file with a non-blank policy letter or simply file 1, and hold later rows against it.
// Row ids start at 1, so 0 means none, and the integer kept with a name leads from a unit, source
// or ALI name to its row. Messages draw their arguments from the shared Binderr insertion
// variables, which must therefore be set before the post that uses them. Only the time stamp check
// writes back to a row.
std::string_view Version_Of(ALI_Id a) {
  return {ALIs[a].Version_Text, static_cast<std::size_t>(ALIs[a].Version_Length)};
}

bool Internal(Name_Id sfile) {
  return Fname::Is_Internal_File(sfile, false);
}

// The unit row the name table records for NAME, 0 when none was read.
ALI::Unit_Id Unit_Of(std::string_view name) {
  // The lookup enters a name it does not find, so asking about an absent unit still adds that name
  // to the name table.
  return Namet::Get_Int_Info(Namet::Lookup_Or_Enter_Name_From_String(name));
}
ALI::Unit_Id Unit_Of(Name_Id name) {
  return name == No_Name ? 0 : Namet::Get_Int_Info(name);
}

void Write_File_Line(Name_Id sfile) {
  Output::Write_String("  ");
  Namet::Write_Name(sfile);
  Output::Write_End_Of_Line();
}

// The first ALI file whose policy letter (read by POLICY) is not blank, and the first later
// one with another non-blank letter (0 for each when none).
template <typename Policy> std::pair<ALI_Id, ALI_Id> Policy_Conflict(Policy policy) {
  // Letters ' ', 'F', ' ', 'P' give {2, 4}; 'F', 'F' give {1, 0}; all blank gives {0, 0}. So a
  // zero first id implies a zero second one, and the first id is useful even when there is no
  // conflict.
  ALI_Id first = 0;
  for (ALI_Id a = 1; a <= ALIs.Last(); ++a) {
    const char letter = policy(ALIs[a]);
    if (letter == ' ')
      continue;
    if (first == 0)
      first = a;
    else if (letter != policy(ALIs[first]))
      return {first, a};
  }
  return {first, 0};
}

template <typename Policy> void Check_Policy(Policy policy, std::string_view msg) {
  const auto [first, other] = Policy_Conflict(policy);
  // Zero covers both good cases, no file with a letter and all letters equal. Only the first
  // conflicting pair is reported, however many files differ.
  if (other == 0)
    return;
  // The two "{" marks in the message are filled in order from File_1 and File_2, so the earlier
  // file is named first.
  Binderr::Msg_Insert_File_1 = ALIs[first].Source_File;
  Binderr::Msg_Insert_File_2 = ALIs[other].Source_File;
  Report_Consistency_Problem(msg);
}

void Check_Partition_Elaboration_Policy() {
  // Calls Policy_Conflict directly instead of Check_Policy because the first id is needed again
  // below, when the files agree with each other but not with the restrictions.
  const auto policy = [](const ALI::ALI_Record& r) { return r.Partition_Elaboration_Policy; };
  const auto [first, other] = Policy_Conflict(policy);
  if (first == 0)
    return;
  if (other != 0) {
    Binderr::Msg_Insert_File_1 = ALIs[first].Source_File;
    Binderr::Msg_Insert_File_2 = ALIs[other].Source_File;
    Report_Consistency_Problem("{ and { compiled with different partition elaboration policies");
    return;
  }
  // Reached only when the files that state a policy agree. Sequential elaboration then also needs
  // No_Task_Hierarchy to be set somewhere in the closure, and its absence is posted as an error
  // even with -t, since these two lines bypass Report_Consistency_Problem.
  if (ALI::Partition_Elaboration_Policy_Specified == 'S' &&
      !ALI::Cumulative_Restrictions.Set[Restrict::No_Task_Hierarchy]) {
    Binderr::Msg_Insert_File_1 = ALIs[first].Source_File;
    Binderr::Post_Binder_Message("{ has sequential partition elaboration policy, but no");
    Binderr::Post_Binder_Message("pragma Restrictions (No_Task_Hierarchy) was specified");
  }
}

// After a mixed setting: an empty line, "files compiled with SETTING" and one line per file
// that has it, then the same for "without"; run-time files only with INTERNAL_TOO.
void Write_Split_Files(std::string_view setting, bool ALI::ALI_Record::*flag, bool internal_too) {
  // Each file matches exactly one of the two passes, so with INTERNAL_TOO the two lists together
  // cover the whole ALI table.
  for (bool with : {true, false}) {
    Output::Write_End_Of_Line();
    Output::Write_String(with ? "files compiled with " : "files compiled without ");
    Output::Write_Text_Line(setting);
    for (ALI_Id a = 1; a <= ALIs.Last(); ++a)
      if (ALIs[a].*flag == with && (internal_too || !Internal(ALIs[a].Source_File)))
        Write_File_Line(ALIs[a].Source_File);
  }
}

void Check_Component_Reordering() {
  if (!ALI::No_Component_Reordering_Specified)
    return;
  bool mixed = false;
  // Run-time files do not count as mixed here, and for the same reason the lists below leave them
  // out.
  for (ALI_Id a = 1; a <= ALIs.Last(); ++a)
    mixed |= !Internal(ALIs[a].Source_File) && !ALIs[a].No_Component_Reordering;
  if (!mixed)
    return;
  Report_Consistency_Problem("some but not all files compiled with No_Component_Reordering");
  Write_Split_Files("No_Component_Reordering", &ALI::ALI_Record::No_Component_Reordering, false);
}

void Check_Scalar_Storage_Order() {
  if (!ALI::Default_SSO_Specified)
    return;
  bool differs = false;
  // File 1 is the reference, so the loop starts at 2 and a closure of one file cannot differ. Only
  // files outside the run time are held against it.
  for (ALI_Id a = 2; a <= ALIs.Last(); ++a)
    differs |= !Internal(ALIs[a].Source_File) && ALIs[a].Default_SSO != ALIs[1].Default_SSO;
  if (!differs)
    return;
  Report_Consistency_Problem("files not compiled with same Default_Scalar_Storage_Order");
  struct Group {
    char Letter;
    std::string_view Title;
    bool Internal_Too;
  };
  // Run-time files appear under an explicit order but not under the blank one, where they would
  // only swell the list of files that state nothing.
  for (const Group& g :
       {Group{'H', "files compiled with High_Order_First", true},
        Group{'L', "files compiled with Low_Order_First", true},
        Group{' ', "files compiled with no Default_Scalar_Storage_Order", false}}) {
    Output::Write_End_Of_Line();
    Output::Write_Text_Line(g.Title);
    for (ALI_Id a = 1; a <= ALIs.Last(); ++a)
      if (ALIs[a].Default_SSO == g.Letter && (g.Internal_Too || !Internal(ALIs[a].Source_File)))
        Write_File_Line(ALIs[a].Source_File);
  }
}

void Check_Exception_Mechanism() {
  if (!ALI::Exception_Mechanism_Specified)
    return;
  // Each file is held against file 1 and reported on its own: if files 2 and 3 both differ from
  // file 1, two problems are posted.
  for (ALI_Id a = 2; a <= ALIs.Last(); ++a) {
    if (ALIs[a].Zero_Cost_Exceptions == ALIs[1].Zero_Cost_Exceptions)
      continue;
    Binderr::Msg_Insert_File_1 = ALIs[a].Source_File;
    Binderr::Msg_Insert_File_2 = ALIs[1].Source_File;
    Report_Consistency_Problem("{ and { compiled with different exception handling mechanisms");
  }
}

void Check_Normalize_Scalars() {
  // Both flags are up only when at least one file was compiled with the setting and at least one
  // without it, so no scan of the table is needed to find the mix.
  if (!ALI::Normalize_Scalars_Specified || !ALI::No_Normalize_Scalars_Specified)
    return;
  Report_Consistency_Problem("some but not all files compiled with Normalize_Scalars");
  Write_Split_Files("Normalize_Scalars", &ALI::ALI_Record::Normalize_Scalars, true);
}

// Works on units, not files. The first unit whose letter is not 'L' sets the reference, and the
// first later one with another letter is reported and ends the check.
void Check_Optimize_Alignment() {
  char reference = ' ';
  ALI::Unit_Id remembered = 0;
  for (ALI::Unit_Id u = 1; u <= Unit.Last(); ++u) {
    const char letter = Unit[u].Optimize_Alignment;
    // Units marked 'L' neither set the reference nor conflict with it.
    if (letter == 'L')
      continue;
    if (reference == ' ') {
      reference = letter;
      remembered = u;
    } else if (letter != reference) {
      Binderr::Msg_Insert_Unit_1 = Unit[remembered].Unit_Name;
      Binderr::Msg_Insert_Unit_2 = Unit[u].Unit_Name;
      Report_Consistency_Problem(
          "$ and $ compiled with different default Optimize_Alignment settings");
      return;
    }
  }
}

void Check_Dynamic_Elaboration() {
  // Without a single unit under dynamic checks there is nothing to compare, and the walk over all
  // with clauses is saved.
  if (!ALI::Dynamic_Elaboration_Checks_Specified)
    return;
  for (ALI::Unit_Id u = 1; u <= Unit.Last(); ++u) {
    if (!Unit[u].Dynamic_Elab)
      continue;
    for (ALI::With_Id w = Unit[u].First_With; w <= Unit[u].Last_With; ++w) {
      const ALI::Unit_Id wu = Unit_Of(Withs[w].Unit_Name);
      // A withed unit that was not read has no row to examine, and a with that carries
      // Elaborate_All is accepted whatever the unit's own model.
      if (wu == 0 || Withs[w].Elaborate_All)
        continue;
      const ALI::Unit_Record& t = Unit[wu];
      // The warning is only for a withed unit under static checks that is none of preelaborable,
      // pure, an interface to a stand-alone library or part of the run time.
      if (t.Dynamic_Elab || t.Preelaborable || t.Pure || t.SAL_Interface || Internal(t.Source_File))
        continue;
      Binderr::Msg_Insert_File_1 = Unit[u].Source_File;
      // The text carries its own "?", so this is a warning with or without -t. File_1 is set again
      // before the second line because each line has a single "{".
      Binderr::Post_Binder_Message("?{ has dynamic elaboration checks and with's");
      Binderr::Msg_Insert_File_1 = t.Source_File;
      Binderr::Post_Binder_Message("?  { which has static elaboration checks");
      // One report adds a third warning to the count.
      ++Binderr::Warnings_Detected;
    }
  }
}

// Names one file that sets restriction R, as the heading for the list of violating files. It
// prints nothing if no file qualifies.
void Print_Restriction_Header(int r) {
  const ALI::Restrictions_Info& c = ALI::Cumulative_Restrictions;
  const bool valued = r >= Restrict::First_Parameter_Restriction;
  for (ALI_Id a = 1; a <= ALIs.Last(); ++a) {
    const ALI::Restrictions_Info& own = ALIs[a].Restrictions;
    // For a restriction with a value, the file must set the very value being enforced. If the
    // cumulative value is 3, a file that sets 5 is passed over for one that sets 3, so the quoted
    // limit really stands in the file named.
    if (!own.Set[r] || (valued && own.Value[r] != c.Value[r]))
      continue;
    Binderr::Msg_Insert_File_1 = ALIs[a].Source_File;
    std::string msg = "{ has restriction " + Volebind::Mixed_Case(Restrict::Restriction_Image(
                                                 static_cast<Restrict::Restriction_Kind>(r)));
    if (valued) {
      Binderr::Msg_Insert_Nat_1 = c.Value[r];
      msg += " => #";
    }
    Report_Consistency_Problem(msg);
    Report_Consistency_Problem("but the following files violate this restriction:");
    return;
  }
}

void Check_Restrictions() {
  const ALI::Restrictions_Info& c = ALI::Cumulative_Restrictions;
  for (int r = 0; r < Restrict::Not_A_Restriction_Id; ++r) {
    // A conflict needs both sides: some file that sets the restriction and some file that violates
    // it.
    if (!c.Set[r] || !c.Violated[r])
      continue;
    const bool partition_wide = r <= 71;
    const bool valued = r >= Restrict::First_Parameter_Restriction;
    // A restriction that is neither partition-wide nor valued may be set in one file and violated
    // in another without harm to the bind.
    if (!partition_wide && !valued)
      continue;
    // A count equal to the limit still conforms: with a limit of 3, a count of 3 ends here and a
    // count of 4 goes on.
    if (valued && c.Count[r] <= c.Value[r])
      continue;
    // The header waits for the first file that will be listed. Printed earlier, it would stand
    // alone when only run-time files violate the restriction.
    bool header = false;
    for (ALI_Id a = 1; a <= ALIs.Last(); ++a) {
      const ALI::Restrictions_Info& own = ALIs[a].Restrictions;
      if (!own.Violated[r] || Internal(ALIs[a].Source_File))
        continue;
      // A file within the limit by itself is not listed, except for Max_Tasks. There, with a limit
      // of 3, a file that counts 2 is still listed once the cumulative count is over the limit.
      if (valued && r != Restrict::Max_Tasks && own.Count[r] <= c.Value[r])
        continue;
      if (!header) {
        Print_Restriction_Header(r);
        header = true;
      }
      Binderr::Msg_Insert_File_1 = ALIs[a].Source_File;
      if (!valued) {
        Report_Consistency_Problem("  {");
        continue;
      }
      Binderr::Msg_Insert_Nat_1 = own.Count[r];
      // When the file's count is not known exactly, the number is only a lower bound and the
      // message says so.
      Report_Consistency_Problem(own.Unknown[r] ? "  { (count = at least #)" : "  { (count = #)");
    }
  }
}

void Check_No_Dependence() {
  for (Types::Int n = ALI::No_Deps.First; n <= ALI::No_Deps.Last(); ++n) {
    const std::string forbidden = Namet::Name_As_String(ALI::No_Deps[n].Unit_Name);
    for (ALI_Id a = 1; a <= ALIs.Last(); ++a) {
      for (ALI::Unit_Id u = ALIs[a].First_Unit; u <= ALIs[a].Last_Unit; ++u) {
        if (Internal(Unit[u].Source_File))
          continue;
        for (ALI::With_Id w = Unit[u].First_With; w <= Unit[u].Last_With; ++w) {
          std::string withed = Namet::Name_As_String(Withs[w].Unit_Name);
          // Unit names in with rows end in "%s" or "%b", while the forbidden name has no such
          // ending. Cutting two characters turns "ada.text_io%s" into "ada.text_io"; a shorter
          // name becomes empty instead of wrapping the size below zero.
          withed.resize(withed.size() >= 2 ? withed.size() - 2 : 0);
          if (withed != forbidden)
            continue;
          Binderr::Msg_Insert_File_1 = Unit[u].Source_File;
          Binderr::Msg_Insert_Name = ALI::No_Deps[n].Unit_Name;
          Report_Consistency_Problem("file { violates restriction No_Dependence => %");
        }
      }
    }
  }
}

// Reports one direction only: a unit whose file violates the restriction and which withs a unit
// whose file sets it. Each such with gives two messages, the withing unit first.
void Check_No_Default_Initialization() {
  constexpr int R = Restrict::No_Default_Initialization;
  const ALI::Restrictions_Info& c = ALI::Cumulative_Restrictions;
  if (!c.Set[R] || !c.Violated[R])
    return;
  for (ALI::Unit_Id u = 1; u <= Unit.Last(); ++u) {
    if (!ALIs[Unit[u].Owning_ALI].Restrictions.Violated[R])
      continue;
    for (ALI::With_Id w = Unit[u].First_With; w <= Unit[u].Last_With; ++w) {
      // A with row may name no ALI file, or one that was not read. Neither has restrictions to
      // compare, and row 0 must not be indexed.
      if (Withs[w].ALI_File == No_Name)
        continue;
      const ALI_Id wa = Namet::Get_Int_Info(Withs[w].ALI_File);
      if (wa == 0 || !ALIs[wa].Restrictions.Set[R])
        continue;
      Binderr::Msg_Insert_Unit_1 = Unit[u].Unit_Name;
      Report_Consistency_Problem("unit $ compiled without restriction No_Default_Initialization");
      Binderr::Msg_Insert_Unit_1 = Withs[w].Unit_Name;
      Report_Consistency_Problem(
          "withs unit $, compiled with restriction No_Default_Initialization");
    }
  }
}

// Where a number was first given a letter: the letter, its ALI file and pragma line. Kept by
// number in a map, so a corrupt file naming a huge number costs one entry, not an array.
struct Claim {
  char Letter;
  ALI_Id File;
  Types::Int Line;
};

void Check_Interrupt_States() {
  if (ALI::Interrupt_States.Last() < ALI::Interrupt_States.First)
    return;
  std::map<Types::Int, Claim> states;
  for (ALI_Id a = 1; a <= ALIs.Last(); ++a) {
    for (Types::Int i = ALIs[a].First_Interrupt_State; i <= ALIs[a].Last_Interrupt_State; ++i) {
      const ALI::Interrupt_State_Record& row = ALI::Interrupt_States[i];
      // try_emplace stores the claim only for a new number and otherwise returns the earlier one.
      // The first file thus stays the reference: if file 1 gives interrupt 5 one state and files 2
      // and 3 another, both are reported against file 1.
      auto [it, fresh] =
          states.try_emplace(row.Interrupt_Number, Claim{row.State, a, row.Pragma_Line});
      if (fresh || it->second.Letter == row.State)
        continue;
      Binderr::Msg_Insert_File_1 = ALIs[it->second.File].Source_File;
      Binderr::Msg_Insert_Nat_1 = it->second.Line;
      Binderr::Msg_Insert_File_2 = ALIs[a].Source_File;
      Binderr::Msg_Insert_Nat_2 = row.Pragma_Line;
      Report_Consistency_Problem("inconsistent interrupt states at {:# and {:#");
    }
  }
}

// Each row is tested in three ways: against a partition-wide dispatching policy, against the
// locking policies, and against the priority ranges of earlier rows. TASK_DISPATCHING_FILE is the
// first file that states a dispatching policy, or 0; it is used only when such a policy is
// specified.
void Check_Priority_Specific_Dispatching(ALI_Id task_dispatching_file) {
  if (ALI::Priority_Specific_Dispatching.Last() < ALI::Priority_Specific_Dispatching.First)
    return;
  std::map<Types::Int, Claim> priorities;
  for (ALI_Id a = 1; a <= ALIs.Last(); ++a) {
    for (Types::Int k = ALIs[a].First_Specific_Dispatching; k <= ALIs[a].Last_Specific_Dispatching;
         ++k) {
      const ALI::Specific_Dispatching_Record& row = ALI::Priority_Specific_Dispatching[k];
      if (ALI::Task_Dispatching_Policy_Specified != ' ') {
        Binderr::Msg_Insert_File_1 = ALIs[a].Source_File;
        Binderr::Msg_Insert_Nat_1 = row.Pragma_Line;
        Binderr::Msg_Insert_File_2 = ALIs[task_dispatching_file].Source_File;
        Report_Consistency_Problem(
            "Priority_Specific_Dispatching at {:# incompatible with Task_Dispatching_Policy at {");
      }
      if (ALI::Locking_Policy_Specified != ' ' && ALI::Locking_Policy_Specified != 'C') {
        // One message is posted for each pair of row and file with an unsuitable locking letter,
        // so two rows and three such files give six.
        for (ALI_Id b = 1; b <= ALIs.Last(); ++b) {
          if (ALIs[b].Locking_Policy == ' ' || ALIs[b].Locking_Policy == 'C')
            continue;
          Binderr::Msg_Insert_File_1 = ALIs[a].Source_File;
          Binderr::Msg_Insert_Nat_1 = row.Pragma_Line;
          Binderr::Msg_Insert_File_2 = ALIs[b].Source_File;
          Report_Consistency_Problem(
              "Priority_Specific_Dispatching at {:# incompatible with Locking_Policy at {");
        }
      }
      // Ranges are recorded one priority at a time, so an overlap shows up as a priority already
      // claimed. Overlapping ranges with the same policy letter are accepted.
      for (Types::Int p = row.First_Priority; p <= row.Last_Priority; ++p) {
        auto [it, fresh] =
            priorities.try_emplace(p, Claim{row.Dispatching_Policy, a, row.Pragma_Line});
        if (fresh || it->second.Letter == row.Dispatching_Policy)
          continue;
        Binderr::Msg_Insert_File_1 = ALIs[it->second.File].Source_File;
        Binderr::Msg_Insert_Nat_1 = it->second.Line;
        Binderr::Msg_Insert_File_2 = ALIs[a].Source_File;
        Binderr::Msg_Insert_Nat_2 = row.Pragma_Line;
        Report_Consistency_Problem("overlapping priority ranges at {:# and {:#");
        // One message per row is enough. With 1 to 10 claimed under one policy, a row for 8 to 12
        // under another is reported at 8, and 9 to 12 are not visited, so 11 and 12 stay unclaimed
        // by it.
        break;
      }
    }
  }
}

} // namespace

void Report_Consistency_Problem(std::string_view msg) {
  // A leading "?" turns a binder message into a warning, so callers pass the text without it.
  if (Opt::Tolerate_Inconsistency)
    Binderr::Post_Binder_Message("?" + std::string(msg));
  else
    Binderr::Post_Binder_Message(msg);
}

int Decimal_Value(std::string_view s) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the loop cannot overflow. An
  // empty text is refused, not read as 0.
  if (s.empty() || s.size() > 9)
    return -1;
  int value = 0;
  for (char c : s) {
    if (c < '0' || c > '9')
      return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<std::pair<int, int>> Version_Number_Of(std::string_view text) {
  // The prefix is ten characters long, so a text of ten or fewer has no number after it.
  if (text.size() <= 10 || !text.starts_with("VOLE Lib v"))
    return std::nullopt;
  const std::string_view t = text.substr(10);
  int major, minor = 0;
  // Only the first dot splits. "16.1" gives 16 and 1; in "16.1.2" the second part is "1.2", whose
  // dot makes Decimal_Value refuse it, and "16." fails on its empty second part.
  if (const auto dot = t.find('.'); dot != std::string_view::npos) {
    major = Decimal_Value(t.substr(0, dot));
    minor = Decimal_Value(t.substr(dot + 1));
  } else {
    major = Decimal_Value(t);
  }
  if (major < 0 || minor < 0)
    return std::nullopt;
  return std::pair{major, minor};
}

void Check_Subunit_Names() {
  for (ALI::Sdep_Id d = Sdep.First; d <= Sdep.Last(); ++d) {
    if (Sdep[d].Subunit_Name == No_Name)
      continue;
    const std::string subunit = Namet::Name_As_String(Sdep[d].Subunit_Name);
    // The spec is tried first and the body second, which finds a unit that has only a body.
    ALI::Unit_Id u = Unit_Of(subunit + "%s");
    if (u == 0)
      u = Unit_Of(subunit + "%b");
    if (u == 0)
      continue;
    // Written straight to standard error, not posted as a binder message, because the run ends at
    // the first clash and -t has no say in it.
    Output::Use_Standard_Error();
    Output::Write_String("error: subunit \"");
    Output::Write_String(subunit);
    Output::Write_String("\" in file \"");
    Namet::Write_Name(Sdep[d].Source_File);
    Output::Write_Text_Line("\"");
    Output::Write_String("       has same name as unit \"");
    Butil::Write_Unit_Name(Unit[u].Unit_Name);
    Output::Write_String("\" found in file \"");
    Namet::Write_Name(Unit[u].Source_File);
    Output::Write_Text_Line("\"");
    Output::Write_Text_Line("       this is not allowed within a single partition (RM 10.2(19))");
    Osint::Exit_With_Code(Osint::E_Fatal);
  }
}

void Check_Library_Versions() {
  // File 1 is the reference and is read before the loop, so the closure must hold at least one ALI
  // file.
  const std::string_view v1 = Version_Of(1);
  for (ALI_Id a = 1; a <= ALIs.Last(); ++a) {
    const std::string_view v = Version_Of(a);
    if (v == v1)
      continue;
    Binderr::Msg_Insert_File_1 = ALIs[a].Source_File;
    Binderr::Msg_Insert_File_2 = ALIs[1].Source_File;
    const auto n = Version_Number_Of(v);
    const auto n1 = Version_Number_Of(v1);
    // The numbers cannot explain the difference if one text does not parse, or if both give the
    // same pair, as "v16" and "v16.0" do. The message then quotes no version.
    if (!n || !n1 || *n == *n1) {
      Report_Consistency_Problem("{ and { compiled with different VOLE versions");
    } else if (n->second == n1->second) {
      Binderr::Msg_Insert_Nat_1 = n->first;
      Binderr::Msg_Insert_Nat_2 = n1->first;
      Report_Consistency_Problem("{ and { compiled with different VOLE versions, v# and v#");
    } else {
      // Here the minor numbers differ, so the text after the ten-character prefix is quoted in
      // full, for example v16.1 and v16.2.
      auto tail = [](std::string_view s) { return s.size() > 10 ? s.substr(10) : s.substr(0, 0); };
      Report_Consistency_Problem("{ and { compiled with different VOLE versions, v" +
                                 std::string(tail(v)) + " and v" + std::string(tail(v1)));
    }
  }
}

void Check_Time_Stamps() {
  using ALI::Util::Source;
  if (Opt::Check_Source_Files) {
    for (ALI::Util::Source_Id s = Source.First; s <= Source.Last(); ++s) {
      ALI::Util::Source_Record& row = Source[s];
      // A checksum is worth computing only if the stamps differ, the source was found and the
      // recorded checksums still agree. Any other row is already decided.
      if (row.All_Timestamps_Match || !row.Source_Found || !row.All_Checksums_Match)
        continue;
      if (!ALI::Util::Checksums_Agree(ALI::Util::Compute_Source_Checksum(row.Source_File),
                                      row.Checksum))
        row.All_Checksums_Match = false;
    }
  }

  for (ALI_Id a = 1; a <= ALIs.Last(); ++a) {
    // Each dependency of each file is tested by itself, so a modified source can be reported once
    // for every file that depends on it.
    for (ALI::Sdep_Id d = ALIs[a].First_Sdep; d <= ALIs[a].Last_Sdep; ++d) {
      const ALI::Sdep_Record& dep = Sdep[d];
      if (dep.Dummy_Time_Stamp)
        continue;
      if (dep.Unit_Name != No_Name && Unit_Of(dep.Unit_Name) == 0 &&
          Uname::Is_Spec_Unit_Name(dep.Unit_Name)) {
        // A spec and its body recorded together, of which only the body is in the closure.
        if (d < ALIs[a].Last_Sdep && Sdep[d + 1].Source_File == dep.Source_File &&
            Uname::Spec_To_Body_Name(dep.Unit_Name) == Sdep[d + 1].Unit_Name)
          continue;
        if (Unit_Of(Uname::Spec_To_Body_Name(dep.Unit_Name)) != 0) {
          Binderr::Msg_Insert_Unit_1 = dep.Unit_Name;
          Binderr::Msg_Insert_File_1 = ALIs[a].Source_File;
          Binderr::Post_Binder_Message("{ depends on $ which no longer exists");
        }
      }

      if (dep.Source_File == No_Name)
        continue;
      const ALI::Util::Source_Id s = Namet::Get_Int_Info(dep.Source_File);
      if (s == 0)
        continue;
      const ALI::Util::Source_Record& src = Source[s];
      // Either proof is enough, an equal stamp or agreeing checksums. Only a source that fails
      // both makes the library file obsolete.
      if (Types::Time_Stamps_Equal(dep.Time_Stamp, src.Stamp) || src.All_Checksums_Match)
        continue;

      const bool tolerate = Opt::Tolerate_Inconsistency;
      Binderr::Msg_Insert_File_1 = ALIs[a].Source_File;
      Binderr::Msg_Insert_File_2 = dep.Source_File;
      // Located before the choice below, because the path decides between the read-only wording
      // and the usual one and is quoted again in the verbose lines.
      const Name_Id ali_path = Osint::Locate_Library_File(ALIs[a].ALI_File_Name);
      // The file's own source has changed, so naming it once is enough; the other branches blame a
      // dependency.
      if (ALIs[a].Source_File == dep.Source_File) {
        Binderr::Post_Binder_Message(tolerate ? "?{ has been modified and should be recompiled"
                                              : "{ has been modified and must be recompiled");
      } else if (ali_path != No_Name && Osint::Library_File_Is_Read_Only(ali_path)) {
        Binderr::Post_Binder_Message(tolerate ? "?{ should be recompiled" : "{ must be compiled");
        Binderr::Msg_Insert_File_1 = ali_path;
        Binderr::Post_Binder_Message(tolerate ? "?({ is obsolete and read-only)"
                                              : "({ is obsolete and read-only)");
      } else {
        Binderr::Post_Binder_Message(tolerate ? "?{ should be recompiled ({ has been modified)"
                                              : "{ must be recompiled ({ has been modified)");
      }

      // The details follow only when the mismatch is an error. File_1 is set anew for each of the
      // three lines, since each has its own "{".
      if (!tolerate && Opt::Verbose) {
        const std::string stamp(src.Stamp.data(), src.Stamp.size());
        const std::string recorded(dep.Time_Stamp.data(), dep.Time_Stamp.size());
        Binderr::Msg_Insert_File_1 = src.Source_Found ? Osint::Locate_Source_File(src.Stamp_File)
                                                      : Osint::Locate_Library_File(src.Stamp_File);
        Binderr::Post_Binder_Message("time stamp from { " + stamp);
        Binderr::Msg_Insert_File_1 = dep.Source_File;
        Binderr::Post_Binder_Message(" conflicts with { timestamp " + recorded);
        Binderr::Msg_Insert_File_1 = ali_path;
        Binderr::Post_Binder_Message(" from {");
      }
    }
  }
}

// Only Task_Dispatching_Policy has an order to respect at the end: the file found for it is passed
// on to the priority check. The other checks read the tables independently, so their order decides
// just the order of messages.
void Check_Configuration() {
  if (ALI::Queuing_Policy_Specified != ' ')
    Check_Policy([](const ALI::ALI_Record& r) { return r.Queuing_Policy; },
                 "{ and { compiled with different queuing policies");
  Check_Policy([](const ALI::ALI_Record& r) { return r.Locking_Policy; },
               "{ and { compiled with different locking policies");
  Check_Component_Reordering();
  Check_Partition_Elaboration_Policy();
  Check_Scalar_Storage_Order();
  Check_Exception_Mechanism();
  Check_Normalize_Scalars();
  Check_Optimize_Alignment();
  Check_Dynamic_Elaboration();
  Check_Restrictions();
  Check_No_Dependence();
  Check_No_Default_Initialization();
  Check_Interrupt_States();
  const auto task_policy = [](const ALI::ALI_Record& r) { return r.Task_Dispatching_Policy; };
  Check_Policy(task_policy, "{ and { compiled with different task dispatching policies");
  // This id is also right when the files agree, since Policy_Conflict returns the first file with
  // a letter whether or not another one differs.
  Check_Priority_Specific_Dispatching(Policy_Conflict(task_policy).first);
}

} // namespace Binder_Checks
