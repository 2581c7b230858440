// The canonical text of ALI rows: a header per row ("Unit(3)"), then one field per line,
// names by their stored characters (<No_Name>, <Error_Name> for the reserved values),
// characters outside the printable range as {XX}. Restrictions show only what is set,
// violated or counted. The tests compare readings through it.
#include "ada/frontend/ali.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/output.h"
#include "ada/frontend/types.h"

#include <string>

namespace ALI {

namespace {

// Bytes from space to '~' pass through, except '{', which is escaped as well: a literal brace
// comes out as {7B}, so a '{' in the result marks the start of an escape. A line feed becomes
// {0A}, which keeps a value on its own line.
std::string Escaped(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // The cast comes before the shifts because plain char may be signed: byte E9 would then be
    // negative and index outside hex. As unsigned it gives 14 and 9, hence {E9}.
    auto c = static_cast<unsigned char>(ch);
    if (c >= ' ' && c <= '~' && c != '{') {
      out += ch;
    } else {
      out += '{';
      out += hex[c >> 4];
      out += hex[c & 15];
      out += '}';
    }
  }
  return out;
}

// The two reserved values are tested first, so that they get their own text and not the one for an
// invalid id. Name_As_String is reached only with an id that passed Is_Valid_Name; any other id is
// shown as its number, and the dump goes on.
std::string Name_Image(Name_Id n) {
  if (n == No_Name)
    return "<No_Name>";
  if (n == Types::Error_Name)
    return "<Error_Name>";
  if (!Namet::Is_Valid_Name(n))
    return "<invalid " + std::to_string(n) + ">";
  return Escaped(Namet::Name_As_String(n));
}

void Header(std::string_view table, Int row) {
  Output::Write_String(table);
  Output::Write_String("(");
  Output::Write_Integer(row);
  Output::Write_String(")");
  Output::Write_End_Of_Line();
}

// The overloads below turn their value into text and end here, so the line layout is set in one
// place.
void Field(std::string_view name, std::string_view value) {
  Output::Write_String("  ");
  Output::Write_String(name);
  Output::Write_String(": ");
  Output::Write_String(value);
  Output::Write_End_Of_Line();
}
void Field(std::string_view name, Int value) {
  Field(name, std::to_string(value));
}
void Field(std::string_view name, bool value) {
  // The explicit string_view is needed. The conditional yields a const char*, which converts to
  // bool more readily than to string_view, so without the wrapper this overload would call itself
  // without end. The same applies to a bare literal passed as a value.
  Field(name, std::string_view(value ? "True" : "False"));
}
// A char passed to Field would pick a non-text overload, hence the separate name. The view has an
// explicit length of 1, so a zero character is shown as '{00}' and not as an empty text.
void Field_Char(std::string_view name, char value) {
  Field(name, "'" + Escaped(std::string_view(&value, 1)) + "'");
}
// A Name_Id is a number to the compiler: passed to Field it would print the bare id and not the
// characters of the name.
void Field_Name(std::string_view name, Name_Id value) {
  Field(name, Name_Image(value));
}

// Serves both a file's own restrictions and the cumulative ones; the prefix tells them apart.
// Kinds are visited in ascending order, so equal contents give equal text.
void Dump_Restrictions(std::string_view prefix, const Restrictions_Info& r) {
  auto field = [&](const char* what, int k) {
    return std::string(prefix) + "." + what + "(" +
           std::string(Restrict::Restriction_Image(static_cast<Restriction_Kind>(k))) + ")";
  };
  for (int k = 0; k < Restrict::Not_A_Restriction_Id; ++k) {
    bool param = Restrict::Is_Parameter_Restriction(k);
    if (r.Set[k])
      Field(field("Set", k), true);
    // Testing param first means Value is not read for a kind without a parameter. A limit of 0 is
    // still printed when Set is true. A nonzero value without Set can occur too: Merge_Count
    // stores the largest Int there when a cumulative sum overflows.
    if (param && (r.Set[k] || r.Value[k] != 0))
      Field(field("Value", k), r.Value[k]);
    if (r.Violated[k])
      Field(field("Violated", k), true);
    // A violation with a count of 0 is printed because Violated is tested as well as the number.
    if (param && (r.Violated[k] || r.Count[k] != 0))
      Field(field("Count", k), r.Count[k]);
    if (param && r.Unknown[k])
      Field(field("Unknown", k), true);
  }
}

// The images must stand in the order of the enumerators, since the value is the index; c must lie
// in 0 .. 3. The returned view outlives the local array because it points at a string literal.
std::string_view Casing_Image(Casing::Casing_Type c) {
  constexpr std::string_view images[] = {"All_Upper_Case", "All_Lower_Case", "Mixed_Case",
                                         "Unknown"};
  return images[c];
}

void Dump_ALI(ALI_Id a) {
  const ALI_Record& r = ALIs[a];
  Header("ALIs", a);
  Field_Name("ALI_File_Name", r.ALI_File_Name);
  Field_Name("Object_Full_Name", r.Object_Full_Name);
  Field_Name("Source_File", r.Source_File);
  // The text is cut by Version_Length, not by a terminator: Scan fills the array with blanks and
  // Scan_V_Line stores no zero at the end. The quotation marks make trailing blanks visible.
  Field("Version_Text",
        "\"" +
            Escaped(std::string_view(r.Version_Text, static_cast<std::size_t>(r.Version_Length))) +
            "\"");
  // Counts stored characters, not printed ones: a single byte E9 counts 1 here but takes four
  // characters above.
  Field("Version_Length", r.Version_Length);
  Field("SAL_Interface", r.SAL_Interface);
  // Ranges are inclusive, and an empty one has its last below its first. A file without U lines
  // keeps No_Unit_Id as first and gets -1 as last; one without D lines, read when Sdep ends at row
  // 5, shows 6 and 5.
  Field("First_Unit", r.First_Unit);
  Field("Last_Unit", r.Last_Unit);
  Field("First_Sdep", r.First_Sdep);
  Field("Last_Sdep", r.Last_Sdep);
  // Indexed by the enumerator, so the order must stay None, Proc, Func.
  constexpr std::string_view mains[] = {"None", "Proc", "Func"};
  Field("Main_Program", mains[r.Main_Program]);
  // This and the next two values are -1 when the M line gave none.
  Field("Main_Priority", r.Main_Priority);
  Field("Main_CPU", r.Main_CPU);
  Field("Time_Slice_Value", r.Time_Slice_Value);
  Field_Char("WC_Encoding", r.WC_Encoding);
  Field_Char("Locking_Policy", r.Locking_Policy);
  Field_Char("Partition_Elaboration_Policy", r.Partition_Elaboration_Policy);
  Field_Char("Queuing_Policy", r.Queuing_Policy);
  Field_Char("Task_Dispatching_Policy", r.Task_Dispatching_Policy);
  Field("Compile_Errors", r.Compile_Errors);
  Field("Voleprove_Mode", r.Voleprove_Mode);
  Field("Interrupts_Default_To_System", r.Interrupts_Default_To_System);
  Field("No_Component_Reordering", r.No_Component_Reordering);
  Field("No_Object", r.No_Object);
  Field("Normalize_Scalars", r.Normalize_Scalars);
  Field_Char("Default_SSO", r.Default_SSO);
  Field("Unit_Exception_Table", r.Unit_Exception_Table);
  Field("Zero_Cost_Exceptions", r.Zero_Cost_Exceptions);
  Dump_Restrictions("Restrictions", r.Restrictions);
  Field("First_CUDA_Kernel", r.First_CUDA_Kernel);
  Field("Last_CUDA_Kernel", r.Last_CUDA_Kernel);
  Field("First_Interrupt_State", r.First_Interrupt_State);
  Field("Last_Interrupt_State", r.Last_Interrupt_State);
  Field("First_Specific_Dispatching", r.First_Specific_Dispatching);
  Field("Last_Specific_Dispatching", r.Last_Specific_Dispatching);
  Field("Invocation_Graph_Encoding", Image(r.Invocation_Graph_Encoding));
}

void Dump_Unit(Unit_Id u) {
  const Unit_Record& r = Unit[u];
  Header("Unit", u);
  Field("Owning_ALI", r.Owning_ALI);
  Field_Name("Unit_Name", r.Unit_Name);
  Field_Name("Source_File", r.Source_File);
  Field("Preelaborable", r.Preelaborable);
  Field("No_Elab_Code", r.No_Elab_Code);
  Field("Pure", r.Pure);
  Field("Dynamic_Elab", r.Dynamic_Elab);
  Field("Elaborate_Body", r.Elaborate_Body);
  Field("Elab_Entity_Set", r.Elab_Entity_Set);
  Field("Has_RACW", r.Has_RACW);
  Field("Remote_Types", r.Remote_Types);
  Field("Serious_Errors", r.Serious_Errors);
  Field("Shared_Passive", r.Shared_Passive);
  Field("RCI", r.RCI);
  Field("Predefined", r.Predefined);
  Field("Internal", r.Internal);
  Field("First_With", r.First_With);
  Field("Last_With", r.Last_With);
  // The units of one file share the same first argument, because Scan passes the row of the file's
  // first A line to all of them.
  Field("First_Arg", r.First_Arg);
  Field("Last_Arg", r.Last_Arg);
  // A unit without constructs shows the next free row as first and No_IC_Id as last, unlike the
  // With range, whose last is the table's last row. The relations follow the same pattern.
  Field("First_Invocation_Construct", r.First_Invocation_Construct);
  Field("Last_Invocation_Construct", r.Last_Invocation_Construct);
  Field("First_Invocation_Relation", r.First_Invocation_Relation);
  Field("Last_Invocation_Relation", r.Last_Invocation_Relation);
  // The order must match the enumerators. Scan sets the final type after the last U line: with
  // several units the first is Is_Body and the rest Is_Spec. A row left by a reading that failed
  // earlier still shows Is_Spec_Only.
  constexpr std::string_view types[] = {"Is_Spec", "Is_Body", "Is_Spec_Only", "Is_Body_Only"};
  Field("Unit_Type", types[r.Unit_Type]);
  Field("Is_Generic", r.Is_Generic);
  Field_Char("Unit_Kind", r.Unit_Kind);
  // Exactly eight characters with no terminator, "00000000" when the U line has no version.
  // Scan_U_Line stores the seven after the first as they come, hence Escaped.
  Field("Version", Escaped(std::string_view(r.Version, 8)));
  Field("Identifier_Casing", Casing_Image(r.Identifier_Casing));
  Field("Keyword_Casing", Casing_Image(r.Keyword_Casing));
  Field("Elab_Position", r.Elab_Position);
  Field("Init_Scalars", r.Init_Scalars);
  Field("SAL_Interface", r.SAL_Interface);
  Field("Directly_Scanned", r.Directly_Scanned);
  Field("Body_Needed_For_SAL", r.Body_Needed_For_SAL);
  Field("Elaborate_Body_Desirable", r.Elaborate_Body_Desirable);
  Field_Char("Optimize_Alignment", r.Optimize_Alignment);
  Field("Has_Finalizer", r.Has_Finalizer);
  Field("Primary_Stack_Count", r.Primary_Stack_Count);
  Field("Secondary_Stack_Count", r.Secondary_Stack_Count);
}

void Dump_With(With_Id w) {
  const With_Record& r = Withs[w];
  Header("Withs", w);
  Field_Name("Unit_Name", r.Unit_Name);
  // This name and the next are <No_Name> when the line holds nothing but the unit name.
  Field_Name("Source_File", r.Source_File);
  Field_Name("ALI_File", r.ALI_File);
  Field("Elaborate", r.Elaborate);
  Field("Elaborate_All", r.Elaborate_All);
  Field("Elab_All_Desirable", r.Elab_All_Desirable);
  Field("Elab_Desirable", r.Elab_Desirable);
  Field("SAL_Interface", r.SAL_Interface);
  Field("Implicit_With", r.Implicit_With);
  Field("Limited_With", r.Limited_With);
}

void Dump_Sdep(Sdep_Id d) {
  const Sdep_Record& r = Sdep[d];
  Header("Sdep", d);
  Field_Name("Source_File", r.Source_File);
  // The stamp is in its expanded form: 980101120000 in the file is shown as 19980101120000, since
  // Scan_D_Line puts 19 before a stamp that starts with 7, 8 or 9.
  Field("Time_Stamp", Escaped(std::string_view(r.Time_Stamp.data(), r.Time_Stamp.size())));
  // Hexadecimal, as on the D line, so the value can be compared with the file by eye.
  Field("Checksum", Types::Hex_Image_Word(r.Checksum));
  Field("Dummy_Time_Stamp", r.Dummy_Time_Stamp);
  Field_Name("Subunit_Name", r.Subunit_Name);
  Field_Name("Unit_Name", r.Unit_Name);
  // Without a line and file reference at the end of the D line, this repeats Source_File and
  // Start_Line is 1.
  Field_Name("Reference_File", r.Reference_File);
  Field("Start_Line", r.Start_Line);
}

} // namespace

// Take the marks before a reading and pass them to Dump_Rows_Since after it. The values are
// matched to the members of Table_Marks by position, so the order must follow its declaration; two
// swapped marks of like type would compile and start the dump at wrong rows.
Table_Marks Mark_Tables() {
  return {ALIs.Last(),
          Cuda_Kernels.Last(),
          Unit.Last(),
          Interrupt_States.Last(),
          Priority_Specific_Dispatching.Last(),
          Withs.Last(),
          Args.Last(),
          Linker_Options.Last(),
          Notes.Last(),
          No_Deps.Last(),
          Sdep.Last(),
          Invocation_Constructs.Last(),
          Invocation_Relation.Last(),
          Invocation_Signatures.Last()};
}

// Prints the rows after each mark, table by table and not file by file. With a Unit mark of 4 and
// two units added, rows 5 and 6 appear; a table that did not grow prints nothing. Rows appended
// before a reading failed are included, since the marks do not depend on its result.
void Dump_Rows_Since(const Table_Marks& m) {
  for (ALI_Id a = m.ALIs + 1; a <= ALIs.Last(); ++a)
    Dump_ALI(a);
  for (Int k = m.Cuda_Kernels + 1; k <= Cuda_Kernels.Last(); ++k) {
    Header("Cuda_Kernels", k);
    Field_Name("Kernel", Cuda_Kernels[k]);
  }
  for (Unit_Id u = m.Unit + 1; u <= Unit.Last(); ++u)
    Dump_Unit(u);
  for (Int i = m.Interrupt_States + 1; i <= Interrupt_States.Last(); ++i) {
    Header("Interrupt_States", i);
    Field("Interrupt_Number", Interrupt_States[i].Interrupt_Number);
    Field_Char("State", Interrupt_States[i].State);
    Field("Pragma_Line", Interrupt_States[i].Pragma_Line);
  }
  for (Int i = m.Priority_Specific_Dispatching + 1; i <= Priority_Specific_Dispatching.Last();
       ++i) {
    const Specific_Dispatching_Record& r = Priority_Specific_Dispatching[i];
    Header("Priority_Specific_Dispatching", i);
    Field_Char("Dispatching_Policy", r.Dispatching_Policy);
    Field("First_Priority", r.First_Priority);
    Field("Last_Priority", r.Last_Priority);
    Field("Pragma_Line", r.Pragma_Line);
  }
  for (With_Id w = m.Withs + 1; w <= Withs.Last(); ++w)
    Dump_With(w);
  for (Arg_Id a = m.Args + 1; a <= Args.Last(); ++a) {
    Header("Args", a);
    Field("Text", "\"" + Escaped(Args[a].View()) + "\"");
  }
  for (Int l = m.Linker_Options + 1; l <= Linker_Options.Last(); ++l) {
    Header("Linker_Options", l);
    // Scan_L_Lines joins a unit's L lines into one name with a zero character after each, so lines
    // holding -lm and -lc show as -lm{00}-lc{00}.
    Field_Name("Option_Text", Linker_Options[l].Option_Text);
    Field("Option_Unit", Linker_Options[l].Option_Unit);
    Field("Internal_File", Linker_Options[l].Internal_File);
  }
  for (Int n = m.Notes + 1; n <= Notes.Last(); ++n) {
    const Note_Record& r = Notes[n];
    Header("Notes", n);
    Field_Char("Note_Kind", r.Note_Kind);
    Field("Source_Line", r.Source_Line);
    Field("Source_Column", r.Source_Column);
    // The unit's own source file unless the N line names another.
    Field_Name("Source_File", r.Source_File);
    Field_Name("Argument_Text", r.Argument_Text);
  }
  for (Int n = m.No_Deps + 1; n <= No_Deps.Last(); ++n) {
    Header("No_Deps", n);
    Field("ALI", No_Deps[n].ALI);
    Field_Name("Unit_Name", No_Deps[n].Unit_Name);
  }
  for (Sdep_Id d = m.Sdep + 1; d <= Sdep.Last(); ++d)
    Dump_Sdep(d);
  for (IC_Id c = m.Invocation_Constructs + 1; c <= Invocation_Constructs.Last(); ++c) {
    const Invocation_Construct_Record& r = Invocation_Constructs[c];
    Header("Invocation_Constructs", c);
    Field("Body_Placement", Image(r.Body_Placement));
    Field("Kind", Image(r.Kind));
    // A row number of Invocation_Signatures, as are Invoker and Target below; the names themselves
    // are in that table's rows.
    Field("Signature", r.Signature);
    Field("Spec_Placement", Image(r.Spec_Placement));
  }
  for (IR_Id r = m.Invocation_Relation + 1; r <= Invocation_Relation.Last(); ++r) {
    const Invocation_Relation_Record& rec = Invocation_Relation[r];
    Header("Invocation_Relation", r);
    // The word "none" in the file shows as <No_Name>, because Scan_G_Line replaces it;
    // Scan_Signature does the same for Locations.
    Field_Name("Extra", rec.Extra);
    Field("Invoker", rec.Invoker);
    Field("Kind", Image(rec.Kind));
    Field("Target", rec.Target);
  }
  for (IS_Id s = m.Invocation_Signatures + 1; s <= Invocation_Signatures.Last(); ++s) {
    Header("Invocation_Signatures", s);
    Field("Column", Invocation_Signatures[s].Column);
    Field("Line", Invocation_Signatures[s].Line);
    Field_Name("Locations", Invocation_Signatures[s].Locations);
    Field_Name("Name", Invocation_Signatures[s].Name);
    Field_Name("Scope", Invocation_Signatures[s].Scope);
  }
}

// These values belong to the process, not to one file, and no mark limits them. Two dumps are
// comparable only if the readings before them started from the same state.
void Dump_Settings() {
  Output::Write_String("Settings");
  Output::Write_End_Of_Line();
  Field("Dynamic_Elaboration_Checks_Specified", Dynamic_Elaboration_Checks_Specified);
  Field_Char("Locking_Policy_Specified", Locking_Policy_Specified);
  // Set by a P line without NS, so it can be True together with Normalize_Scalars_Specified once
  // one file had NS and another had not.
  Field("No_Normalize_Scalars_Specified", No_Normalize_Scalars_Specified);
  Field("No_Object_Specified", No_Object_Specified);
  Field("No_Component_Reordering_Specified", No_Component_Reordering_Specified);
  Field("Voleprove_Mode_Specified", Voleprove_Mode_Specified);
  Field("Interrupts_Default_To_System_Specified", Interrupts_Default_To_System_Specified);
  Field("Normalize_Scalars_Specified", Normalize_Scalars_Specified);
  Field_Char("Partition_Elaboration_Policy_Specified", Partition_Elaboration_Policy_Specified);
  Field_Char("Queuing_Policy_Specified", Queuing_Policy_Specified);
  Field("Default_SSO_Specified", Default_SSO_Specified);
  Field_Char("Task_Dispatching_Policy_Specified", Task_Dispatching_Policy_Specified);
  Field("Unreserve_All_Interrupts_Specified", Unreserve_All_Interrupts_Specified);
  Field("Exception_Mechanism_Specified", Exception_Mechanism_Specified);
  // Set anew at the start of each Scan, so it refers to the latest file, unlike the flags around
  // it that stay set.
  Field("First_Sdep_Entry", First_Sdep_Entry);
  Field("Stack_Check_Switch_Seen", Stack_Check_Switch_Seen);
  Field("Initialize_Scalars_Used", Initialize_Scalars_Used);
  Field("Current_Invocation_Graph_Encoding", Image(Current_Invocation_Graph_Encoding));
  Field("Detect_Blocking", Opt::Detect_Blocking);
  Field("No_Run_Time_Mode", Opt::No_Run_Time_Mode);
  Field("Configurable_Run_Time_Mode", Opt::Configurable_Run_Time_Mode);
  Field("Sec_Stack_Used", Opt::Sec_Stack_Used);
  // Limits here are the smallest of the files read: 5 and then 3 gives 3. Counts are the largest
  // or the sum, depending on the kind.
  Dump_Restrictions("Cumulative_Restrictions", Cumulative_Restrictions);
  // The position of the walk is kept in the table itself, so nothing in the loop may start another
  // walk over it. Lines come in the table's own order, and an empty table prints none.
  for (bool present = Referenced_Versions.Get_First(); present;
       present = Referenced_Versions.Get_Next())
    Field("Referenced_Versions", "\"" + Escaped(Referenced_Versions.Current_Key()) + "\"");
}

} // namespace ALI
