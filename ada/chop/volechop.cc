// The source splitter volechop: splits Ada source files that hold several compilation units
// into one file per unit, named by the compiler's file-naming rules. It reads no Ada itself:
// the compiler driver lists every unit of an input with its line, byte offset and file name,
// and each unit's bytes are copied into its own file, optionally preceded by a
// Source_Reference pragma that points back into the input.
//
// Messages go to standard error, the lines about written files to standard output. Every
// error sets the exit status to 1; with -x the first one ends the run.
#include "ada/chop/volechop.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/tempdir.h"
#include "ada/frontend/types.h"
#include "ada/frontend/version_info.h"
#include "ada/make/switch.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/getopt.h"
#include "ada/rtl/os_lib.h"
#include "ada/rtl/replacement_file.h"
#include "ada/rtl/startup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Volechop {

namespace {

namespace CL = Ada::Command_Line;
namespace OS = System::OS_Lib;
namespace VCL = Vole::Command_Line;

constexpr std::string_view Config_File_Name = "vole.adc";
// The line field of a Source_Reference pragma has six digits.
constexpr int64_t Max_Reference_Line = 999'999;

// --- Switch settings

bool Compilation_Mode = false;
bool Quiet_Mode = false;
bool Verbose_Mode = false;
bool Overwrite_Files = false;
bool Exit_On_Error = false;
bool Preserve_Mode = false;
bool Source_References = false;

std::string Compiler_Name;
std::vector<std::string> Compiler_Switches; // the -vole switches and the krunch switch
std::string Output_Directory;               // empty or ending with '/'

struct Input_File {
  std::string Name;
  std::optional<std::string> SR_Name; // from the input's own Source_Reference pragma
  std::string Contents;
  std::string_view Line_Terminator = "\n";
};
std::vector<Input_File> Inputs;

struct Unit_Row {
  std::string File_Name;
  std::size_t Input = 0; // index in Inputs
  int64_t Start_Line = 0;
  int64_t Offset = 0;
  int64_t Length = 0;
  bool Has_SR = false;
  bool Skipped = false; // an earlier duplicate, with -w
};
std::vector<Unit_Row> Units;

int Warning_Count = 0;

// --- Messages

void Line(bool to_error, std::string_view text) {
  if (to_error)
    Output::Use_Standard_Error();
  else
    Output::Use_Standard_Output();
  Output::Write_Text_Line(text);
}

[[noreturn]] void Stop() {
  Output::Use_Standard_Output();
  OS::OS_Exit(CL::Exit_Status());
}

void Error(std::string_view text) {
  Line(true, text);
  CL::Set_Exit_Status(1);
  if (Exit_On_Error)
    Stop();
}

[[noreturn]] void Stop_Nothing_Written() {
  Line(true, "no source files written");
  Stop();
}

void Usage() {
  Output::Use_Standard_Output();
  Output::Write_Text_Line("Usage: volechop [-c] [-h] [-k#] [-r] [-p] [-q] [-v] [-w] [-x] "
                          "[--KOB=xx] file [file ...] [dir]");
  Output::Write_End_Of_Line();
  Switch::Show_Version_And_Help_Lines();
  static constexpr const char* lines[] = {
      "  -c       compilation mode, configuration pragmas follow RM rules",
      "  -volexxx passes the -volexxx switch to vole parser",
      "  -h       help: output this usage information",
      "  -k#      krunch file names of generated files to no more than # characters",
      "  -k       krunch file names of generated files to no more than 8 characters",
      "  -p       preserve time stamp, output files will have same stamp as input",
      "  -q       quiet mode, no output of generated file names",
      "  -r       generate Source_Reference pragmas referencing original source file",
      "  -v       verbose mode, output version and generated commands",
      "  -w       overwrite existing filenames",
      "  -x       exit on error",
      "  --KOB=xx specify the path of the vole parser to be used",
      "",
      "  file...  list of source files to be chopped",
      "  dir      directory location for split files (default = current directory)",
  };
  for (const char* line : lines)
    Output::Write_Text_Line(line);
}

void Banner() {
  Output::Use_Standard_Output();
  Switch::Show_Version_Banner("VOLECHOP", "1998", Version_Info::Version_String());
}

// --- Files

bool Read_Whole_File(const std::string& name, std::string& contents) {
  const OS::File_Descriptor fd = OS::Open_Read(name);
  if (fd == OS::Invalid_FD)
    return false;
  contents.clear();
  char buffer[65536];
  long count;
  while ((count = OS::Read(fd, buffer, sizeof buffer)) > 0)
    contents.append(buffer, static_cast<std::size_t>(count));
  // The reason of a failed read is what the caller reports.
  const int error = errno;
  OS::Close(fd);
  errno = error;
  return count == 0;
}

// --- The command line

void Scan_Switches() {
  for (;;) {
    char c;
    try {
      c = VCL::Getopt("c vole? h k? p q r v w x -KOB=!");
    } catch (const Ada::Exceptions::Occurrence& e) {
      if (e.Id != VCL::Invalid_Switch && e.Id != VCL::Invalid_Parameter)
        throw;
      Line(true, "invalid switch -" + VCL::Full_Switch());
      CL::Set_Exit_Status(1);
      Stop();
    }
    switch (c) {
    case '\0':
      return;
    case 'c':
      Compilation_Mode = true;
      break;
    case 'h':
      Usage();
      Stop();
    case 'k': {
      const std::string& digits = VCL::Parameter();
      if (!std::all_of(digits.begin(), digits.end(),
                       [](unsigned char d) { return std::isdigit(d); })) {
        Line(true, "-k# requires numeric parameter");
        CL::Set_Exit_Status(1);
        Stop();
      }
      Compiler_Switches.push_back("-volek" + (digits.empty() ? std::string("8") : digits));
      break;
    }
    case 'p':
      Preserve_Mode = true;
      break;
    case 'q':
      Quiet_Mode = true;
      break;
    case 'r':
      Source_References = true;
      break;
    case 'v':
      if (VCL::Full_Switch() == "vole") {
        Compiler_Switches.push_back("-vole" + VCL::Parameter());
      } else {
        Verbose_Mode = true;
        Banner();
      }
      break;
    case 'w':
      Overwrite_Files = true;
      break;
    case 'x':
      Exit_On_Error = true;
      break;
    case '-':
      Compiler_Name = VCL::Parameter();
      break;
    default:
      break;
    }
  }
}

// The file arguments; the last becomes the output directory when it is one.
void Scan_Files() {
  std::vector<std::string> files;
  for (std::string name = VCL::Get_Argument(); !name.empty(); name = VCL::Get_Argument())
    files.push_back(std::move(name));
  if (!files.empty() && OS::Is_Directory(files.back())) {
    Output_Directory = files.back();
    if (Output_Directory.back() != OS::Directory_Separator)
      Output_Directory += OS::Directory_Separator;
    files.pop_back();
  }
  if (files.empty()) {
    if (CL::Argument_Count() == 0) {
      Usage();
    } else {
      Output::Use_Standard_Output();
      Output::Write_Text_Line("try \"volechop --help\" for more information.");
    }
    Stop();
  }
  bool all_there = true;
  for (const std::string& name : files) {
    if (OS::Is_Directory(name)) {
      Error(name + " is a directory, cannot be chopped");
      all_there = false;
    } else if (!OS::Is_Regular_File(name)) {
      Error(name + " not found");
      all_there = false;
    } else if (const std::string error = OS::Open_For_Reading_Error(name); !error.empty()) {
      // Said here, before the compiler is run on a file it could not read either.
      Error(name + ": " + error);
      all_there = false;
    }
  }
  if (!all_there)
    Stop();
  for (std::string& name : files)
    Inputs.push_back({std::move(name), std::nullopt, {}, "\n"});
}

// --- Configuration pragmas in compilation mode

bool Add_Configuration_Pragmas(const Input_File& input, std::string_view pragmas) {
  const std::string name(Config_File_Name);
  std::string text;
  if (OS::Is_Regular_File(name)) {
    if (!Read_Whole_File(name, text)) {
      Error("cannot read vole.adc");
      return false;
    }
    Line(false, "appending configuration pragmas from " + input.Name + " to vole.adc");
  } else {
    Line(false, "writing configuration pragmas from " + input.Name + " to vole.adc");
  }
  text += pragmas;
  const char* error = nullptr;
  {
    System::Replacement_File::File file(name);
    if (!file.Is_Open())
      error = "cannot create vole.adc";
    else if (!file.Write(text.data(), text.size()))
      error = "disk full writing vole.adc";
    else if (!file.Commit())
      error = "error writing vole.adc";
  }
  if (error) {
    Error(error);
    return false;
  }
  return true;
}

// --- One input

// The compiler's listing of INPUT in a temporary file, read back; false when it cannot be had.
bool Run_Compiler(const std::string& compiler, Input_File& input, std::string& listing) {
  OS::Argument_List arguments = {"-c", "-x", "ada", "-voles", "-voleu"};
  arguments.insert(arguments.end(), Compiler_Switches.begin(), Compiler_Switches.end());
  // A name that begins with '-' (given after "--") must not reach the compiler as a switch.
  arguments.push_back(input.Name.front() == '-' ? "./" + input.Name : input.Name);
  if (Verbose_Mode) {
    std::string command = Compiler_Name;
    for (const std::string& a : arguments)
      command += ' ' + a;
    Line(false, command);
  }
  const Tempdir::Temp_File temp = Tempdir::Create_Temp_File();
  if (temp.FD == OS::Invalid_FD) {
    Error("volechop: cannot create temporary file");
    return false;
  }
  const std::string temp_name = Namet::Name_As_String(temp.Name);
  const int status = OS::Spawn(compiler, arguments, temp.FD, false);
  OS::Close(temp.FD);
  // The temporary file is gone before any message, as -x may end the run at the first one.
  const bool there = OS::Is_Regular_File(temp_name);
  const bool read = there && Read_Whole_File(temp_name, listing);
  OS::Delete_File(temp_name);
  if (status != 0) {
    Error(input.Name + ": parse errors detected");
    Error(input.Name + ": chop may not be successful");
  }
  if (!read) {
    Error(there ? "volechop: error reading offset info" : "volechop: cannot access offset info");
    return false;
  }
  return true;
}

bool Parse_File(const std::string& compiler, std::size_t index) {
  Input_File& input = Inputs[index];
  std::string listing_text;
  if (!Run_Compiler(compiler, input, listing_text))
    return false;
  if (!Read_Whole_File(input.Name, input.Contents)) {
    Error(input.Name + ": " + std::strerror(errno));
    return false;
  }
  const std::size_t first_end = input.Contents.find('\n');
  if (first_end != std::string::npos && first_end > 0 && input.Contents[first_end - 1] == '\r')
    input.Line_Terminator = "\r\n";

  Listing listing;
  std::string bad_name;
  if (!Read_Listing(listing_text, static_cast<int64_t>(input.Contents.size()), listing, bad_name)) {
    if (!bad_name.empty())
      Error(input.Name + ": unit file name \"" + bad_name +
            "\" is not a plain file name, nothing written");
    else
      Error(input.Name + ": error parsing offset info");
    return false;
  }
  input.SR_Name = listing.SR_File_Name;

  // Each entry reaches to the next one, the last to the end of the input.
  const int64_t size = static_cast<int64_t>(input.Contents.size());
  auto end_of = [&](std::size_t j) {
    return j + 1 < listing.Units.size() ? listing.Units[j + 1].Offset : size;
  };
  std::string pragmas;
  bool any_pragmas = false, any_unit = false;
  const Listed_Unit* pending = nullptr; // configuration pragmas waiting for their unit
  std::size_t last_unit = 0;
  for (std::size_t j = 0; j < listing.Units.size(); ++j)
    if (listing.Units[j].Kind != Unit_Kind::Config_Pragmas)
      last_unit = j;
  for (std::size_t j = 0; j < listing.Units.size(); ++j) {
    const Listed_Unit& entry = listing.Units[j];
    if (entry.Kind == Unit_Kind::Config_Pragmas) {
      any_pragmas = true;
      if (Compilation_Mode)
        pragmas.append(input.Contents, static_cast<std::size_t>(entry.Offset),
                       static_cast<std::size_t>(end_of(j) - entry.Offset));
      else if (!pending)
        pending = &entry;
      continue;
    }
    any_unit = true;
    Unit_Row row{entry.File_Name, index, entry.Start_Line, entry.Offset, 0, entry.Has_SR, false};
    // In the default mode, pragmas in front of a unit go into that unit's file.
    if (pending) {
      row.Start_Line = pending->Start_Line;
      row.Offset = pending->Offset;
      pending = nullptr;
    }
    // The unit reaches to the next entry; pragmas after the last unit stay at the end of its
    // file in the default mode.
    int64_t end = end_of(j);
    if (!Compilation_Mode && j == last_unit)
      end = size;
    row.Length = end - row.Offset;
    Units.push_back(std::move(row));
  }
  if (any_pragmas && !any_unit && !Compilation_Mode)
    Error(input.Name + ": no units found (only pragmas)");
  if (Compilation_Mode && any_pragmas && !Add_Configuration_Pragmas(input, pragmas))
    return false;
  return true;
}

// --- Writing

std::string Output_Name(const Unit_Row& unit) {
  return Output_Directory + unit.File_Name;
}

std::string Reference_Pragma(const Unit_Row& unit) {
  const Input_File& input = Inputs[unit.Input];
  char line[8];
  std::snprintf(line, sizeof line, "%06lld", static_cast<long long>(unit.Start_Line));
  // The name is an Ada string literal: a quote inside is doubled.
  std::string literal;
  for (char c : input.SR_Name.value_or(input.Name)) {
    literal += c;
    if (c == '"')
      literal += '"';
  }
  return std::string("pragma Source_Reference (") + line + ", \"" + literal + "\");" +
         std::string(input.Line_Terminator);
}

// The error of writing UNIT's file, or empty; the fresh file is removed on failure.
std::string Write_Unit_File(const Unit_Row& unit, const std::string& name) {
  const Input_File& input = Inputs[unit.Input];
  const bool reference = Source_References && !unit.Has_SR;
  if (reference && unit.Start_Line > Max_Reference_Line)
    return "cannot write " + name + ": its first line " + std::to_string(unit.Start_Line) +
           " does not fit a Source_Reference pragma";
  System::Replacement_File::File file(name);
  if (!file.Is_Open())
    return "cannot create " + name;
  bool written = true;
  if (reference) {
    const std::string pragma = Reference_Pragma(unit);
    written = file.Write(pragma.data(), pragma.size());
  }
  written = written &&
            file.Write(input.Contents.data() + unit.Offset, static_cast<std::size_t>(unit.Length));
  if (!written)
    return "disk full writing " + name;
  if (!file.Commit(Preserve_Mode ? OS::File_Time_Stamp(input.Name) : OS::Invalid_Time))
    return "cannot create " + name;
  return {};
}

// False, with the error said, when UNIT's file was not written.
bool Write_Unit(const Unit_Row& unit) {
  const std::string name = Output_Name(unit);
  const std::string error = Write_Unit_File(unit, name);
  if (!error.empty())
    Error(error);
  return error.empty();
}

void Main() {
  // Companion programs next to the tool are found first.
  const std::string_view command = CL::Command_Name();
  const std::size_t slash = command.rfind(OS::Directory_Separator);
  if (slash != std::string_view::npos) {
    const std::string full = OS::Normalize_Pathname(command);
    OS::Prepend_To_Path(full.substr(0, full.rfind(OS::Directory_Separator)));
  }

  bool version = false, help = false;
  for (int j = 1; j <= CL::Argument_Count(); ++j) {
    version |= CL::Argument(j) == "--version";
    help |= CL::Argument(j) == "--help";
  }
  if (version) {
    Banner();
    Output::Write_Text_Line(Version_Info::Free_Software_Notice());
    Stop();
  }
  if (help) {
    Usage();
    Stop();
  }

  Scan_Switches();
  Scan_Files();

  if (Compiler_Name.empty())
    Compiler_Name = Osint::Sibling_Program_Name("kob", "volechop");
  const std::string compiler = OS::Locate_Exec_On_Path(Compiler_Name);
  if (compiler.empty()) {
    Error(Compiler_Name + ": installation problem, executable not found");
    Stop_Nothing_Written();
  }

  for (std::size_t j = 0; j < Inputs.size(); ++j)
    if (!Parse_File(compiler, j))
      Stop_Nothing_Written();
  if (Units.empty()) {
    Line(true, "no compilation units found");
    Line(true, "no source files written");
    Stop();
  }

  // By output name (a prefix first), then input, then offset.
  std::vector<std::size_t> order(Units.size());
  for (std::size_t j = 0; j < order.size(); ++j)
    order[j] = j;
  std::sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) {
    const Unit_Row &x = Units[a], &y = Units[b];
    if (x.File_Name != y.File_Name)
      return x.File_Name < y.File_Name;
    if (x.Input != y.Input)
      return x.Input < y.Input;
    return x.Offset < y.Offset;
  });

  bool duplicates = false;
  for (std::size_t j = 0; j + 1 < order.size(); ++j) {
    Unit_Row& unit = Units[order[j]];
    const Unit_Row& next = Units[order[j + 1]];
    if (unit.File_Name != next.File_Name)
      continue;
    if (Overwrite_Files) {
      Line(true, "warning: " + unit.File_Name + " is duplicated (all but last will be skipped)");
      ++Warning_Count;
      unit.Skipped = true;
    } else {
      Error(unit.File_Name + " is duplicated in " + Inputs[next.Input].Name);
      duplicates = true;
    }
  }
  if (duplicates) {
    Line(false, "use -w to overwrite files and keep last version");
    Stop_Nothing_Written();
  }

  if (!Overwrite_Files) {
    bool exists = false;
    for (const Unit_Row& unit : Units) {
      const std::string name = Output_Name(unit);
      if (OS::Is_Regular_File(name) || OS::Is_Directory(name)) {
        Error(name + " already exists, use -w to overwrite");
        exists = true;
      }
    }
    if (exists)
      Stop_Nothing_Written();
  }

  for (std::size_t input = 0; input < Inputs.size(); ++input) {
    bool listed = false;
    for (std::size_t j : order) {
      const Unit_Row& unit = Units[j];
      if (unit.Input != input)
        continue;
      if (!listed && !Quiet_Mode)
        Line(false, "splitting " + Inputs[input].Name + " into:");
      listed = true;
      if (unit.Skipped) {
        if (!Quiet_Mode)
          Line(false, "   " + Output_Name(unit) + " skipped");
        continue;
      }
      if (Write_Unit(unit) && !Quiet_Mode)
        Line(false, "   " + Output_Name(unit));
    }
  }
  if (Warning_Count > 0)
    Line(true, std::to_string(Warning_Count) + " warning(s)");
  Stop();
}

} // namespace

} // namespace Volechop

int main(int argc, char** argv, char** envp) {
  static constexpr System::Startup::Unit units[] = {
      {Types::Initialize, nullptr},
      {Namet::Start, nullptr},
      {Osint::Initialize, nullptr},
      {Tempdir::Initialize, nullptr},
  };
  return System::Startup::Run(argc, argv, envp, units, Volechop::Main);
}
