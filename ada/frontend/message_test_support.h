// Test helpers of the message units: the name table, string table and character sets set up
// as a tool sets them, small source files written to a temporary directory and loaded into
// the source table with their line tables, instance copies of a loaded file, and the message
// buffer and insertion slots cleared before each test.
#pragma once

#include "ada/frontend/csets.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/stylesw.h"
#include "ada/frontend/targparm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

class Message_Test : public ::testing::Test {
protected:
  using Source_Ptr = Types::Source_Ptr;

  void SetUp() override {
    Types::Initialize();
    Namet::Start();
    Snames::Elaborate();
    Stringt::Start();
    Namet::Initialize();
    Snames::Initialize();
    Csets::Initialize();
    Stringt::Initialize();
    Uintp::Initialize();
    Sinput::Initialize();
    Erroutc::Start();
    Erroutc::Msg_Length = 0;
    Erroutc::Manual_Quoting = false;
    Erroutc::Flag_Source = Sinput::No_Source_File;
    for (auto& n : Errout::Msg_Insert_Name)
      n = Types::No_Name;
    for (auto& n : Errout::Msg_Insert_File)
      n = Types::No_Name;
    for (auto& n : Errout::Msg_Insert_Unit)
      n = Types::No_Name;
    for (auto& n : Errout::Msg_Insert_Node)
      n = Types::Empty;
    Errout::Class_Suffix_Pending = Errout::Omit_Instance_Location = false;
    char pattern[] = "/tmp/message-test-XXXXXX";
    Dir = ::mkdtemp(pattern);
  }
  void TearDown() override {
    Sinput::Free_Source_Buffers();
    for (const std::string& p : Paths)
      std::remove(p.c_str());
    ::rmdir(Dir.c_str());
    Opt::Warning_Handling = Opt::Normal;
    Opt::Terse_Messages = Opt::Style_Checking = false;
    Opt::Warning_As_Error_Patterns.clear();
    Stylesw::Reset_Options();
    Targparm::Target_Run_Time_Name = Types::No_Name;
  }

  // Writes TEXT to NAME in the test's directory and loads it with its line table.
  Sinput::Source_File_Index Load(const std::string& name, const std::string& text) {
    std::string path = Dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    Paths.push_back(path);
    Sinput::Source_File_Index x = Sinput::C::Load_File(path);
    Sinput::Current_Source_File = x;
    Sinput::Current_Source_Text = Sinput::Source_File[x].Source_Text;
    for (Source_Ptr p = Sinput::First_Source_Ptr(x); p < Sinput::Last_Source_Ptr(x);)
      if (Sinput::Current_Source_Text[p] == '\n')
        Sinput::Skip_Line_Terminators(p);
      else
        ++p;
    return x;
  }

  // A copy of file X made by the instantiation at WHERE: its own locations, X's characters
  // and one line.
  static Sinput::Source_File_Index Instance_Of(Sinput::Source_File_Index x, Source_Ptr where) {
    Sinput::Source_File_Record copy = Sinput::Source_File[x];
    Sinput::Source_File_Index last = Sinput::Last_Source_File();
    Source_Ptr lo = (Sinput::Source_File[last].Source_Last + Sinput::Chunk_Size) /
                    Sinput::Chunk_Size * Sinput::Chunk_Size;
    auto* bounds = static_cast<Sinput::Source_Bounds*>(std::malloc(sizeof(Sinput::Source_Bounds)));
    *bounds = {lo, lo + (copy.Source_Last - copy.Source_First)};
    copy.Source_Text.Bounds = bounds;
    copy.Source_First = bounds->First;
    copy.Source_Last = bounds->Last;
    copy.Template = x;
    auto* lines = static_cast<Source_Ptr*>(std::malloc(sizeof(Source_Ptr)));
    lines[0] = lo;
    copy.Lines_Table = lines;
    copy.Lines_Table_Max = 1;
    copy.Last_Source_Line = 1;
    copy.Logical_Lines_Table = nullptr;
    Sinput::Instances.Append(where);
    copy.Instance = Sinput::Instances.Last();
    Sinput::Source_File.Append(copy);
    Sinput::Source_File_Index made = Sinput::Last_Source_File();
    Sinput::Source_File[made].Index = made;
    Sinput::Set_Chunk_Map(made);
    return made;
  }

  // The location of the first character of LINE in file X.
  static Source_Ptr At_Line(Sinput::Source_File_Index x, Types::Int line) {
    return Sinput::Line_Start_Of_Line(line, x);
  }

  static Types::Name_Id Name(std::string_view text) {
    return Namet::Lookup_Or_Enter_Name_From_String(text);
  }

  std::string Dir;
  std::vector<std::string> Paths;
};
