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
#include "ada/frontend/sinput_test_support.h"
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
    Frontend_Test::Scan_Line_Feeds(x);
    return x;
  }

  // A copy of file X made by the instantiation at WHERE: its own locations, X's characters
  // and one line.
  static Sinput::Source_File_Index Instance_Of(Sinput::Source_File_Index x, Source_Ptr where) {
    Sinput::Source_File_Index made = Frontend_Test::Copy_Of_File(x);
    Sinput::Instances.Append(where);
    Sinput::Source_File[made].Instance = Sinput::Instances.Last();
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
