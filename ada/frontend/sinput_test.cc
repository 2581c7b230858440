// The source-file table's memory: texts loaded, line tables grown past their first size
// (the logical one too, whatever made it), trimmed and freed, and loaded again from 0.
#include "ada/frontend/namet.h"
#include "ada/frontend/sinput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using namespace Sinput;

class Sinput_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    Initialize();
    char pattern[] = "/tmp/sinput-test-XXXXXX";
    Dir = ::mkdtemp(pattern);
  }
  void TearDown() override {
    Free_Source_Buffers();
    for (const std::string& file : Made)
      std::remove(file.c_str());
    ::rmdir(Dir.c_str());
  }
  std::string File(const std::string& name, const std::string& text) {
    std::string path = Dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    Made.push_back(path);
    return path;
  }
  // Every line terminator through Skip_Line_Terminators, as a scanner passes them.
  static void Scan(Source_File_Index x) {
    Current_Source_File = x;
    Current_Source_Text = Source_File[x].Source_Text;
    for (Source_Ptr p = First_Source_Ptr(x); p < Last_Source_Ptr(x);)
      if (Current_Source_Text[p] == '\n')
        Skip_Line_Terminators(p);
      else
        ++p;
  }

  std::string Dir;
  std::vector<std::string> Made;
};

std::string Lines(int count) {
  std::string text;
  for (int j = 1; j <= count; ++j)
    text += "line " + std::to_string(j) + "\n";
  return text;
}

TEST_F(Sinput_Test, LinesGrowTrimAndFree) {
  Source_File_Index a = C::Load_File(File("a.adb", Lines(1200)));
  Source_File_Index b = C::Load_File(File("b.adb", "x\ny\n"));
  ASSERT_EQ(a, 1);
  ASSERT_EQ(b, 2);
  Scan(a);
  EXPECT_EQ(Last_Source_Line(a), 1200);
  EXPECT_EQ(Source_File[a].Lines_Table_Max, 2000);
  Source_Ptr last_line = Line_Start_Of_Line(1200, a);
  EXPECT_EQ(Physical_Line_Number(last_line + 3), 1200);
  EXPECT_EQ(Column_Number_Of(last_line + 3), 4);
  Trim_Line_Table(a);
  EXPECT_EQ(Source_File[a].Lines_Table_Max, 1200);
  EXPECT_EQ(First_Source_Ptr(b) % Chunk_Size, 0);
  EXPECT_GT(First_Source_Ptr(b), Last_Source_Ptr(a));

  Free_Source_Buffers();
  EXPECT_EQ(Last_Source_File(), 0);
  Source_File_Index again = C::Load_File(Made[1]);
  EXPECT_EQ(again, 1);
  EXPECT_EQ(First_Source_Ptr(again), 0);
  EXPECT_EQ(Last_Source_Ptr(again), 4);
}

TEST_F(Sinput_Test, LogicalLinesGrowWithTheLineTable) {
  // A first Source_Reference pragma without a file name makes the logical table; the lines
  // recorded afterwards, well past the first 500, are numbered on from it.
  Source_File_Index x = C::Load_File(File("r.adb", Lines(700)));
  Current_Source_File = x;
  Current_Source_Text = Source_File[x].Source_Text;
  Source_Ptr p = Line_Start_Of_Line(1, x) + 6;
  Skip_Line_Terminators(p);
  Record_Source_Reference(Types::No_Name, Namet::Lookup_Or_Enter_Name_From_String("r.adb"), 50, 2);
  Scan(x);
  EXPECT_EQ(Last_Source_Line(x), 700);
  // Without a file name the count of references stays 0, so the queries keep answering
  // physical lines, but the table is kept all the same.
  EXPECT_EQ(Logical_Of_Physical_Line(700, x), 700);
  const Types::Int* logical = Source_File[x].Logical_Lines_Table;
  EXPECT_EQ(logical[0], 0);
  EXPECT_EQ(logical[1], 50);
  EXPECT_EQ(logical[699], 748);
}

} // namespace
