// The name table: identifiers of one-character names, lookup and entry, the empty name,
// per-name data, buffer overflows, long names, the debug output and the statistics.
#include "ada/frontend/namet.h"
#include "ada/frontend/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Namet;
using Frontend_Test::Capture;

// The exact counts and identifiers compared below hold only for a freshly initialized name table,
// so the set-up runs again before each test.
class Names : public ::testing::Test {
protected:
  void SetUp() override {
    Types::Initialize();
    Start();
    Initialize();
  }
};

TEST_F(Names, OneCharacterNamesNeedNoEntry) {
  Int count = Name_Entries_Count();
  EXPECT_EQ(count, 256);
  // The identifier of a one-character name is the first identifier plus the character code. 'a' is
  // 97, which puts the first identifier at -399'999'997, and 'A' (65) then gives -399'999'932.
  EXPECT_EQ(Lookup_Or_Enter_Name_From_String("a"), -399'999'900);
  EXPECT_EQ(Lookup_Or_Enter_Name_From_String("A"), -399'999'932);
  EXPECT_EQ(Name_Entries_Count(), count);
  EXPECT_EQ(Name_As_String(-399'999'900), "a");
  EXPECT_EQ(Name_Length(First_Name_Id), 1);
  // 256 names of two bytes each fill positions 0 to 511.
  EXPECT_EQ(Name_Chars.Last(), 511); // each character and its NUL
}

TEST_F(Names, LookupEnterAndCompare) {
  Name_Buffer.Length = 0;
  Add_Str_To_Name_Buffer("ab");
  Name_Id first = Lookup_Or_Enter_Name(Name_Buffer);
  Name_Id again = Lookup_Or_Enter_Name_From_String("ab");
  // Enter_New_Name adds an entry without looking for an equal one, so the same spelling now has
  // two identifiers and only Names_Equal can tell that they match.
  Name_Id fresh = Enter_New_Name(Name_Buffer);
  EXPECT_EQ(first, again);
  // The second lookup added nothing. The table grew by "ab" and its duplicate, which leaves the
  // first one just before the last.
  EXPECT_EQ(first, Last_Name_Id() - 1);
  EXPECT_NE(fresh, first);
  EXPECT_TRUE(Names_Equal(first, fresh));
  EXPECT_FALSE(Names_Equal(first, Lookup_Or_Enter_Name_From_String("ba")));
  // Characters, then a NUL; the client fields start at 0.
  const Name_Entry& e = Name_Entries[first];
  // Chars_Index is the position before the first character, hence the + 1.
  EXPECT_EQ(std::string(&Name_Chars[e.Chars_Index + 1], 3), std::string("ab\0", 3));
  EXPECT_EQ(Get_Byte_Info(first), 0);
  EXPECT_EQ(Get_Int_Info(first), 0);
  EXPECT_FALSE(Get_Flag_Bit_1(first) || Get_Flag_Bit_2(first) || Get_Flag_Bit_3(first));
  EXPECT_EQ(Last_Two_Characters(first), "ab");
  // A one-character name has no last two characters, and the result is two NULs rather than an
  // error.
  EXPECT_EQ(Last_Two_Characters(First_Name_Id + 'x'), std::string(2, '\0'));
}

TEST_F(Names, EmptyNameIsFoundAgainInChainZero) {
  Name_Id empty = Lookup_Or_Enter_Name_From_String("");
  EXPECT_EQ(Name_Length(empty), 0);
  EXPECT_EQ(Lookup_Or_Enter_Name_From_String(""), empty);
  EXPECT_EQ(Name_As_String(empty), "");
}

// The second pass starts after all 20000 names are in, so an identifier that shifted while the
// table grew would show up here.
TEST_F(Names, ManyNamesKeepTheirIdentifiers) {
  std::vector<Name_Id> ids;
  for (int i = 0; i < 20000; ++i)
    ids.push_back(Lookup_Or_Enter_Name_From_String("name_" + std::to_string(i)));
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(Lookup_Or_Enter_Name_From_String("name_" + std::to_string(i)), ids[i]);
    ASSERT_EQ(Name_As_String(ids[i]), "name_" + std::to_string(i));
  }
}

TEST_F(Names, PerNameDataAndTheirChecks) {
  Name_Id id = Lookup_Or_Enter_Name_From_String("data");
  Set_Flag_Bit_2(id, true);
  // 200 does not fit in a signed byte, so this also checks that the value is not read back as
  // negative.
  Set_Byte_Info(id, 200);
  Set_Int_Info(id, -7);
  EXPECT_TRUE(Get_Flag_Bit_2(id));
  EXPECT_FALSE(Get_Flag_Bit_1(id) || Get_Flag_Bit_3(id));
  EXPECT_EQ(Get_Byte_Info(id), 200);
  Reset_Name_Table();
  EXPECT_EQ(Get_Byte_Info(id), 0);
  EXPECT_EQ(Get_Int_Info(id), 0);
  EXPECT_TRUE(Get_Flag_Bit_2(id)); // flags stay
  const Name_Id bad = Last_Name_Id() + 1;
  const std::string a = "ADA.ASSERTIONS.ASSERTION_ERROR: ";
  // Each row pairs a call with the place its own assertion reports. No_Name and an identifier past
  // the end fail at the same check, namet:155, when the text of the name is wanted.
  struct {
    std::function<void()> call;
    const char* message;
  } checks[] = {
      {[&] { Get_Flag_Bit_1(bad); }, "namet:873"},
      {[&] { Set_Flag_Bit_1(bad, 1); }, "namet:1377"},
      {[&] { Get_Flag_Bit_2(bad); }, "namet:883"},
      {[&] { Set_Flag_Bit_2(bad, 1); }, "namet:1387"},
      {[&] { Get_Flag_Bit_3(bad); }, "namet:893"},
      {[&] { Set_Flag_Bit_3(bad, 1); }, "namet:1397"},
      {[&] { Get_Byte_Info(bad); }, "namet:903"},
      {[&] { Set_Byte_Info(bad, 1); }, "namet:1407"},
      {[&] { Get_Int_Info(bad); }, "namet:913"},
      {[&] { Set_Int_Info(bad, 1); }, "namet:1417"},
      {[&] { Name_As_String(No_Name); }, "namet:155"},
      {[&] { Names_Equal(id, bad); }, "namet:155"},
  };
  for (const auto& c : checks)
    EXPECT_EQ(Capture(c.call).Raised, a + c.message);
  // The length of 5 shows that loading empties the buffer before it checks the identifier: after
  // the failure it is 0.
  Name_Buffer.Length = 5;
  EXPECT_EQ(Capture([&] { Load_Name_Into_Buffer(bad); }).Raised, a + "namet:155");
  EXPECT_EQ(Name_Buffer.Length, 0);
}

TEST_F(Names, BufferOperations) {
  Bounded_String<4096> b;
  Append_Nat(b, 0);
  Append_Char(b, '-');
  Append_Nat(b, 1000);
  // Positions count from 1. "0-1000" becomes "<>0-1000", inserting at Length + 1 appends the bar,
  // and inserting an empty string changes nothing, which leaves 9 characters.
  Insert_String(b, "<>", 1);
  Insert_String(b, "|", b.Length + 1);
  Insert_String(b, "", 2);
  EXPECT_EQ(Buffer_To_String(b), "<>0-1000|");
  Name_Buffer.Length = 0;
  Add_Nat_To_Name_Buffer(2147483647);
  Append_Name_To_Name_Buffer(Lookup_Or_Enter_Name_From_String("xy"));
  Insert_String_In_Name_Buffer("_", 3);
  // Ten digits and "xy" make 12 characters, and the underscore goes in before the third, giving
  // 13.
  EXPECT_EQ(Buffer_To_String(Name_Buffer), "21_47483647xy");
  Append_Buffer(b, Name_Buffer);
  EXPECT_EQ(b.Length, 9 + 13);
}

TEST_F(Names, BufferOverflow) {
  // One place is left: 'x' takes it and 'y' raises. Length has by then been advanced, so it stays
  // one past the maximum.
  Name_Buffer.Length = Name_Buffer_Max_Length - 1;
  Frontend_Test::Written w = Capture([] {
    Add_Char_To_Name_Buffer('x');
    Add_Char_To_Name_Buffer('y');
  });
  EXPECT_EQ(w.Out, "Name buffer overflow; Max_Length = 131064\n");
  EXPECT_EQ(w.Raised, "PROGRAM_ERROR: namet:117");
  EXPECT_EQ(Name_Buffer.Length, Name_Buffer_Max_Length + 1);
  Name_Buffer.Length = 0;
  // Length was just set to 0, yet the next append fails as on a full buffer, so poisoning must
  // change the length as well as the characters.
  Poison_Name_Buffer();
  EXPECT_EQ(Name_Buffer.Chars[131063], '!');
  w = Capture([] { Add_Char_To_Name_Buffer('z'); });
  EXPECT_EQ(w.Raised, "PROGRAM_ERROR: namet:117");
  Bounded_String<4096> small;
  // The message gives the capacity of the buffer concerned, and a whole string fails at another
  // place than a single character does.
  w = Capture([&] { Append_String(small, std::string(4097, 'q')); });
  EXPECT_EQ(w.Out, "Name buffer overflow; Max_Length = 4096\n");
  EXPECT_EQ(w.Raised, "PROGRAM_ERROR: namet:141");
  Name_Buffer.Length = 0;
}

// A name longer than a 16-bit count keeps its whole length.
TEST_F(Names, NamesBeyond32767Characters) {
  std::string text(40000, 'k');
  text += "end";
  Name_Id id = Lookup_Or_Enter_Name_From_String(text);
  EXPECT_EQ(Name_Length(id), 40003);
  EXPECT_EQ(Lookup_Or_Enter_Name_From_String(text), id);
  EXPECT_EQ(Name_As_String(id), text);
  // This name has the same length and differs in its last three characters alone, so the
  // comparison must reach the end.
  EXPECT_NE(Lookup_Or_Enter_Name_From_String(std::string(40003, 'k')), id);
}

TEST_F(Names, DebugOutput) {
  Name_Id id = Lookup_Or_Enter_Name_From_String("dbg");
  Frontend_Test::Written w = Capture([&] {
    Write_Name_Debug_Line(No_Name);
    Write_Name_Debug_Line(Error_Name);
    Write_Name_Debug_Line(-400'000'000);
    Write_Name_Debug_Line(id);
    // The quote is written on both sides and no line end follows, so the plain name continues on
    // the same line.
    Write_Name_For_Debug(id, "'");
    Write_Name(id);
    Output::Write_End_Of_Line();
  });
  EXPECT_EQ(w.Out, "<No_Name>\n<Error_Name>\n<invalid name -400000000>\ndbg\n'dbg'dbg\n");
}

TEST_F(Names, StatisticsWithFlagH) {
  Debug::Debug_Flag_H = true;
  // One-character names are in no hash chain, so there is nothing to average: the chain counts are
  // written, then an assertion stops the report.
  Frontend_Test::Written only_single = Capture([] { Finalize(); });
  Lookup_Or_Enter_Name_From_String("ab");
  Lookup_Or_Enter_Name_From_String("cd");
  Lookup_Or_Enter_Name_From_String("ef");
  Lookup_Or_Enter_Name_From_String("");
  // Three names of two characters and a NUL plus the empty name's NUL add 10 bytes to the initial
  // 512, giving 522. Four entries join the 256.
  Frontend_Test::Written stats = Capture([] { Finalize(); });
  Debug::Debug_Flag_H = false;
  EXPECT_EQ(only_single.Raised, "ADA.ASSERTIONS.ASSERTION_ERROR: namet:774");
  EXPECT_EQ(only_single.Out, "\nNumber of hash chains of length  0 = 65536\n\n");
  // Four chains of one name each: (1 + 1) x 100 probes each, 200 on average, "1.00".
  EXPECT_EQ(stats.Out, "\n"
                       "Number of hash chains of length  0 = 65532\n"
                       "Number of hash chains of length  1 = 4\n"
                       "\n"
                       "Average number of probes for lookup = 1.00\n"
                       "Max_Chain_Length = 1\n"
                       "Name_Chars'Length = 522\n"
                       "Name_Entries'Length = 260\n"
                       "Nsyms = 4\n");
  EXPECT_EQ(Capture([] { Finalize(); }).Out, ""); // without the flag
}

} // namespace
