// The binder file: the preparation, the line routines, the spec, and the body's frame with
// its counters, constant strings, bind environment, finalization and main program.
#include "ada/bind/bindgen.h"

#include "ada/bind/bind_env.h"
#include "ada/bind/bind_opt.h"
#include "ada/bind/binder_files.h"
#include "ada/bind/bindgen_cuda.h"
#include "ada/bind/bindgen_impl.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/targparm.h"
#include "ada/frontend/version_info.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unordered_set>

namespace Bindgen {

using namespace ALI;

// --- Line routines

void Append_Text(std::string_view text) {
  // The Append routines collect one output line in the shared Line_Buffer, and nothing reaches the
  // file until Flush_Line. A caller that builds a line in pieces must therefore flush it before it
  // starts another.
  Line_Buffer.append(text);
}

void Append_Char(char c) {
  Line_Buffer.push_back(c);
}

void Append_Int(long n) {
  Line_Buffer.append(std::to_string(n));
}

void Append_Boolean(bool b) {
  Line_Buffer.append(b ? "True" : "False");
}

void Flush_Line() {
  // The buffer is written first and emptied afterwards, so the next Append call starts a fresh
  // line. Flushing an empty buffer passes on an empty line.
  Write_Line(Line_Buffer);
  Line_Buffer.clear();
}

void Replace_Last_Two(std::string_view text) {
  const std::size_t n = Line_Buffer.size();
  // Overwrites in place and leaves the length of the line as it was. If the buffer or the text has
  // fewer than two characters nothing changes, and characters of the text after the second are
  // ignored.
  if (n >= 2 && text.size() >= 2) {
    Line_Buffer[n - 2] = text[0];
    Line_Buffer[n - 1] = text[1];
  }
}

void Append_Unit_Number(Unit_Id u) {
  const Int units = Unit.Last();
  // Pads with zeros so that numbers line up for up to 999 units. With 150 units, unit 7 passes
  // both tests and becomes 007, and unit 42 passes only the second and becomes 042. With 9 units
  // or fewer there is no padding.
  if (units >= 10 && u < 10)
    Append_Char('0');
  if (units >= 100 && u < 100)
    Append_Char('0');
  Append_Int(u);
}

void Append_Counter(Unit_Id u) {
  // The declarations in Write_Body and the uses in Write_Library_Finalization both get the name
  // from here, so they agree on the padding. With 150 units, unit 7 gives E007.
  Append_Char('E');
  Append_Unit_Number(u);
}

void Append_Unit_Name(Name_Id name) {
  const std::string text = Namet::Name_As_String(name);
  // Unit names end in a two-character suffix, %s or %b, which is dropped here, and a dot becomes
  // two underscores to form a link name. So ada.text_io%s gives ada__text_io. A name shorter than
  // two characters appends nothing.
  const std::size_t end = text.size() >= 2 ? text.size() - 2 : 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '.')
      Append_Text("__");
    else
      Append_Char(text[i]);
  }
}

void Append_Main_Program_Name() {
  // Unit 1 is taken as the main unit, so a main unit named a.b%b gives _ada_a__b. The unit table
  // must not be empty when this runs.
  Append_Text("_ada_");
  Append_Unit_Name(Unit[1].Unit_Name);
}

std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Ada writes a quote inside a string literal as two quotes, so a"b becomes a""b. The surrounding
  // quotes are left to the caller. Text put into a literal without this could end the literal
  // early.
  for (char c : text) {
    out.push_back(c);
    if (c == '"')
      out.push_back('"');
  }
  return out;
}

// --- Shared conditions

bool Main_Bound() {
  return Opt::Generate_Ada_Main;
}

bool Restriction_Set(Restrict::Restriction_Kind r) {
  return Cumulative_Restrictions.Set[r];
}

bool Withed_SAL_Interface() {
  for (With_Id w = 1; w <= Withs.Last(); ++w)
    if (Withs[w].SAL_Interface)
      return true;
  return false;
}

bool Stack_Limit_Checked() {
  return Targparm::Stack_Check_Limits && (Targparm::Stack_Check_Default || Stack_Check_Switch_Seen);
}

Unit_Id Spec_Of(Unit_Id u) {
  // A body with a separate spec has that spec as the next entry of the unit table, so body 7 gives
  // 8. Other unit types, a body without a spec among them, give their own number.
  return Unit[u].Unit_Type == Is_Body ? u + 1 : u;
}

std::string Secondary_Stack_Size_Text() {
  // The result is an Ada expression, not a number for use here. A size of -1 means that none was
  // given, and the run-time constant is then named in its place, which needs the with of
  // System.Parameters that Write_Spec adds when the secondary stack is used.
  return Opt::Secondary_Stack_Size != -1 ? std::to_string(Opt::Secondary_Stack_Size)
                                         : "System.Parameters.Runtime_Default_Sec_Stack_Size";
}

namespace {

std::string Name_Without_Suffix(Name_Id name) {
  std::string text = Namet::Name_As_String(name);
  // Unlike Append_Unit_Name this keeps the dots, so ada.text_io%s gives ada.text_io. A name
  // shorter than two characters gives an empty string.
  text.resize(text.size() >= 2 ? text.size() - 2 : 0);
  return text;
}

void Line(std::string_view text) {
  // Goes straight to the file and passes Line_Buffer by. Text still waiting in the buffer would
  // come out after this line, so Flush_Line has to come first.
  Write_Line(text);
}

// --- Checks made before anything is written

// The simple name: what follows the last '/'.
std::string_view Simple_Name(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// An -o name must not lead the binder to overwrite a source of the program it binds.
void Refuse_Source_Overwrite(std::string_view binder_file_name) {
  if (binder_file_name.empty())
    return;
  // One name yields two files, the spec and the body, and either of them could coincide with a
  // source.
  for (const char kind : {'s', 'b'}) {
    const std::string target = Binder_Files::Binder_File_Name_For(binder_file_name, kind);
    struct stat target_stat;
    // A target that can't be examined, for instance because it doesn't exist yet, is passed over,
    // as there is no file to compare.
    if (stat(target.c_str(), &target_stat) != 0)
      continue;
    const std::string_view target_simple = Simple_Name(target);
    for (Sdep_Id d = 1; d <= Sdep.Last(); ++d) {
      const std::string source = Namet::Name_As_String(Sdep[d].Source_File);
      // Comparing simple names first limits the search of the source path to candidates with the
      // same file name as the target.
      if (Simple_Name(source) != target_simple)
        continue;
      const Name_Id located = Osint::Locate_Source_File(Sdep[d].Source_File);
      struct stat source_stat;
      if (located == Types::No_Name ||
          stat(Namet::Name_As_String(located).c_str(), &source_stat) != 0)
        continue;
      // Device and inode together identify a file, so the match holds even when the two paths are
      // spelled differently, such as a relative and an absolute path or a path through a symbolic
      // link.
      if (source_stat.st_dev == target_stat.st_dev && source_stat.st_ino == target_stat.st_ino)
        Osint::Fail_With_Message("output file \"" + target + "\" is a source file of the program");
    }
  }
}

// A linker option is written on a comment line: a line end inside it would end the comment
// and make the rest of the option Ada text of the binder file.
void Refuse_Line_Ends_In_Linker_Options() {
  for (Int l = 1; l <= Linker_Options.Last(); ++l) {
    const std::string text = Namet::Name_As_String(Linker_Options[l].Option_Text);
    // Vertical tab and form feed are tested along with newline and carriage return because Ada
    // counts them as line ends too.
    if (text.find_first_of("\n\r\v\f") == std::string::npos)
      continue;
    Osint::Fail_With_Message("linker option of unit " +
                             Namet::Name_As_String(Unit[Linker_Options[l].Option_Unit].Unit_Name) +
                             " holds a line end");
  }
}

// --- Preparation

void Gather_Pragma_Settings() {
  IS_Pragma_Settings.Init();
  PSD_Pragma_Settings.Init();
  // Fills the entries for interrupt numbers that no unit mentions but that lie below one that is
  // mentioned.
  const char filler = Interrupts_Default_To_System_Specified ? 's' : 'n';
  for (ALI_Id a = 1; a <= ALIs.Last(); ++a) {
    for (Int i = ALIs[a].First_Interrupt_State; i <= ALIs[a].Last_Interrupt_State; ++i) {
      const Interrupt_State_Record& r = Interrupt_States[i];
      // The table is indexed by interrupt number and must reach this number before Set_Item. If
      // the first record is for interrupt 3 with state u and the filler is n, the table grows to
      // nnnn and then becomes nnnu. A later record for the same number replaces the earlier state.
      while (IS_Pragma_Settings.Last() < r.Interrupt_Number)
        IS_Pragma_Settings.Append(filler);
      IS_Pragma_Settings.Set_Item(r.Interrupt_Number, r.State);
    }
  }
  for (ALI_Id a = 1; a <= ALIs.Last(); ++a) {
    for (Int i = ALIs[a].First_Specific_Dispatching; i <= ALIs[a].Last_Specific_Dispatching; ++i) {
      const Specific_Dispatching_Record& r = Priority_Specific_Dispatching[i];
      // Priorities below the range that nobody has set get F. On an empty table, a record for
      // priorities 2 to 4 with policy R first gives FFFFF and then FFRRR. Where ranges overlap,
      // the record read last wins.
      while (PSD_Pragma_Settings.Last() < r.Last_Priority)
        PSD_Pragma_Settings.Append('F');
      for (Int p = r.First_Priority; p <= r.Last_Priority; ++p)
        PSD_Pragma_Settings.Set_Item(p, r.Dispatching_Policy);
    }
  }
}

Int Count_Default_Stacks() {
  // A count other than -1 replaces the single default stack rather than adding to it, and the
  // needs of the units are added in both cases. With a count of 3 and two units that need 1 and 2,
  // the result is 6. Write_Body uses the result as the upper bound of the stack array.
  Int count = Opt::Extra_Secondary_Stacks != -1 ? Opt::Extra_Secondary_Stacks
              : Opt::Sec_Stack_Used             ? 1
                                                : 0;
  for (Unit_Id u = 1; u <= Unit.Last(); ++u)
    count += Unit[u].Secondary_Stack_Count;
  return count;
}

std::string Choose_Package_Name() {
  if (Opt::Sifter_Mode) {
    // The result must be a simple Ada identifier, so dots become underscores: a main unit a.b%b
    // gives ada_main_for_a_b.
    std::string name = "ada_main_for_" + Name_Without_Suffix(Unit[1].Unit_Name);
    for (char& c : name)
      if (c == '.')
        c = '_';
    return name;
  }
  // The package must not share its name with a bound unit. Spec and body of a unit give the same
  // name once the suffix is gone, so the set holds it once.
  std::unordered_set<std::string> taken;
  taken.reserve(static_cast<std::size_t>(Unit.Last()) * 2);
  for (Unit_Id u = 1; u <= Unit.Last(); ++u)
    taken.insert(Name_Without_Suffix(Unit[u].Unit_Name));
  const std::string& base = Opt::Main_Routine_Name;
  if (!taken.contains(base))
    return base;
  for (int n = 1; n <= 99; ++n) {
    // Numbers are written with two digits, so the candidates run from _01 through _09 to _10 and
    // on to _99, and the first free one is taken.
    std::string candidate = base + (n < 10 ? "_0" : "_") + std::to_string(n);
    if (!taken.contains(candidate))
      return candidate;
  }
  return "Qwertyuiop";
}

std::string Choose_Main_Function_Name() {
  // The flag and the stored name are both tested, because the name is dereferenced on the next
  // line.
  if (Opt::Alternate_Main_Given && Opt::Alternate_Main_Name)
    return *Opt::Alternate_Main_Name;
  if (!Targparm::Use_Ada_Main_Program_Name)
    return "main";
  // Takes the last part of the main unit's name, since the result is declared as a subprogram and
  // can't hold a dot. A main unit a.b%b gives b.
  const std::string name = Name_Without_Suffix(Unit[1].Unit_Name);
  const auto dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

bool Needs_Library_Finalization(Order_View order) {
  if (Targparm::Configurable_Run_Time)
    return false;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const Unit_Record& u = Unit[*it];
    // A single package with a finalizer is enough. Generic units and units without elaboration
    // code don't count, and with a configurable run time the answer is false whatever the units
    // hold.
    if (u.Unit_Kind == 'p' && u.Has_Finalizer && !u.Is_Generic && !u.No_Elab_Code)
      return true;
  }
  return false;
}

// The flags tied to unit names, over the order once.
void Scan_Closure(Order_View order) {
  struct Named_Flag {
    std::string_view Name;
    bool Derived_Flags::*Flag;
  };
  // Names are compared whole, suffix included, so only the spec of a unit sets its flag. Flags are
  // set here and never cleared, which relies on the reset at the start of Write_Binder_File.
  static constexpr Named_Flag Named[] = {
      {"system.os_interface%s", &Derived_Flags::Uses_Tasking_Runtime},
      {"system.tasking.restricted.stages%s", &Derived_Flags::Uses_Restricted_Stages},
      {"system.interrupts%s", &Derived_Flags::Uses_Interrupts},
      {"system.multiprocessors.dispatching_domains%s", &Derived_Flags::Uses_Dispatching_Domains},
      {"system.restrictions%s", &Derived_Flags::Uses_Restrictions_Unit},
      {"system.bb.cpu_primitives.multiprocessors%s", &Derived_Flags::Uses_Multiprocessor_Startup},
      {"system.version_control%s", &Derived_Flags::Uses_Version_Control},
  };
  for (const Unit_Id u : order) {
    const std::string name = Namet::Name_As_String(Unit[u].Unit_Name);
    for (const Named_Flag& n : Named)
      if (name == n.Name)
        Flags.*n.Flag = true;
    // With a configurable run time the command line counts as used only if Ada.Command_Line is in
    // the order. With the full run time any unit in the order sets the flag, and in No_Run_Time
    // mode it stays false.
    if (Targparm::Configurable_Run_Time) {
      if (name == "ada.command_line%s")
        Flags.Uses_Command_Line = true;
    } else if (!Opt::No_Run_Time_Mode) {
      Flags.Uses_Command_Line = true;
    }
  }
}

// --- The spec

void Write_Export(const std::string& name) {
  // In a device binding the link name gets a prefix, so adainit is exported as __device_adainit,
  // while the Ada name stays as it was.
  if (Opt::Cuda_Device_Binding) {
    Line("   pragma Export (C, " + name + ", Link_Name => \"__device_" + name + "\");");
    Line("   pragma CUDA_Global (" + name + ");");
  } else {
    Line("   pragma Export (C, " + name + ", \"" + name + "\");");
  }
}

void Write_Main_Declarations() {
  const bool args = Targparm::Command_Line_Args && Flags.Uses_Command_Line;
  if (args) {
    Line("");
    Line("   vole_argc : Integer;");
    Line("   vole_argv : System.Address;");
    Line("   vole_envp : System.Address;");
    Line("");
    Line("   pragma Import (C, vole_argc);");
    Line("   pragma Import (C, vole_argv);");
    Line("   pragma Import (C, vole_envp);");
  }
  Line("");
  // Depends on exit status support but not on Command_Line_Args, so this variable may be declared
  // without the three above. Write_Main_Program returns it under the same two conditions, unless
  // the main program is a function with a result of its own.
  if (Targparm::Exit_Status_Supported && Flags.Uses_Command_Line) {
    Line("   vole_exit_status : Integer;");
    Line("   pragma Import (C, vole_exit_status);");
  }
  // A minimal binder file ends its declarations here. Ada_Main_Program_Name is then not declared,
  // which is why Write_Main_Program tests the same option before it writes Ensure_Reference.
  if (Opt::Minimal_Binder)
    return;
  Line("");
  Line("   VOLE_Version : constant String :=");
  Line(std::string(20, ' ') + "\"VOLE Version: " + Quoted(Version_Info::Version_String()) +
       "\" & ASCII.NUL;");
  Line("   pragma Export (C, VOLE_Version, \"__vole_version\");");
  Line("");
  Line("   VOLE_Version_Address : constant System.Address := VOLE_Version'Address;");
  Line("   pragma Export (C, VOLE_Version_Address, \"__vole_version_address\");");
  Line("");
  Append_Text("   Ada_Main_Program_Name : constant String := \"");
  Append_Main_Program_Name();
  Append_Text("\" & ASCII.NUL;");
  Flush_Line();
  Line("   pragma Export (C, Ada_Main_Program_Name, \"__vole_ada_main_program_name\");");
}

void Write_Main_Function_Declaration() {
  const std::string& main = Main_Function_Name;
  const bool args = Targparm::Command_Line_Args;
  const bool status = Targparm::Exit_Status_Supported;
  // Whether arguments are passed and whether a status is returned are independent, which gives
  // four profiles. The body in Write_Main_Program must be written with the same profile, or the
  // package won't compile.
  if (args && status) {
    Line("   function " + main);
    Line("     (argc : Integer;");
    Line("      argv : System.Address;");
    Line("      envp : System.Address)");
    Line("      return Integer;");
  } else if (args) {
    Line("   procedure " + main);
    Line("     (argc : Integer;");
    Line("      argv : System.Address;");
    Line("      envp : System.Address);");
  } else if (status) {
    Line("   function " + main + " return Integer;");
  } else {
    Line("   procedure " + main + ";");
  }
  Line("   pragma Export (C, " + main + ", \"" + Quoted(main) + "\");");
}

void Write_Unit_Versions() {
  // The versions are left out only when all three conditions hold; a binding without a main
  // program gets them even with a configurable run time.
  if (Targparm::Configurable_Run_Time && !Flags.Uses_Version_Control && Main_Bound())
    return;
  Line("");
  Line("   type Version_32 is mod 2 ** 32;");
  int counter = 0;
  for (Unit_Id u = 1; u <= Unit.Last(); ++u) {
    const Unit_Record& r = Unit[u];
    if (r.SAL_Interface || (Opt::Library_Build && !r.Directly_Scanned))
      continue;
    char name[8];
    // The counter rises only for units that are written, so the names run u00001, u00002 without
    // gaps and do not match the unit numbers.
    std::snprintf(name, sizeof name, "u%05d", ++counter);
    Append_Text("   ");
    Append_Text(name);
    Append_Text(" : constant Version_32 := 16#");
    // Version is read as exactly eight characters, the hexadecimal digits of a 32-bit value, with
    // no terminator expected.
    Append_Text(std::string_view(r.Version, 8));
    Append_Text("#;");
    Flush_Line();
    const std::string unit = Namet::Name_As_String(r.Unit_Name);
    Append_Text("   pragma Export (C, ");
    Append_Text(name);
    Append_Text(", \"");
    for (const char c : unit.substr(0, unit.find('%'))) {
      if (c == '.')
        Append_Text("__");
      else
        Append_Char(c);
    }
    // The letter keeps the link names of spec and body apart: a.b%s gives a__bS and a.b%b gives
    // a__bB.
    Append_Char(unit.ends_with('s') ? 'S' : 'B');
    Append_Text("\");");
    Flush_Line();
  }
}

void Write_Spec(Order_View order) {
  Line("pragma Warnings (Off);");
  Line("pragma Ada_95;");
  if (Restriction_Set(Restrict::No_Exception_Handlers))
    Line("pragma Restrictions (No_Exception_Handlers);");
  if (Restriction_Set(Restrict::No_Exception_Propagation))
    Line("pragma Restrictions (No_Exception_Propagation);");
  if (Opt::No_Run_Time_Mode)
    Line("pragma No_Run_Time;");
  Line("with System;");
  if (Initialize_Scalars_Used)
    Line("with System.Scalar_Values;");
  if (Opt::Sec_Stack_Used) {
    Line("with System.Parameters;");
    Line("with System.Secondary_Stack;");
  }
  if (Opt::Cuda_Host_Binding) {
    Line("with Interfaces.C;");
    Line("with Interfaces.C.Strings;");
    Line("with CUDA.Internal;");
  }
  // Must run before Write_Main_Declarations and Write_Unit_Versions, which read the flags it sets.
  // Write_Body and Write_Main_Program depend on them as well, so the spec has to be written before
  // the body.
  Scan_Closure(order);
  if (!Targparm::Suppress_Standard_Library && Opt::Sifter_Mode)
    Line("with System.Standard_Library;");
  Line("package " + Binder_Package_Name + " is");
  if (Main_Bound())
    Write_Main_Declarations();

  const std::string& init = Opt::Init_Routine_Name;
  const std::string& final = Opt::Final_Routine_Name;
  Line("");
  Line("   procedure " + init + ";");
  Write_Export(init);
  if (Opt::Auto_Elab_Init)
    Line("   pragma Linker_Constructor (" + init + ");");
  // Write_Body writes the final routine under the same restriction. The two tests must agree, or
  // the spec declares a procedure that has no body.
  if (!Restriction_Set(Restrict::No_Finalization)) {
    Line("");
    Line("   procedure " + final + ";");
    Write_Export(final);
    if (Opt::Auto_Elab_Init)
      Line("   pragma Linker_Destructor (" + final + ");");
  }
  if (Main_Bound()) {
    Line("");
    Write_Main_Function_Declaration();
  }
  Write_CUDA_Declarations();
  Write_Unit_Versions();

  Line("");
  Line("   --  BEGIN ELABORATION ORDER");
  for (const Unit_Id u : order)
    Line("   --  " + Namet::Name_As_String(Unit[u].Unit_Name));
  Line("   --  END ELABORATION ORDER");
  Line("");
  Line("end " + Binder_Package_Name + ";");
}

// --- The body

// The -V pairs in the order the program finds them: by bucket of the key's name, and within
// a bucket the key given last first.
void Write_Bind_Environment() {
  const auto& table = Volebind::Bind_Environment_Table;
  Line("   Bind_Env : aliased constant String :=");
  bool first = true;
  // Puts the length in front of the text as a character, so a reader knows where it ends: AB
  // becomes Character'Val (2) & "AB". The length is taken before quotes are doubled, because a
  // doubled quote is one character in the resulting string.
  auto text = [](Name_Id name) {
    const std::string t = Namet::Name_As_String(name);
    return "Character'Val (" + std::to_string(t.size()) + ") & \"" + Quoted(t) + "\"";
  };
  for (int bucket = 0; bucket <= 36; ++bucket) {
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
      if ((static_cast<int64_t>(it->first) + 399'999'999) % 36 != bucket)
        continue;
      // The first pair follows the := directly and later ones need an operator in front. With an
      // empty table no operand would precede the closing ASCII.NUL line, so the caller checks that
      // there is at least one pair.
      Append_Text(first ? "     " : "     & ");
      Append_Text(text(it->first));
      Append_Text(" & ");
      Append_Text(text(it->second));
      Flush_Line();
      first = false;
    }
  }
  Line("     & ASCII.NUL;");
  Flags.Bind_Env_Written = true;
}

void Write_Library_Finalization(Order_View order) {
  // Without a main program, or with an interface to a stand-alone library among the withed units,
  // a unit's counter may stand above one, so its finalizer is called only once the counter has
  // come down to zero.
  const bool guarded = !Main_Bound() || Withed_SAL_Interface();
  int count = 1;
  // Opens the procedure at the first unit that needs it. If none does, nothing is written and the
  // flag stays false, which Write_Final_Routine later relies on.
  auto header = [] {
    if (Flags.Finalize_Library_Written)
      return;
    Line("   procedure finalize_library is");
    Line("   begin");
    Flags.Finalize_Library_Written = true;
  };
  auto decrement = [](std::string_view indent, Unit_Id s) {
    Append_Text(indent);
    Append_Counter(s);
    Append_Text(" := ");
    Append_Counter(s);
    Append_Text(" - 1;");
    Flush_Line();
  };
  // Runs against the elaboration order, so a unit is finalized before the units that were
  // elaborated ahead of it.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const Unit_Id u = *it;
    const Unit_Record& ur = Unit[u];
    const Unit_Id s = Spec_Of(u);
    if (ur.Unit_Kind != 'p' || ur.Is_Generic || ur.SAL_Interface)
      continue;
    if (!ur.Has_Finalizer) {
      // The body has nothing to finalize but its spec does. The counter is still lowered here, at
      // the body, because the spec's own turn below doesn't lower it.
      if (ur.Unit_Type == Is_Body && Unit[s].Has_Finalizer) {
        header();
        decrement("      ", s);
      }
      continue;
    }
    header();
    // The name is local to its declare block, while the import gives the link name, for example
    // a__b__finalize_body for the body of a.b.
    const std::string f = "F" + std::to_string(count);
    Line("      declare");
    Line("         procedure " + f + ";");
    Append_Text("         pragma Import (Ada, " + f + ", \"");
    Append_Unit_Name(Unit[s].Unit_Name);
    Append_Text(ur.Unit_Type == Is_Spec || ur.Unit_Type == Is_Spec_Only ? "__finalize_spec"
                                                                        : "__finalize_body");
    Append_Text("\");");
    Flush_Line();
    Line("      begin");
    // A spec with a separate body shares its counter with that body, which has already lowered it,
    // so lowering it again would count one elaboration twice. In the guarded case a counter of 2
    // drops to 1 and the call is skipped, and a counter of 1 drops to 0 and the call is made.
    if (ur.Unit_Type != Is_Spec)
      decrement("         ", s);
    if (guarded) {
      Append_Text("         if ");
      Append_Counter(s);
      Append_Text(" = 0 then");
      Flush_Line();
      Line("            " + f + ";");
      Line("         end if;");
    } else {
      Line("         " + f + ";");
    }
    Line("      end;");
    ++count;
  }
  if (!Flags.Finalize_Library_Written)
    return;
  // Placed after the last finalizer, so an exception recorded along the way is raised again only
  // when the others have had their turn.
  Line("      declare");
  Line("         procedure Reraise_Library_Exception_If_Any;");
  Line("            pragma Import (Ada, Reraise_Library_Exception_If_Any, "
       "\"__vole_reraise_library_exception_if_any\");");
  Line("      begin");
  Line("         Reraise_Library_Exception_If_Any;");
  Line("      end;");
  Line("   end finalize_library;");
  Line("");
}

void Write_Final_Routine() {
  const std::string& final = Opt::Final_Routine_Name;
  const bool ssl = Targparm::Suppress_Standard_Library;
  Line("   procedure " + final + " is");
  // The import is written under the condition that selects the call to s_stalib_adafinal below,
  // and the two must change together.
  if (!Opt::Library_Build && !Opt::Sifter_Mode && !ssl) {
    Line("      procedure s_stalib_adafinal;");
    Line("      pragma Import (Ada, s_stalib_adafinal, "
         "\"system__standard_library__adafinal\");");
  }
  Line("");
  Line("      procedure Runtime_Finalize;");
  Line("      pragma Import (C, Runtime_Finalize, \"__vole_runtime_finalize\");");
  Line("");
  Line("   begin");
  // Is_Elaborated is declared in Write_Body under this same condition. Clearing it before the work
  // starts makes a second call return at once.
  if (!Opt::Sifter_Mode && !ssl) {
    Line("      if not Is_Elaborated then");
    Line("         return;");
    Line("      end if;");
    Line("      Is_Elaborated := False;");
  }
  Line("      Runtime_Finalize;");
  // Exactly one of the four calls is written. finalize_library is named directly only when the
  // standard library's adafinal is not in use and Write_Library_Finalization has written
  // something, and null is the remaining case.
  if (Opt::Sifter_Mode)
    Line("      System.Standard_Library.Adafinal;");
  else if (!Opt::Library_Build && !ssl)
    Line("      s_stalib_adafinal;");
  else if (Flags.Finalize_Library_Written)
    Line("      finalize_library;");
  else
    Line("      null;");
  Line("   end " + final + ";");
  Line("");
}

void Write_Main_Program() {
  const bool function = ALIs[1].Main_Program == Func;
  const bool zero = Opt::No_Main_Program;
  const bool sifter = Opt::Sifter_Mode;
  const bool ssl = Targparm::Suppress_Standard_Library;
  const bool args = Targparm::Command_Line_Args;
  const bool status = Targparm::Exit_Status_Supported;
  const bool finalization = !Restriction_Set(Restrict::No_Finalization);
  // A default status of zero needs no call, so neither the import nor the call is written for it.
  const bool exit_status =
      Opt::Default_Exit_Status != 0 && !Targparm::Configurable_Run_Time && !Opt::No_Run_Time_Mode;
  const std::string& main = Main_Function_Name;

  if (!zero) {
    Line(function ? "   function Ada_Main_Program return Integer;"
                  : "   procedure Ada_Main_Program;");
    Append_Text("   pragma Import (Ada, Ada_Main_Program, \"");
    Append_Main_Program_Name();
    Append_Text("\");");
    Flush_Line();
    Line("");
    if (sifter) {
      if (function) {
        Line("   function call_main_subprogram return Integer is");
        Line("   begin");
        Line("      return Ada_Main_Program;");
      } else {
        Line("   procedure call_main_subprogram is ");
        Line("   begin");
        Line("      Ada_Main_Program;");
      }
      Line("   end call_main_subprogram;");
      Line("");
    }
  }

  const std::string head = (status ? "   function " : "   procedure ") + main;
  if (args) {
    Line(head);
    Line("     (argc : Integer;");
    Line("      argv : System.Address;");
    Line("      envp : System.Address)");
    if (status)
      Line("      return Integer");
    Line("   is");
  } else {
    Line(head + (status ? " return Integer is" : " is"));
  }
  if (exit_status) {
    Line("      procedure Set_Exit_Status (Status : Integer);");
    Line("      pragma Import (C, Set_Exit_Status, \"__vole_set_exit_status\");");
    Line("");
  }
  if (!sifter && finalization) {
    Line("      procedure Initialize (Addr : System.Address);");
    Line("      pragma Import (C, Initialize, \"__vole_initialize\");");
    Line("");
    Line("      procedure Finalize;");
    Line("      pragma Import (C, Finalize, \"__vole_finalize\");");
  }
  if (Opt::Stack_Analysis) {
    Line("");
    Line("      procedure Output_Results;");
    Line("      pragma Import (C, Output_Results, \"__vole_stack_usage_output_results\");");
    Line("");
    Line("      procedure Initialize_Stack_Analysis (Buffer_Size : Natural);");
    Line("      pragma Import (C, Initialize_Stack_Analysis, \"__vole_stack_usage_initialize\");");
  }
  if (!zero) {
    if (function) {
      Line("      Result : Integer;");
      Line("");
    }
    // The array exists only so that its address can be passed to Initialize. With no main program
    // or no standard library it is left out, and Initialize gets a null address under the matching
    // test below.
    if (!ssl && !sifter) {
      Line("      SEH : aliased array (1 .. 2) of Integer;");
      Line("");
    }
  }
  if (!Opt::Minimal_Binder && !sifter && !Opt::Quern_Mode) {
    Line("      Ensure_Reference : aliased System.Address := Ada_Main_Program_Name'Address;");
    Line("      pragma Volatile (Ensure_Reference);");
    Line("");
  }
  Line("   begin");
  if (!sifter && args && Flags.Uses_Command_Line) {
    // Arguments that are already set are kept, but the environment pointer is stored on each call.
    Line("      if vole_argc = 0 then");
    Line("         vole_argc := argc;");
    Line("         vole_argv := argv;");
    Line("      end if;");
    Line("      vole_envp := envp;");
    Line("");
  }
  // Comes before elaboration and the main program, so a status set by the program itself replaces
  // this default.
  if (exit_status)
    Line("      Set_Exit_Status (" + std::to_string(Opt::Default_Exit_Status) + ");");
  if (Opt::Stack_Analysis)
    Line("      Initialize_Stack_Analysis (" + std::to_string(Opt::Stack_Analysis_Count) + ");");
  if (finalization && !sifter)
    Line(zero || ssl ? "      Initialize (System.Null_Address);"
                     : "      Initialize (SEH'Address);");
  // The order of the calls matters from here on: elaboration must be complete before the main
  // program starts, and finalization follows its return. Stack results are written after adafinal,
  // so they cover finalization too, and the run time is closed last.
  Line("      " + Opt::Init_Routine_Name + ";");
  if (!zero) {
    if (sifter)
      Line(function ? "      Result := call_main_subprogram;" : "      call_main_subprogram;");
    else
      Line(function ? "      Result := Ada_Main_Program;" : "      Ada_Main_Program;");
  }
  if (finalization)
    Line("      adafinal;");
  if (Opt::Stack_Analysis)
    Line("      Output_Results;");
  if (finalization && !sifter)
    Line("      Finalize;");
  // A main function's own result takes precedence, then the status variable if the command line is
  // in use, and otherwise zero.
  if (status) {
    if (function && !zero)
      Line("      return (Result);");
    else if (Flags.Uses_Command_Line)
      Line("      return (vole_exit_status);");
    else
      Line("      return (0);");
  }
  Line("   end;");
  Line("");
}

void Write_Body(Order_View order, Name_Id spec_name, Name_Id body_name) {
  const std::string& package = Binder_Package_Name;
  Line("pragma Warnings (Off);");
  Line("pragma Ada_95;");
  // Ties the package to the two file names actually created, since an output name given by the
  // user need not follow the naming scheme for the package.
  Line("pragma Source_File_Name (" + package + ", Spec_File_Name => \"" +
       Quoted(Namet::Name_As_String(spec_name)) + "\");");
  Line("pragma Source_File_Name (" + package + ", Body_File_Name => \"" +
       Quoted(Namet::Name_As_String(body_name)) + "\");");
  Line("pragma Suppress (Overflow_Check);");
  if (Flags.Uses_Restrictions_Unit) {
    Line("");
    Line("with System.Restrictions;");
  }
  if (Flags.Library_Finalization_Needed)
    Line("with Ada.Exceptions;");
  if (Restriction_Set(Restrict::No_Standard_Allocators_After_Elaboration))
    Line("with System.Elaboration_Allocators;");
  Line("");
  Line("package body " + package + " is");
  Line("");

  if (!Opt::Sifter_Mode) {
    for (const Unit_Id u : order) {
      const Unit_Record& ur = Unit[u];
      // A counter is imported only for a unit that has an elaboration entity. Units that are
      // interfaces to a stand-alone library are left out, as are predefined units in No_Run_Time
      // mode. For unit 7 of 150 named a.b%s, the line imports E007 under the link name a__b_E.
      if (!ur.Elab_Entity_Set || ur.SAL_Interface || (ur.Predefined && Opt::No_Run_Time_Mode))
        continue;
      Append_Text("   ");
      Append_Counter(u);
      Append_Text(" : Short_Integer; pragma Import (Ada, ");
      Append_Counter(u);
      Append_Text(", \"");
      Append_Unit_Name(ur.Unit_Name);
      Append_Text("_E\");");
      Flush_Line();
    }
    Line("");
  }

  if (Opt::Sec_Stack_Used) {
    Line("   Sec_Default_Sized_Stacks : array (1 .. " + std::to_string(Flags.Default_Stack_Count) +
         ") of aliased System.Secondary_Stack.SS_Stack (" + Secondary_Stack_Size_Text() + ");");
    Line("");
  }

  if (!Opt::Sifter_Mode) {
    if (Targparm::Suppress_Standard_Library) {
      Line("");
    } else {
      // Entry i of the table lands at position i + 1 of the Ada string, whose first index is 1, so
      // interrupt 0 or priority 0 is the first character.
      auto settings = [](const auto& table) {
        std::string text;
        for (Int i = 0; i <= table.Last(); ++i)
          text.push_back(table[i]);
        return text;
      };
      Line("   Local_Priority_Specific_Dispatching : constant String := \"" +
           Quoted(settings(PSD_Pragma_Settings)) + "\";");
      Line("   Local_Interrupt_States : constant String := \"" +
           Quoted(settings(IS_Pragma_Settings)) + "\";");
      Line("");
      Line("   Is_Elaborated : Boolean := False;");
      if (!Volebind::Bind_Environment_Table.empty())
        Write_Bind_Environment();
      Line("");
    }
  }

  // The library finalization has to come first: the final routine may call finalize_library, and
  // it looks at the flag that says whether that was written.
  if (!Restriction_Set(Restrict::No_Finalization)) {
    if (Flags.Library_Finalization_Needed && !Opt::Sifter_Mode)
      Write_Library_Finalization(order);
    Write_Final_Routine();
  }

  Write_Elaboration_Routine(order);

  if (Opt::Cuda_Host_Binding) {
    Line("   procedure Device_Initialization is");
    Line("   begin");
    Line("      raise Program_Error;");
    Line("   end Device_Initialization;");
  }
  if (Main_Bound())
    Write_Main_Program();
  Write_Object_And_Option_List(order);
  Line("");
  Line("end " + package + ";");
}

} // namespace

} // namespace Bindgen

void Write_Binder_File(std::string_view binder_file_name, std::span<const ALI::Unit_Id> order) {
  using namespace Bindgen;
  // Flags and buffer are shared by the whole namespace, so both are reset here; otherwise a second
  // call would inherit the results of the first.
  Flags = Derived_Flags{};
  Line_Buffer.clear();

  // Both checks come before Create_Binder_File, so a refused name or option is reported before any
  // output is started.
  Refuse_Source_Overwrite(binder_file_name);
  Refuse_Line_Ends_In_Linker_Options();

  Gather_Pragma_Settings();
  // A time slice from the command line replaces the value read for the main unit, and this must
  // happen before the body is written.
  if (Opt::Time_Slice_Given)
    ALI::ALIs[1].Time_Slice_Value = Opt::Time_Slice_Value;
  // The four values that follow are computed before any writing, because both files use the
  // package name and the main function name and have to agree on them.
  Flags.Default_Stack_Count = Count_Default_Stacks();
  Binder_Package_Name = Choose_Package_Name();
  Main_Function_Name = Choose_Main_Function_Name();
  Flags.Library_Finalization_Needed = Needs_Library_Finalization(order);

  const Types::Name_Id spec_name = Binder_Files::Create_Binder_File(binder_file_name, 's');
  Write_Spec(order);
  Binder_Files::Close_Binder_File();

  const Types::Name_Id body_name = Binder_Files::Create_Binder_File(binder_file_name, 'b');
  Write_Body(order, spec_name, body_name);
  Binder_Files::Close_Binder_File();

  // Called once, after both files are closed, so spec and body are committed together.
  Binder_Files::Commit_Binder_Files();
}
