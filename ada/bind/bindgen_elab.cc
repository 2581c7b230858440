// The elaboration routine of the binder file: it copies the partition-wide settings into the
// run time's globals, starts the run time and elaborates the units in order, keeping one
// elaboration counter per unit.
#include "ada/bind/bind_opt.h"
#include "ada/bind/binder_files.h"
#include "ada/bind/bindgen_cuda.h"
#include "ada/bind/bindgen_impl.h"
#include "ada/frontend/casing.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/targparm.h"

#include <string>
#include <type_traits>

namespace Bindgen {

using namespace ALI;

namespace {

void Line(std::string_view text) {
  Write_Line(text);
}

void Import(std::string_view convention, std::string_view name, std::string_view external) {
  Line("      pragma Import (" + std::string(convention) + ", " + std::string(name) + ", \"" +
       std::string(external) + "\");");
}

// "      NAME : TYPE;" and its import from the run time.
void Declare(std::string_view name, std::string_view type, std::string_view external) {
  Line("      " + std::string(name) + " : " + std::string(type) + ";");
  Import("C", name, external);
}

// Tested both where imports are written and where the calls after the last unit are written. The
// two places must agree, or the routine would call a procedure it never declared.
bool Sequential_Policy() {
  return Partition_Elaboration_Policy_Specified == 'S';
}

// The call itself is written by Write_Elaboration_Routine after all units, when interrupts are
// used under the sequential policy; callers test the same pair.
void Write_Restricted_Handlers_Import() {
  Line("      procedure Install_Restricted_Handlers_Sequential;");
  Line("      pragma Import (C,Install_Restricted_Handlers_Sequential, "
       "\"__vole_attach_all_handlers\");");
}

// Two halves of one mechanism: the policy variable is set to 'S' before any unit is elaborated,
// and the activation procedure is called after the last one.
void Write_Restricted_Stages_Imports() {
  Line("      Partition_Elaboration_Policy : Character;");
  Import("C", "Partition_Elaboration_Policy", "__vole_partition_elaboration_policy");
  Line("");
  Line("      procedure Activate_All_Tasks_Sequential;");
  Import("C", "Activate_All_Tasks_Sequential", "__vole_activate_all_tasks");
}

void Write_Slave_CPUs_Import() {
  Line("      procedure Start_Slave_CPUs;");
  Import("C", "Start_Slave_CPUs", "__vole_start_slave_cpus");
}

void Write_Stack_Limit_Import() {
  Line("");
  Line("      procedure Initialize_Stack_Limit;");
  Import("C", "Initialize_Stack_Limit", "__vole_initialize_stack_limit");
}

// 8 flags a line: the first line starts with "(", the others with 11 blanks; every line but
// the last ends in ", ", the last in "),".
void Append_Flag_List(const bool* flags, int count) {
  Append_Text("          (");
  for (int i = 0; i < count; ++i) {
    Append_Boolean(flags[i]);
    Append_Text(", ");
    // With 100 flags this breaks after flags 8, 16 and so on to 96, leaving four on the thirteenth
    // line. The second test matters when COUNT is a multiple of 8: without it the buffer would
    // hold only blanks when Replace_Last_Two comes to turn the final ", " into "),".
    if ((i + 1) % 8 == 0 && i + 1 < count) {
      Flush_Line();
      Append_Text(std::string(11, ' '));
    }
  }
  Replace_Last_Two("),");
  Flush_Line();
}

// One line: HEAD, the ten values of the parameter restrictions separated by ", ", CLOSING.
template <typename T>
void Write_Value_List(std::string_view head, const ALI::Index_Array<T, 90, 99>& values,
                      std::string_view closing) {
  Append_Text(head);
  for (int i = 90; i <= 99; ++i) {
    // A bool would convert silently to an integer, so the type picks the routine at compile time:
    // the Unknown list takes the first branch, Value and Count the second.
    if constexpr (std::is_same_v<T, bool>)
      Append_Boolean(values[i]);
    else
      Append_Int(values[i]);
    Append_Text(", ");
  }
  Line_Buffer.resize(Line_Buffer.size() - 2); // the last ", "
  Append_Text(closing);
  Flush_Line();
}

// Emits one assignment of a nested aggregate. Set and Violated cover all 100 restrictions, while
// Value, Count and Unknown cover only the ten with a parameter, 90 to 99. The first four parts end
// in "),", and the last in "));", which also closes the aggregate and the statement. It must be
// called after the generated "begin".
void Write_Restrictions_Assignment() {
  const Restrictions_Info& r = Cumulative_Restrictions;
  Line("      System.Restrictions.Run_Time_Restrictions :=");
  Line("        (Set =>");
  Append_Flag_List(r.Set.Items, 100);
  Write_Value_List("         Value => (", r.Value, "),");
  Line("         Violated =>");
  Append_Flag_List(r.Violated.Items, 100);
  Write_Value_List("         Count => (", r.Count, "),");
  Write_Value_List("         Unknown => (", r.Unknown, "));");
}

// The secondary stack's settings; the full form points the pool nowhere when no stack of
// the default size is allocated.
void Write_Secondary_Stack_Setup(bool full_form) {
  // The binder package's body is elaborated before its stack pool's address is handed to the run
  // time.
  Line("      " + Binder_Package_Name + "'Elab_Body;");
  Line("      Default_Secondary_Stack_Size := " + Secondary_Stack_Size_Text() + ";");
  Line("      Binder_Sec_Stacks_Count := " + std::to_string(Flags.Default_Stack_Count) + ";");
  Line(!full_form || Flags.Default_Stack_Count > 0
           ? "      Default_Sized_SS_Pool := Sec_Default_Sized_Stacks'Address;"
           : "      Default_Sized_SS_Pool := System.Null_Address;");
  Line("");
}

// Declares only the run-time globals this program needs, then assigns them. Each assignment after
// "begin" relies on a matching declaration before it, so a condition changed in one half must be
// changed in the other. The routine is left open for Write_Elaboration_Routine to continue.
void Write_Reduced_Form() {
  const ALI_Record& main = ALIs[1];
  const bool restricted_stages = Flags.Uses_Restricted_Stages && Sequential_Policy();
  // -1 means not given, as for the main priority and CPU. Here such a setting is left out
  // altogether, whereas the full form writes the -1 into the run time's global.
  const bool stack_size_given = Opt::Primary_Stack_Size != -1;
  if (main.Main_Priority != -1) {
    Line("      Main_Priority : Integer;");
    Import("C", "Main_Priority", "__gl_main_priority");
    Line("");
  }
  if (main.Main_CPU != -1) {
    Line("      Main_CPU : Integer;");
    Import("C", "Main_CPU", "__gl_main_cpu");
    Line("");
  }
  if (Flags.Uses_Interrupts && Sequential_Policy()) {
    Write_Restricted_Handlers_Import();
    Line("");
  }
  if (restricted_stages) {
    Write_Restricted_Stages_Imports();
    Line("");
  }
  if (Flags.Uses_Multiprocessor_Startup) {
    Write_Slave_CPUs_Import();
    Line("");
  }
  if (stack_size_given) {
    Line("      Default_Stack_Size : Integer;");
    Import("C", "Default_Stack_Size", "__gl_default_stack_size");
  }
  if (Stack_Limit_Checked())
    Write_Stack_Limit_Import();
  // Declared whenever it is assigned, also for a count of 0 with the secondary stack used.
  if (Flags.Default_Stack_Count > 0 || Opt::Sec_Stack_Used) {
    Line("      Binder_Sec_Stacks_Count : Natural;");
    Import("Ada", "Binder_Sec_Stacks_Count", "__vole_binder_ss_count");
    Line("");
  }
  if (Opt::Sec_Stack_Used) {
    Line("      Default_Secondary_Stack_Size : System.Parameters.Size_Type;");
    Import("C", "Default_Secondary_Stack_Size", "__vole_default_ss_size");
    Line("      Default_Sized_SS_Pool : System.Address;");
    Import("Ada", "Default_Sized_SS_Pool", "__vole_default_ss_pool");
    Line("");
  }
  Line("   begin");
  if (stack_size_given)
    Line("      Default_Stack_Size := " + std::to_string(Opt::Primary_Stack_Size) + ";");
  if (main.Main_Priority != -1)
    Line("      Main_Priority := " + std::to_string(main.Main_Priority) + ";");
  if (main.Main_CPU != -1)
    Line("      Main_CPU := " + std::to_string(main.Main_CPU) + ";");
  if (restricted_stages)
    Line("      Partition_Elaboration_Policy := 'S';");
  // The routine must hold a statement even when none of the settings above is written.
  if (!stack_size_given && main.Main_Priority == -1 && main.Main_CPU == -1 && !restricted_stages)
    Line("      null;");
  if (Flags.Uses_Restrictions_Unit)
    Write_Restrictions_Assignment();
  if (Opt::Sec_Stack_Used) {
    Line("");
    Write_Secondary_Stack_Setup(false);
  }
}

// An encoding given to the binder wins, then 'b' when there is no Ada main program, then the
// encoding recorded for the main unit. Method 1 gives 'h', 5 gives '8' and 6 gives 'b'; a method
// outside 1 to 6 falls through to the later rules.
char Encoding_Letter() {
  if (Opt::Wide_Char_Method_Given) {
    constexpr std::string_view Letters = "huse8b";
    const int method = Opt::Wide_Char_Method;
    if (method >= 1 && method <= 6)
      return Letters[static_cast<std::size_t>(method - 1)];
  }
  if (Opt::No_Main_Program)
    return 'b';
  return ALIs[1].WC_Encoding;
}

// Writes the routine up to the start of the run time: declarations, the guard against a second
// call, the settings, then the initialization calls. The settings come before Runtime_Initialize
// so that they are in place when the run time starts. Write_Elaboration_Routine adds the units and
// the closing "end".
void Write_Full_Form() {
  const ALI_Record& main = ALIs[1];
  const bool sequential = Sequential_Policy();
  Declare("Main_Priority", "Integer", "__gl_main_priority");
  Declare("Time_Slice_Value", "Integer", "__gl_time_slice_val");
  Declare("WC_Encoding", "Character", "__gl_wc_encoding");
  Declare("Locking_Policy", "Character", "__gl_locking_policy");
  Declare("Queuing_Policy", "Character", "__gl_queuing_policy");
  Declare("Task_Dispatching_Policy", "Character", "__gl_task_dispatching_policy");
  Declare("Priority_Specific_Dispatching", "System.Address", "__gl_priority_specific_dispatching");
  Declare("Num_Specific_Dispatching", "Integer", "__gl_num_specific_dispatching");
  Declare("Main_CPU", "Integer", "__gl_main_cpu");
  Declare("Interrupt_States", "System.Address", "__gl_interrupt_states");
  Declare("Num_Interrupt_States", "Integer", "__gl_num_interrupt_states");
  Declare("Unreserve_All_Interrupts", "Integer", "__gl_unreserve_all_interrupts");
  // Symbolic tracebacks imply plain ones, so either option declares this variable; the assignment
  // below uses the same test.
  if (Opt::Exception_Tracebacks || Opt::Symbolic_Tracebacks)
    Declare("Exception_Tracebacks", "Integer", "__gl_exception_tracebacks");
  if (Opt::Symbolic_Tracebacks)
    Declare("Exception_Tracebacks_Symbolic", "Integer", "__gl_exception_tracebacks_symbolic");
  Declare("Detect_Blocking", "Integer", "__gl_detect_blocking");
  Declare("Default_Stack_Size", "Integer", "__gl_default_stack_size");
  if (Opt::Sec_Stack_Used)
    Declare("Default_Secondary_Stack_Size", "System.Parameters.Size_Type",
            "__vole_default_ss_size");
  if (Opt::Leap_Seconds)
    Declare("Leap_Seconds_Support", "Integer", "__gl_leap_seconds_support");
  Declare("Bind_Env_Addr", "System.Address", "__gl_bind_env_addr");
  if (Opt::Use_XDR_Streams)
    Declare("XDR_Stream", "Integer", "__gl_xdr_stream");
  Declare("Interrupts_Default_To_System", "Integer", "__gl_interrupts_default_to_system");

  Line("");
  Line("      procedure Runtime_Initialize (Install_Handler : Integer);");
  Import("C", "Runtime_Initialize", "__vole_runtime_initialize");
  if (Flags.Uses_Tasking_Runtime) {
    Line("");
    Line("      procedure Tasking_Runtime_Initialize;");
    Import("C", "Tasking_Runtime_Initialize", "__vole_tasking_runtime_initialize");
  }
  if (Flags.Uses_Interrupts && sequential) {
    Write_Restricted_Handlers_Import();
    Line("");
  }
  if (Flags.Uses_Restricted_Stages && sequential)
    Write_Restricted_Stages_Imports();
  if (Flags.Uses_Multiprocessor_Startup)
    Write_Slave_CPUs_Import();
  // The type No_Param_Proc is written ahead of the routine by Write_Elaboration_Routine. Its other
  // two conditions, no sifter mode and a standard library, already hold whenever this form is
  // chosen.
  if (!Targparm::Configurable_Run_Time) {
    Line("");
    Line("      Finalize_Library_Objects : No_Param_Proc;");
    Import("C", "Finalize_Library_Objects", "__vole_finalize_library_objects");
  }
  if (Stack_Limit_Checked())
    Write_Stack_Limit_Import();
  if (Flags.Uses_Dispatching_Domains) {
    Line("      procedure Freeze_Dispatching_Domains;");
    Line("      pragma Import");
    Line("        (Ada, Freeze_Dispatching_Domains, \"__vole_freeze_dispatching_domains\");");
  }
  Line("      Binder_Sec_Stacks_Count : Natural;");
  Import("Ada", "Binder_Sec_Stacks_Count", "__vole_binder_ss_count");
  Line("      Default_Sized_SS_Pool : System.Address;");
  Import("Ada", "Default_Sized_SS_Pool", "__vole_default_ss_pool");
  Line("");

  Line("   begin");
  // The flag is set before any work, so a call that arrives while units are still being elaborated
  // returns at once, just like one made afterwards.
  Line("      if Is_Elaborated then");
  Line("         return;");
  Line("      end if;");
  Line("      Is_Elaborated := True;");
  if (Restriction_Set(Restrict::No_Standard_Allocators_After_Elaboration))
    Line("      System.Elaboration_Allocators.Mark_Start_Of_Elaboration;");
  Line("      Main_Priority := " + std::to_string(main.Main_Priority) + ";");
  // An unset slice (-1) becomes 0 under dispatching policy 'F' and stays -1 under any other. A
  // given slice, say 10, is kept whatever the policy.
  const Int slice = main.Time_Slice_Value == -1 && Task_Dispatching_Policy_Specified == 'F'
                        ? 0
                        : main.Time_Slice_Value;
  Line("      Time_Slice_Value := " + std::to_string(slice) + ";");
  Line(std::string("      WC_Encoding := '") + Encoding_Letter() + "';");
  Line(std::string("      Locking_Policy := '") + Locking_Policy_Specified + "';");
  Line(std::string("      Queuing_Policy := '") + Queuing_Policy_Specified + "';");
  Line(std::string("      Task_Dispatching_Policy := '") + Task_Dispatching_Policy_Specified +
       "';");
  if (Flags.Uses_Restricted_Stages && sequential)
    Line("      Partition_Elaboration_Policy := 'S';");
  if (Flags.Uses_Restrictions_Unit)
    Write_Restrictions_Assignment();
  Line("      Priority_Specific_Dispatching :=");
  Line("        Local_Priority_Specific_Dispatching'Address;");
  // The table is indexed from 0, so its last index plus one is the number of entries: 5 for a last
  // index of 4, and 0 for an empty table, whose last index is -1.
  Line("      Num_Specific_Dispatching := " + std::to_string(PSD_Pragma_Settings.Last() + 1) + ";");
  Line("      Main_CPU := " + std::to_string(main.Main_CPU) + ";");
  Line("      Interrupt_States := Local_Interrupt_States'Address;");
  Line("      Num_Interrupt_States := " + std::to_string(IS_Pragma_Settings.Last() + 1) + ";");
  Line(std::string("      Unreserve_All_Interrupts := ") +
       (Unreserve_All_Interrupts_Specified ? "1" : "0") + ";");
  if (Opt::Exception_Tracebacks || Opt::Symbolic_Tracebacks)
    Line("      Exception_Tracebacks := 1;");
  if (Opt::Symbolic_Tracebacks)
    Line("      Exception_Tracebacks_Symbolic := 1;");
  Line(std::string("      Detect_Blocking := ") + (Opt::Detect_Blocking ? "1" : "0") + ";");
  Line("      Default_Stack_Size := " + std::to_string(Opt::Primary_Stack_Size) + ";");
  if (Interrupts_Default_To_System_Specified)
    Line("      Interrupts_Default_To_System := 1;");
  if (Opt::Leap_Seconds)
    Line("      Leap_Seconds_Support := 1;");
  if (Opt::Use_XDR_Streams)
    Line("      XDR_Stream := 1;");
  // Bind_Env exists in the generated text only when its table was written; naming it otherwise
  // would not compile.
  if (Flags.Bind_Env_Written)
    Line("      Bind_Env_Addr := Bind_Env'Address;");
  Line("");
  if (Opt::Sec_Stack_Used)
    Write_Secondary_Stack_Setup(true);
  // The basic run time starts before the tasking run time, and both before the first unit's
  // elaboration code.
  Line("      Runtime_Initialize (1);");
  if (Flags.Uses_Tasking_Runtime)
    Line("      Tasking_Runtime_Initialize;");
}

// S must be the row that owns the counter, as Spec_Of returns it. For unit 12 in a table padded to
// three digits the line is "E012 := E012 + 1;".
void Write_Counter_Increment(Unit_Id s) {
  Append_Text("      ");
  Append_Counter(s);
  Append_Text(" := ");
  Append_Counter(s);
  Append_Text(" + 1;");
  Flush_Line();
}

// Takes each unit of ORDER to one of three ends: nothing written, only a counter increment, or an
// elaboration call with an optional guard and increment. ORDER is trusted as it stands, so the
// calls come out in exactly that sequence.
void Write_Elaboration_Calls(Order_View order) {
  const bool sifter = Opt::Sifter_Mode;
  const bool withed_sal = Withed_SAL_Interface();
  // True when the restriction forbids repeated elaboration. The conflicts it raises are reported
  // inside the loop, at the first unit that needs a call, so a closure without elaboration code
  // binds without an error.
  const bool multiple = !sifter && Restriction_Set(Restrict::No_Multiple_Elaboration);
  for (const Unit_Id u : order) {
    const Unit_Record& ur = Unit[u];
    // A spec and its body share one counter, held under the spec's row; whether it exists is
    // therefore asked of that row, not of U.
    const Unit_Id s = Spec_Of(u);
    const bool counted = Unit[s].Elab_Entity_Set;
    const bool body = ur.Unit_Type == Is_Body || ur.Unit_Type == Is_Body_Only;
    if ((Opt::No_Run_Time_Mode && ur.Predefined) || ur.SAL_Interface)
      continue;
    // No code means no call, but the counter must still move, or later checks would take the unit
    // for not yet elaborated. A spec with a separate body is passed over here, as its body does
    // the counting. In sifter mode a subprogram body goes on to get its call even without
    // elaboration code.
    if (ur.No_Elab_Code && !(sifter && body && ur.Unit_Kind == 's')) {
      if ((ur.Unit_Type == Is_Body || ur.Unit_Type == Is_Spec_Only) && !sifter && counted)
        Write_Counter_Increment(s);
      continue;
    }
    if (multiple) {
      if (Opt::Check_Elab_Flags)
        Osint::Fail_With_Message("-F (force elaboration checks) switch not allowed with "
                                 "restriction No_Multiple_Elaboration active");
      if (withed_sal)
        Osint::Fail_With_Message("binding of interfaced libraries not allowed with "
                                 "restriction No_Multiple_Elaboration active");
      if (!Main_Bound())
        Osint::Fail_With_Message("non-Ada main program not allowed with restriction "
                                 "No_Multiple_Elaboration active");
    }
    // A guard is written only where the unit may already have been elaborated elsewhere or checks
    // are forced: with -F, with a stand-alone library's interface in the closure, or without an
    // Ada main program. It also needs a counter to test. For unit 12 it reads "if E012 = 0 then".
    const bool guarded = counted && Opt::Elab_Flag_Checks && !sifter &&
                         (Opt::Check_Elab_Flags || withed_sal || !Main_Bound());
    if (guarded) {
      Append_Text("      if ");
      Append_Counter(s);
      Append_Text(" = 0 then");
      Flush_Line();
    }
    Namet::Decoded_Name_With_Brackets_To_Name_Buffer(ur.Unit_Name);
    const std::string_view name = Namet::Name_Buffer.View();
    // Has to be settled before the suffix is cut and overwritten, because NAME is a view into the
    // buffer. From "ada.text_io%b" the steps below make "ada.text_io'elab_body", and from
    // "ada.text_io%s" they make "ada.text_io'elab_spec", each before casing is applied.
    const bool is_body_name = name.ends_with("%b");
    Namet::Name_Buffer.Length -= 2;
    if (!is_body_name)
      Namet::Add_Str_To_Name_Buffer("'elab_spec");
    else if (sifter && ur.Unit_Kind == 's')
      Namet::Add_Str_To_Name_Buffer("'elab_subp_body");
    else
      Namet::Add_Str_To_Name_Buffer("'elab_body");
    Casing::Apply_Casing_To_Name_Buffer(ur.Identifier_Casing, Casing::Mixed_Case);
    Append_Text(guarded ? "         " : "      ");
    Append_Text(Namet::Name_Buffer.View());
    Append_Char(';');
    Flush_Line();
    if (guarded)
      Line("      end if;");
    // A spec that has a body leaves the counter alone, so the body's own guard still finds 0 and
    // lets the body run. The increment stands after "end if", so it is carried out even when the
    // guard skipped the call.
    if (ur.Unit_Type != Is_Spec && !sifter && counted)
      Write_Counter_Increment(s);
  }
}

} // namespace

// Drives the whole routine: one of three openings, then the steps common to them, the units, and
// the closing calls. Each opening ends after the generated "begin", so everything written from
// there on must be a statement. Sifter mode opens with a bare "begin" and skips the run-time
// settings and most closing calls.
void Write_Elaboration_Routine(Order_View order) {
  const bool sifter = Opt::Sifter_Mode;
  const bool ssl = Targparm::Suppress_Standard_Library;
  const std::string& init = Opt::Init_Routine_Name;
  // The access type must stand outside the procedure and before it, since the full form declares a
  // variable of this type inside.
  if (!ssl && !Targparm::Configurable_Run_Time && !sifter) {
    Line("   type No_Param_Proc is access procedure;");
    Line("   pragma Favor_Top_Level (No_Param_Proc);");
    Line("");
  }
  Line("   procedure " + init + " is");
  if (sifter)
    Line("   begin");
  else if (ssl)
    Write_Reduced_Form();
  else
    Write_Full_Form();

  if (Initialize_Scalars_Used) {
    Line("");
    // The two mode characters are passed as separate character literals, so a mode of "lo" gives
    // Initialize ('l', 'o').
    Line(std::string("      System.Scalar_Values.Initialize ('") + Opt::Scalars_Init_Mode[0] +
         "', '" + Opt::Scalars_Init_Mode[1] + "');");
  }
  if (Stack_Limit_Checked()) {
    Line("");
    Line("      Initialize_Stack_Limit;");
  }
  if (!sifter) {
    Line("");
    // A library build leaves the variable untouched. Otherwise it is always assigned, with null
    // when the binder wrote no finalize_library, so that no undeclared name is used.
    if (!Opt::Library_Build && !Targparm::Configurable_Run_Time && !ssl) {
      Line(Flags.Finalize_Library_Written
               ? "      Finalize_Library_Objects := finalize_library'access;"
               : "      Finalize_Library_Objects := null;");
      Line("");
    }
  }
  // Registration precedes the units, so that a kernel launched by a unit's elaboration code is
  // already known to the CUDA runtime.
  Write_CUDA_Registration();
  Write_Elaboration_Calls(order);
  if (!sifter) {
    if (Restriction_Set(Restrict::No_Standard_Allocators_After_Elaboration))
      Line("      System.Elaboration_Allocators.Mark_End_Of_Elaboration;");
    if (Flags.Uses_Dispatching_Domains)
      Line("      Freeze_Dispatching_Domains;");
    // Under the sequential policy handlers and tasks wait until every unit has been elaborated.
    // Handlers are attached before tasks are activated, and the other processors are started last.
    if (Sequential_Policy()) {
      if (Flags.Uses_Interrupts)
        Line("      Install_Restricted_Handlers_Sequential;");
      if (Flags.Uses_Restricted_Stages)
        Line("      Activate_All_Tasks_Sequential;");
    }
    if (Flags.Uses_Multiprocessor_Startup)
      Line("      Start_Slave_CPUs;");
  }
  Line("   end " + init + ";");
  Line("");
}

} // namespace Bindgen
