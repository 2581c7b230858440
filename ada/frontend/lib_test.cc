// The units table: an empty table as every tool has it, names and their index, the units of
// locations and their order within an extended unit, serial numbers and token texts.
#include "ada/frontend/csets.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/tree/einfo_utils.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Lib;
using namespace Sinfo::Nodes;
using Types::No_Location;
using Types::Standard_Location;

// Failed checks are compared as whole texts: this exception name, then the source position that
// the check reports.
const std::string Assertion = "ADA.ASSERTIONS.ASSERTION_ERROR: ";

// Fixture whose tests each start with no units, so the first Unit_For call of a test makes unit 0,
// which is Main_Unit, and the next makes unit 1. Globals such as Semantic_Phase and Current_Unit
// live outside the tables, so tests that change those two put them back themselves.
class Units_Test : public Tree_With_Sources_Test {
protected:
  void SetUp() override {
    Tree_With_Sources_Test::SetUp();
    Csets::Initialize();
    Lib::Initialize();
  }
  // Locations run through all loaded files in one numbering, so First(x) + n stands for the
  // character at offset n of file x.
  static Types::Source_Ptr First(Sinput::Source_File_Index x) {
    return Sinput::Source_File[x].Source_First;
  }
  // Equal strings give equal ids, so names can be compared by id.
  static Name_Id Name(const std::string& s) { return Namet::Lookup_Or_Enter_Name_From_String(s); }
  // A unit named NAME for file X whose compilation unit holds a node of KIND at the file's
  // first location.
  Unit_Number Unit_For(Sinput::Source_File_Index x, const std::string& name, Node_Kind kind) {
    // Starting from the default record leaves every field not set below at its empty or zero
    // value.
    Unit_Info info = Default_Unit_Info();
    info.Source_Index = x;
    info.Unit_Name = Name(name);
    // The unit must exist before Set_Cunit below, because a write to a number outside the table is
    // dropped.
    Unit_Number u = Add_Unit(info);
    Node_Id cu = Atree::Create_Node(N_Compilation_Unit, First(x));
    // The kind of this inner node is what tells a body, a declaration and a subunit apart when
    // units are related to each other.
    Set_Unit(cu, Atree::Create_Node(kind, First(x)));
    Set_Cunit(u, cu);
    // The record leads from unit to file; this is the way back, from file to unit. Without it a
    // location in the file would read as Main_Unit, as the file r.ads shows in a test below.
    Sinput::Set_Unit_Of_File(x, u);
    return u;
  }
};

TEST_F(Units_Test, EmptyTableReadsDefaults) {
  EXPECT_EQ(Last_Unit(), -1);
  Node_Id e = Atree::Create_Entity(N_Defining_Identifier, 100);
  EXPECT_EQ(Unit_Of_Entity(e), Main_Unit);
  EXPECT_EQ(Source_Index_Of(Main_Unit), Sinput::No_Source_File);
  EXPECT_EQ(Cunit_Of(Main_Unit), Types::Empty);
  // Numbers past the end and below zero both read the default record.
  EXPECT_EQ(Unit_Name_Of(7), Types::No_Name);
  EXPECT_EQ(Error_State_Of(-3), 0);
  EXPECT_EQ(Version_Image(Main_Unit), "00000000");
  Set_Error_State(Main_Unit, 1); // nowhere to write: ignored
  EXPECT_EQ(Error_State_Of(Main_Unit), 0);
  // The serial number is kept in the record of Current_Unit. With no record the new value is not
  // stored, so each call counts from 0 again and gives 1.
  EXPECT_EQ(Next_Serial_Number(), 1);
  EXPECT_EQ(Next_Serial_Number(), 1);
  Types::Source_Ptr s = First(Load("p.ads", "package P is end;\n")) + 2;
  EXPECT_TRUE(Within_Extended_Main_Code(s));
  EXPECT_FALSE(Within_Extended_Main_Source(s)); // parsing, not in the main source
  Parsing_In_Main_Source = true;
  // Outside the semantic phase the flag alone decides the answer, so even No_Location counts as
  // main source.
  EXPECT_TRUE(Within_Extended_Main_Source(No_Location));

  // An empty node is a failed check while no serious error has been counted. Once one has, the
  // tree may be incomplete and the same call falls back to Main_Unit.
  EXPECT_EQ(Raised([] { Unit_Of_Cunit(Types::Empty); }), Assertion + "lib.adb:786");
  Erroutc::Serious_Error_Count = 1;
  EXPECT_EQ(Unit_Of_Cunit(Types::Empty), Main_Unit);
}

TEST_F(Units_Test, NamesAndTheirIndex) {
  auto x = Load("p.adb", "package body P is end;\n");
  Unit_Number u = Unit_For(x, "p%b", N_Package_Body);
  Unit_Number v = Unit_For(x, "q%s", N_Package_Declaration);
  EXPECT_EQ(Unit_Named(Name("p%b")), u);
  EXPECT_TRUE(Has_Unit_Named(Name("q%s")));
  EXPECT_FALSE(Has_Unit_Named(Name("r%s")));

  Rename_Unit(u, Name("q%s")); // owned by v: the index stays on v
  EXPECT_EQ(Unit_Name_Of(u), Name("q%s"));
  EXPECT_EQ(Unit_Named(Name("q%s")), v);
  EXPECT_FALSE(Has_Unit_Named(Name("p%b")));
  // The old name of u is indexed under v, so this rename has to find u by its number and not
  // through the index.
  Rename_Unit(u, Name("r%s"));
  EXPECT_EQ(Unit_Named(Name("r%s")), u);

  // Here u is 0 and the last unit is 1, and only the last unit may be dropped. The refused call
  // changes nothing, so dropping v still works.
  EXPECT_EQ(Raised([&] { Drop_Last_Unit(u); }), Assertion + "lib.adb:1136");
  Drop_Last_Unit(v);
  EXPECT_EQ(Last_Unit(), u);
  EXPECT_FALSE(Has_Unit_Named(Name("q%s")));
  // Dropping v removed its index entry, which leaves the name free for u.
  Enter_Unit_Name(u, Name("q%s"));
  EXPECT_EQ(Unit_Named(Name("q%s")), u);
  EXPECT_EQ(Unit_Of_Cunit(Cunit_Of(u)), u);
}

TEST_F(Units_Test, UnitsOfLocationsAndTheirOrder) {
  auto body = Load("p.adb", "package body P is end;\n");
  auto spec = Load("p.ads", "package P is end;\n");
  auto other = Load("q.ads", "package Q is end;\n");
  auto loose = Load("r.ads", "package R is end;\n");
  Unit_Number b = Unit_For(body, "p%b", N_Package_Body);
  Unit_Number s = Unit_For(spec, "p%s", N_Package_Declaration);
  Unit_Number q = Unit_For(other, "q%s", N_Package_Declaration);
  // This link joins body and spec into one extended unit; q.ads has no such link and stays
  // unrelated.
  Sinfo::Utils::Set_Spec_Unit_Of_Body(Cunit_Of(b), Cunit_Of(s));

  EXPECT_EQ(Source_Unit_Of(No_Location), Main_Unit);
  // No unit was made for r.ads, so its locations fall back to Main_Unit.
  EXPECT_EQ(Source_Unit_Of(First(loose) + 3), Main_Unit);
  EXPECT_EQ(Source_Unit_Of(First(spec) + 3), s);
  EXPECT_EQ(Code_Unit_Of(First(other)), q);

  // Within one file the offsets decide. Between a body and its spec the spec comes first whatever
  // the offsets and the load order: body + 5 against spec + 1 is After, although p.adb was loaded
  // first. No_Location is unrelated even to itself, while Standard_Location is the same as itself.
  struct Case {
    Types::Source_Ptr S1, S2;
    Extended_Order Want;
  } cases[] = {
      {First(body) + 2, First(body) + 2, Same},       {Standard_Location, Standard_Location, Same},
      {Standard_Location, First(body), Unrelated},    {No_Location, No_Location, Unrelated},
      {First(body) + 1, First(body) + 5, Before},     {First(body) + 5, First(body) + 1, After},
      {First(body) + 5, First(spec) + 1, After},      {First(spec) + 1, First(body) + 5, Before},
      {First(spec) + 1, First(other) + 1, Unrelated},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Extended_Unit_Order(c.S1, c.S2), c.Want) << c.S1 << " " << c.S2;

  Node_Id at_std = Atree::Create_Node(N_Null_Statement, Standard_Location);
  Node_Id at_none = Atree::Create_Node(N_Null_Statement, No_Location);
  Node_Id in_spec = Atree::Create_Node(N_Null_Statement, First(spec) + 4);
  EXPECT_TRUE(Same_Code_Unit(at_std, at_std));
  EXPECT_FALSE(Same_Code_Unit(at_std, in_spec));
  // Having no location is not a shared unit, so a node without one does not even match itself.
  EXPECT_FALSE(Same_Code_Unit(at_none, at_none));
  EXPECT_TRUE(Same_Source_Unit(in_spec, Cunit_Of(s)));

  // From here the source test goes by units and no longer by the parsing flag: the spec of the
  // main body is inside, the unrelated q.ads is not.
  Semantic_Phase = true;
  EXPECT_TRUE(Within_Extended_Main_Source(First(spec) + 2));
  EXPECT_FALSE(Within_Extended_Main_Source(First(other) + 2));
  EXPECT_TRUE(Within_Extended_Main_Code(First(spec) + 2));
  Semantic_Phase = false;
}

TEST_F(Units_Test, NestedSubunitsReplaceTheLongerNameFirst) {
  auto body = Load("p.adb", "package body P is procedure S is separate; end;\n");
  auto sub = Load("p-s.adb", "separate (P) procedure S is procedure T is separate; end;\n");
  auto subsub = Load("p-s-t.adb", "separate (P.S) procedure T is null; end;\n");
  Unit_For(body, "p%b", N_Package_Body);
  Unit_Number s = Unit_For(sub, "p.s%b", N_Subunit);
  Unit_Number t = Unit_For(subsub, "p.s.t%b", N_Subunit);
  // The stubs are the way up from a subunit: S hangs at offset 20 of the body, and T at offset 30
  // of S.
  Set_Corresponding_Stub(Unit(Cunit_Of(s)),
                         Atree::Create_Node(N_Subprogram_Body_Stub, First(body) + 20));
  Set_Corresponding_Stub(Unit(Cunit_Of(t)),
                         Atree::Create_Node(N_Subprogram_Body_Stub, First(sub) + 30));
  // T's stub lies in S, S's stub in P's body: both reach P's body and order there.
  EXPECT_EQ(Extended_Unit_Order(First(subsub) + 5, First(sub) + 2), After);
  EXPECT_EQ(Extended_Unit_Order(First(sub) + 2, First(subsub) + 5), Before);
  // T leads to offset 30 of S, and S to offset 20 of the body. Offset 40 lies past 20, so the body
  // location comes after.
  EXPECT_EQ(Extended_Unit_Order(First(body) + 40, First(subsub)), After);
  EXPECT_EQ(Top_Code_Unit_Of(First(subsub) + 1), Main_Unit);
}

TEST_F(Units_Test, SerialNumbersAndCounters) {
  auto x = Load("p.ads", "package P is end;\n");
  Unit_For(x, "p%s", N_Package_Declaration);
  EXPECT_EQ(Next_Serial_Number(), 1);
  // Raising to the current value is allowed. After 5 the next number is 6, and going back to 2
  // fails the check.
  Raise_Serial_Number(1);
  Raise_Serial_Number(5);
  EXPECT_EQ(Next_Serial_Number(), 6);
  EXPECT_EQ(Raised([] { Raise_Serial_Number(2); }), Assertion + "lib.adb:1228");
  Add_To_First_Counter(3);
  Add_To_First_Counter(4);
  // Amounts may be negative, and the counter may fall below zero.
  Add_To_Second_Counter(-2);
  EXPECT_EQ(First_Counter_Of(Main_Unit), 7);
  EXPECT_EQ(Second_Counter_Of(Main_Unit), -2);
  Set_Client_Value(Main_Unit, 9, 42);
  Set_Client_Value(Main_Unit, 3, 42); // not settable
  EXPECT_EQ(Client_Value_Of(Main_Unit, 9), 42);
  EXPECT_EQ(Client_Value_Of(Main_Unit, 3), 0);
  // The image is eight lower-case hexadecimal digits, padded with zeros, as the empty table
  // showed.
  Units[Main_Unit].Version = 0xDEADBEEF;
  EXPECT_EQ(Version_Image(Main_Unit), "deadbeef");
}

TEST_F(Units_Test, TokenTexts) {
  auto x = Load("p.ads", "Abc_1 := 'x' & \"q\"\"r\" + %ab%;\n");
  Unit_For(x, "p%s", N_Package_Declaration);
  Types::Source_Ptr f = First(x);
  // The text starts at the given location and never backs up, so offset 2 inside Abc_1 gives c_1.
  // A blank or a delimiter such as := gives an empty text whose last location is one before the
  // first: offset 5 ends at 4. A doubled quote is not joined, so the string at 15 stops at the
  // quote at 17.
  struct Case {
    int Offset;
    std::string Want;
    int Last_Offset;
  } cases[] = {
      {0, "Abc_1", 4}, {2, "c_1", 4},     {5, "", 4},       {6, "", 5},
      {9, "'x'", 11},  {15, "\"q\"", 17}, {24, "%ab%", 27},
  };
  for (const Case& c : cases) {
    Token_Text t = Token_Text_At(f + c.Offset);
    EXPECT_EQ(t.Text, c.Want) << c.Offset;
    EXPECT_EQ(t.First, f + c.Offset) << c.Offset;
    EXPECT_EQ(t.Last, f + c.Last_Offset) << c.Offset;
  }
}

TEST_F(Units_Test, Listings) {
  auto out = [](bool names_only) {
    return Frontend_Test::Capture([&] { List_Units(names_only); }).Out;
  };
  const std::string header =
      "\nUnit name                        File name                     Time stamp\n"
      "---------                        ---------                     ----------\n\n";
  EXPECT_EQ(out(false), header + "\n");
  EXPECT_EQ(out(true), "\n\n");

  auto spec = Load("p.ads", "package P is end;\n");
  auto body = Load("p.adb", "package body P is end;\n");
  auto lib = Load("a-textio.ads", "package Ada.Text_IO is end;\n");
  auto lng = Load("long.ads", "package Long is end;\n");
  Unit_For(body, "p%b", N_Package_Body);
  Unit_For(spec, "p%s", N_Package_Declaration);
  // Marking the unit internal keeps it out of the list of file names but not out of the full
  // listing.
  Units[Unit_For(lib, "ada.text_io%s", N_Package_Declaration)].Internal_Unit = true;
  Unit_For(lng, "a_rather_long_unit_name_abcd%s", N_Package_Declaration);
  auto file = [&](Sinput::Source_File_Index x) {
    Namet::Bounded_String<4096> b;
    Namet::Append_Name(b, Sinput::Full_File_Name_Of(x));
    return std::string(b.View());
  };
  // The file name column is 30 wide, so the stamp follows after 30 minus the name's length in
  // blanks. A blank stamp leaves nothing, since trailing blanks are dropped.
  auto stamp = [&](Sinput::Source_File_Index x) {
    Types::Time_Stamp t = Sinput::Time_Stamp_Of(x);
    std::string s(t.data(), t.size());
    return s.find_first_not_of(' ') == std::string::npos
               ? std::string()
               : std::string(30 - file(x).size(), ' ') + s;
  };
  EXPECT_EQ(out(true), "\n" + file(lng) + "\n" + file(spec) + "\n" + file(body) + "\n\n");
  std::string listing = out(false);
  // The 35-character name pushes its file name to the next line after 33 blanks.
  EXPECT_NE(
      listing.find("A_Rather_Long_Unit_Name_Abcd (spec)\n" + std::string(33, ' ') + file(lng)),
      std::string::npos)
      << listing;
  EXPECT_LT(listing.find("Ada.Text_Io (spec)"), listing.find("P (spec)"));
  // The spec is listed before the body, although the body was entered first and p%b precedes p%s
  // character by character.
  EXPECT_LT(listing.find("P (spec)"), listing.find("P (body)"));
  // A file name of 30 or more characters puts the stamp on the next line (blank here: the
  // loaded texts carry none, and trailing blanks are dropped).
  EXPECT_NE(listing.find("Ada.Text_Io (spec)" + std::string(15, ' ') + file(lib) + "\n\n"),
            std::string::npos);
  // The padding in stamp is an unsigned subtraction that would wrap for a name longer than 30, so
  // the test stops here for longer names.
  ASSERT_LE(file(body).size(), 29u);
  EXPECT_TRUE(
      listing.ends_with("P (body)" + std::string(25, ' ') + file(body) + stamp(body) + "\n\n"))
      << listing;

  // Unit 1 is the spec, entered second. Its with clauses are asked for, but it has none, so a
  // single line comes out.
  EXPECT_EQ(Frontend_Test::Capture([&] { Dump_Unit(1, Cunit_Of(1), "> ", true); }).Out,
            "> P (spec), unit 1, " + std::to_string(Cunit_Of(1)) + "=N_COMPILATION_UNIT\n");
}

TEST_F(Units_Test, LockedTablesRefuseGrowth) {
  Stringt::Start();
  Stringt::Initialize();
  Add_Linker_Option(Stringt::Empty_String_Id);
  Add_Linker_Option(Stringt::Empty_String_Id);
  Lock_Tables();
  EXPECT_EQ(Linker_Option_Lines.Length, 2); // shrunk to the lines in use
  EXPECT_EQ(Raised([] { Add_Unit(Default_Unit_Info()); }),
            Assertion + "table.adb:75 instantiated at lib.ads:877");
  EXPECT_EQ(Raised([] { Add_Linker_Option(Stringt::Empty_String_Id); }),
            Assertion + "table.adb:75 instantiated at lib.ads:927");
  // Each way of growing a table has its own check, so the reported position differs between
  // appending, setting the last index and incrementing it.
  EXPECT_EQ(Raised([] { Load_Stack.Set_Last(0); }),
            Assertion + "table.adb:399 instantiated at lib.ads:983");
  EXPECT_EQ(Raised([] { Units.Increment_Last(); }),
            Assertion + "table.adb:116 instantiated at lib.ads:877");
  // The other tables are never locked.
  Record_Compilation_Switch("-O2");
  Add_Version_Reference(7);
  Unlock_Tables();
  // The refused additions left nothing behind, so the first unit made after unlocking is still
  // unit 0.
  EXPECT_EQ(Add_Unit(Default_Unit_Info()), Main_Unit);
  // Unlocking keeps the shrunk length of 2, so this third line makes the table grow, and to more
  // than the three lines in use.
  Add_Linker_Option(Stringt::Empty_String_Id);
  EXPECT_EQ(Linker_Option_Lines.Length, 5);
  EXPECT_EQ(Linker_Option_Lines.Last(), 3);

  Reset_Tables();
  // An empty table ends one below its first index: -1 for the units, which start at 0, and 0 for
  // tables that start at 1.
  EXPECT_EQ(Last_Unit(), -1);
  EXPECT_EQ(Linker_Option_Lines.Last(), 0);
  EXPECT_EQ(Last_Compilation_Switch(), 0);
  EXPECT_EQ(Version_Ref.Last(), 1); // kept
  Initialize();
  EXPECT_EQ(Version_Ref.Last(), 0);
}

TEST_F(Units_Test, CompilationSwitches) {
  EXPECT_EQ(Last_Compilation_Switch(), 0);
  EXPECT_TRUE(Compilation_Switch(1).Is_Null());
  // The rewrite needs the whole prefix in this exact case, so -fRT and -frts stay as they are. It
  // puts a dash in place of the f, which keeps the length and so the bounds.
  struct Case {
    std::string_view recorded, stored;
  } cases[] = {{"-fRTS=/opt/rts", "--RTS=/opt/rts"},
               {"-fRTS", "--RTS"},
               {"-fRT", "-fRT"},
               {"-fRTx=/opt", "-fRTx=/opt"},
               {"-frts=/opt", "-frts=/opt"},
               {"", ""},
               {"-gnatwa", "-gnatwa"}};
  for (const Case& c : cases)
    Record_Compilation_Switch(c.recorded);
  ASSERT_EQ(Last_Compilation_Switch(), 7);
  for (Int n = 1; n <= 7; ++n) {
    String_Ref r = Compilation_Switch(n);
    // An empty switch is still recorded, with bounds 1 .. 0; it is not the null reference.
    ASSERT_FALSE(r.Is_Null());
    EXPECT_EQ(r.Text(), cases[n - 1].stored);
    EXPECT_EQ(r.First(), 1);
    EXPECT_EQ(r.Last(), static_cast<Int>(cases[n - 1].stored.size()));
  }
  EXPECT_TRUE(Compilation_Switch(8).Is_Null());
  EXPECT_TRUE(Compilation_Switch(0).Is_Null());

  // A reference, not a copy; the bounds of the recorded string are kept.
  EXPECT_EQ(Compilation_Switch(2).Bounds, Compilation_Switch(2).Bounds);
  // Seven characters indexed from 5 end at 5 + 7 - 1 = 11.
  Record_Compilation_Switch("-fRTS=x", 5);
  EXPECT_EQ(Compilation_Switch(8).First(), 5);
  EXPECT_EQ(Compilation_Switch(8).Last(), 11);
  EXPECT_EQ(Compilation_Switch(8).Text(), "--RTS=x");

  Suspend_Switch_Recording();
  Record_Compilation_Switch("-O2");
  EXPECT_EQ(Last_Compilation_Switch(), 8);
  Resume_Switch_Recording();
  Record_Compilation_Switch("-O2");
  EXPECT_EQ(Last_Compilation_Switch(), 9);

  // Lock_Tables leaves this table open, so the lock is set by hand.
  Compilation_Switches.Locked = true;
  EXPECT_EQ(Raised([] { Record_Compilation_Switch("-g"); }),
            Assertion + "table.adb:116 instantiated at lib.ads:954");
  Compilation_Switches.Locked = false;
  EXPECT_EQ(Last_Compilation_Switch(), 9);
}

TEST_F(Units_Test, LinkerOptions) {
  Stringt::Start();
  Stringt::Initialize();
  // The result is the id of the string opened last, so each option must be finished before the
  // next is begun.
  auto option = [](std::string_view text) {
    Stringt::Open_String_Entry();
    Stringt::Store_Chars(text);
    return Stringt::Last_String_Id();
  };
  auto options = [] {
    std::string all;
    for (Int j = 1; j <= Linker_Option_Lines.Last(); ++j)
      all += Stringt::String_To_Text(Linker_Option_Lines[j].Option) + "@" +
             std::to_string(Linker_Option_Lines[j].Owner_Unit) + " ";
    return all;
  };
  Replace_Or_Add_Linker_Option(option("-lfirst"), "-l"); // nothing to replace
  Current_Unit = 3;
  Add_Linker_Option(option("-L/a"));
  Add_Linker_Option(option("-L/b"));
  Current_Unit = 4;
  // Both -L lines match, and the lower-numbered one is rewritten. It keeps owner 3, although
  // Current_Unit is now 4.
  Replace_Or_Add_Linker_Option(option("-L/c"), "-L");
  Replace_Or_Add_Linker_Option(option("-lm"), "");
  // No line starts with -L/aa, so the option is appended, even though it does not start with that
  // prefix itself.
  Replace_Or_Add_Linker_Option(option("-L/d"), "-L/aa"); // longer than every line
  EXPECT_EQ(options(), "-lfirst@0 -L/c@3 -L/b@3 -lm@4 -L/d@4 ");
  Current_Unit = Main_Unit;
}

TEST_F(Units_Test, NotesOfTheMainCode) {
  auto main = Load("p.adb", "package body P is pragma Note; end;\n");
  auto other = Load("q.ads", "package Q is end;\n");
  auto instance = Load("i.adb", "package body I is pragma Note; end;\n");
  Unit_For(main, "p%b", N_Package_Body);
  Unit_For(other, "q%s", N_Package_Declaration);
  // The instance file is given to the main unit, so its unit alone would not keep its note out.
  Sinput::Set_Unit_Of_File(instance, Main_Unit);
  Semantic_Phase = true;
  Node_Id in_main = Atree::Create_Node(N_Pragma, First(main) + 18);
  Node_Id in_other = Atree::Create_Node(N_Pragma, First(other) + 2);
  Node_Id in_copy = Atree::Create_Node(N_Pragma, First(instance) + 18);
  Add_Note(in_main);
  Add_Note(in_other);
  // The copy of an instance in the main unit, instantiated there.
  Sinput::Instances.Append(First(main) + 5);
  Sinput::Source_File[instance].Instance = Sinput::Instances.Last();
  // The copy does count as main code, which shows that Add_Note turns it away for being in an
  // instance.
  EXPECT_TRUE(Within_Extended_Main_Code_Node(in_copy));
  Add_Note(in_copy);
  // Put back before the ASSERT below, which would leave the test early on failure.
  Semantic_Phase = false;
  ASSERT_EQ(Notes.Last(), 1);
  EXPECT_EQ(Notes[1], in_main);
}

} // namespace
