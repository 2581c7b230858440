// The naming tool volename: finds the Ada sources among files that do not follow the default
// file-naming rules and writes the Source_File_Name pragmas that tell the compiler which file
// holds which unit. Every file of the source directories whose name matches a naming pattern
// is compiled in the syntax-only unit-listing mode of the compiler driver; each unit it lists
// gives one pragma in the configuration pragmas file ("vole.adc" unless -c names another).
//
// The command line is cut into sections by "--and"; a section's exclusions (-x) and foreign
// patterns (-f) apply to the files checked against that section's naming patterns only.
// Project files (-P) go to tarnname. Every failure is fatal: "volename: " and the message on
// standard error, status 4.
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/tempdir.h"
#include "ada/frontend/types.h"
#include "ada/frontend/version_info.h"
#include "ada/make/make_util.h"
#include "ada/make/switch.h"
#include "ada/name/volename_patterns.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/os_lib.h"
#include "ada/rtl/replacement_file.h"
#include "ada/rtl/startup.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace Volename {

namespace {

namespace CL = Ada::Command_Line;
namespace OS = System::OS_Lib;
using Patterns::Pattern;

struct Section {
  std::vector<Pattern> Naming;
  std::vector<Pattern> Excluded;
  std::vector<Pattern> Foreign;
};
// Starts with one section so that Sections.back() is valid before any "--and" has been seen.
// Switches and patterns go to the last section, so their place on the command line matters.
std::vector<Section> Sections(1);

std::vector<std::string> Source_Directories;
// Kept as typed and passed on with each compiler run, so that preprocessed sources can be parsed
// as well.
std::vector<std::string> Preprocessor_Switches;
std::string Config_File_Name = "vole.adc";
bool Config_Given = false;
bool Project_Given = false;
int Verbosity = 0; // 1 verbose, 2 very verbose

struct Source {
  std::string File_Name;
  std::string Unit_Name;
  int Index = 0; // 0 for the only unit of a file
  bool Spec = false;
};
std::vector<Source> Sources;

// Being noreturn, it lets callers go on without an else branch. Local clean-up must be done before
// the call, as the callers do with their temporary files.
[[noreturn]] void Fail(std::string_view message) {
  Makeutl::Fail_And_Exit(message);
}

std::string Program_Name() {
  Osint::Command_Name_To_Buffer();
  return std::string(Namet::Name_Buffer.View());
}

// Level 1 messages appear from the first -v on. Level 2 is used for names that match nothing,
// which could be most of a directory.
void Verbose_Line(std::string_view text, int level = 1) {
  if (Verbosity >= level)
    Output::Write_Text_Line(text);
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// TEXT as an Ada string literal: a quote inside is doubled.
std::string String_Literal(std::string_view text) {
  // The name a"b becomes "a""b", which Ada reads back as the original three characters.
  std::string literal = "\"";
  for (char c : text) {
    literal += c;
    if (c == '"')
      literal += '"';
  }
  return literal + '"';
}

void Usage() {
  Output::Write_Text_Line("Usage: " + Program_Name() +
                          " [switches] naming-pattern [naming-patterns]");
  Output::Write_Text_Line("   {--and [switches] naming-pattern [naming-patterns]}");
  Output::Write_End_Of_Line();
  Output::Write_Text_Line("switches:");
  Switch::Show_Version_And_Help_Lines();
  static constexpr const char* lines[] = {
      "  --subdirs=dir real obj/lib/exec dirs are subdirs",
      "  --no-backup   do not create backup of project file",
      "  --and        use different patterns",
      "  -cfile       create configuration pragmas file",
      "  -ddir        use dir as one of the source directories",
      "  -Dfile       get source directories from file",
      "  -eL          follow symbolic links when processing project files",
      "  -fpat        foreign pattern",
      "  -voleeDsym=v preprocess with symbol definition",
      "  -voleep=data preprocess files with data file",
      "  -h           output this help message",
      "  -Pproj       update or create project file proj",
      "  -v           verbose output",
      "  -v -v        very verbose output",
      "  -xpat        exclude pattern pat",
  };
  for (const char* line : lines)
    Output::Write_Text_Line(line);
}

// --- The command line

Pattern Compile(std::string_view text) {
  std::optional<Pattern> pattern = Pattern::Compile(text);
  if (!pattern)
    Fail("invalid regular expression " + Quoted(text));
  // The value is moved out of the optional explicitly, because returning *pattern by itself would
  // make a copy.
  return std::move(*pattern);
}

void Read_Directory_File(const std::string& name) {
  std::ifstream file(name);
  if (!file)
    Fail("cannot open source directory file " + Quoted(name));
  std::string line;
  while (std::getline(file, line)) {
    // getline strips just the line feed, so a list with CR LF line ends would otherwise give names
    // ending in a carriage return. A line that is empty after this is skipped.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty())
      Source_Directories.push_back(line);
  }
}

void Scan_Arguments(const std::vector<std::string>& args) {
  for (std::size_t j = 0; j < args.size(); ++j) {
    const std::string& a = args[j];
    // The value of -c, -d, -D, -f, -P or -x: joined, or the next argument.
    auto value = [&](std::string_view missing) {
      // "-dsrc" gives "src" at once. For "-d src" the index is moved on to "src", so the loop does
      // not meet it again as a pattern. The next argument is taken even when it begins with a
      // dash.
      if (a.size() > 2)
        return a.substr(2);
      if (j + 1 >= args.size())
        Fail(missing);
      return args[++j];
    };
    if (a == "--and") {
      Sections.emplace_back();
    } else if (a.starts_with("--subdirs=") || a == "--no-backup" || a == "-eL") {
      // Accepted for the project files' sake.
    } else if (a.starts_with("-voleeD") || a.starts_with("-voleep=")) {
      Preprocessor_Switches.push_back(a);
    } else if (a.starts_with("-c")) {
      // Testing both flags here and under -P rules out a repeated switch as well as a mix of the
      // two.
      if (Config_Given || Project_Given)
        Fail("only one -c or -P switch may be specified");
      Config_File_Name = value("configuration pragmas file name missing");
      Config_Given = true;
    } else if (a.starts_with("-d")) {
      Source_Directories.push_back(value("directory name missing"));
    } else if (a.starts_with("-D")) {
      Read_Directory_File(value("directory list file name missing"));
    } else if (a.starts_with("-f")) {
      Sections.back().Foreign.push_back(Compile(value("foreign pattern missing")));
    } else if (a == "-h") {
      Output::Use_Standard_Output();
      Usage();
      Osint::Exit_With_Code(Osint::E_Success);
    } else if (a.starts_with("-P")) {
      if (Config_Given || Project_Given)
        Fail("only one -P or -c switch may be specified");
      // The name is not stored, since tarnname gets the full argument list. The call is still
      // needed: it reports a missing name and steps over a separate one, which would otherwise be
      // compiled as a naming pattern.
      value("project file name missing");
      Project_Given = true;
    } else if (a == "-v") {
      Verbosity = std::min(Verbosity + 1, 2);
    } else if (a.starts_with("-x")) {
      Sections.back().Excluded.push_back(Compile(value("excluded pattern missing")));
    } else if (a.size() > 1 && a[0] == '-') {
      Fail("wrong switch: " + a);
    } else {
      // Whatever is not a switch is a naming pattern, and that includes a single dash.
      Sections.back().Naming.push_back(Compile(a));
    }
  }
}

// Project files are tarnname's: it gets the same arguments and its status ends the run.
[[noreturn]] void Hand_Off_To_Tarnname(const std::vector<std::string>& args) {
  const std::string tarnname = OS::Locate_Exec_On_Path("tarnname");
  if (tarnname.empty())
    Fail("project files are no longer supported by volename; use tarnname instead");
  OS::Argument_List call;
  const std::string name = Program_Name();
  const std::size_t own = name.rfind("volename");
  // The part before "-volename" is passed on as the target: for "arm-elf-volename" own is 8 and
  // the switch is "--target=arm-elf". The test own > 1 keeps the index in range and refuses an
  // empty target.
  if (own != std::string::npos && own > 1 && name[own - 1] == '-')
    call.push_back("--target=" + name.substr(0, own - 1));
  call.insert(call.end(), args.begin(), args.end());
  const int status = OS::Spawn(tarnname, call);
  OS::OS_Exit(status < 0 ? Osint::Exit_Status_Of(Osint::E_Fatal) : status);
}

// --- Checking one file

// The units the compiler lists for the file at PATH, in file order.
std::vector<Source> Units_Of(const std::string& compiler, const std::string& path,
                             const std::string& file_name) {
  OS::Argument_List arguments = {"-c", "-voles", "-voleu"};
  // The user's switches come before the path. The language is given with -x ada because a matched
  // file can have any extension.
  arguments.insert(arguments.end(), Preprocessor_Switches.begin(), Preprocessor_Switches.end());
  arguments.push_back("-x");
  arguments.push_back("ada");
  arguments.push_back(path);
  if (Verbosity >= 2) {
    std::string command = compiler;
    for (const std::string& a : arguments)
      command += ' ' + a;
    Output::Write_Text_Line("      " + command);
  }

  const Tempdir::Temp_File temp = Tempdir::Create_Temp_File();
  if (temp.FD == OS::Invalid_FD)
    Fail("could not create temporary file");
  const std::string temp_name = Namet::Name_As_String(temp.Name);
  const int status = OS::Spawn(compiler, arguments, temp.FD, true);
  OS::Close(temp.FD);
  std::vector<Source> units;
  // A negative status means that no usable run took place. The file counts as having no units and
  // the search goes on, with a line shown at any verbosity.
  if (status < 0) {
    OS::Delete_File(temp_name);
    Output::Write_Text_Line("      (process died) " + file_name);
    return units;
  }
  std::ifstream report(temp_name);
  if (!report) {
    OS::Delete_File(temp_name);
    Fail("could not read temporary file " + temp_name);
  }
  std::string line;
  while (std::getline(report, line)) {
    if (!line.starts_with("Unit"))
      continue;
    // "Unit NAME (spec) line ..." or "(body)".
    std::size_t start = line.find_first_not_of(' ', 4);
    // A start of 4 means that "Unit" is only the beginning of a longer word, and npos that no name
    // follows. In "Unit Foo.Bar (spec)" start is 5 and end is 12, which cuts out the seven
    // characters of Foo.Bar.
    if (start == std::string::npos || start == 4)
      continue;
    const std::size_t end = line.find_first_of(" ,", start);
    Source unit;
    unit.File_Name = file_name;
    unit.Unit_Name = line.substr(start, end == std::string::npos ? end : end - start);
    unit.Spec = end != std::string::npos && line.find("(spec", end) != std::string::npos;
    units.push_back(std::move(unit));
  }
  // Closed before deletion, because some systems refuse to delete a file that is still open.
  report.close();
  OS::Delete_File(temp_name);
  // A file the compiler refuses is not an Ada source.
  if (status != 0)
    units.clear();
  if (units.size() > 1)
    for (std::size_t j = 0; j < units.size(); ++j)
      units[j].Index = static_cast<int>(j + 1);
  return units;
}

bool Matches(const std::vector<Pattern>& patterns, std::string_view name) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const Pattern& p) { return p.Match(name); });
}

void Process_File(const std::string& compiler, const std::string& directory,
                  const std::string& name) {
  std::string folded = name;
  Osint::Fold_File_Name_Case(folded);
  // The first section that claims the name decides. An exclusion just moves on to the next
  // section, so a later one can still take the file; a foreign match or a naming match ends the
  // search. Within a section exclusions are tested first, so they win over both other kinds.
  for (const Section& section : Sections) {
    if (Matches(section.Excluded, folded)) {
      Verbose_Line("   Checking " + Quoted(name) + ": excluded");
      continue;
    }
    if (Matches(section.Foreign, folded)) {
      Verbose_Line("   Checking " + Quoted(name) + ": foreign source");
      return;
    }
    if (!Matches(section.Naming, folded))
      continue;
    Verbose_Line("   Checking " + Quoted(name) + ": ");
    // A name that begins with '-' must not reach the compiler as a switch.
    std::string path = directory == "." ? name : directory + "/" + name;
    if (path.front() == '-')
      path = "./" + path;
    std::vector<Source> units = Units_Of(compiler, path, name);
    if (units.empty())
      Verbose_Line("      not a unit");
    for (Source& unit : units) {
      Verbose_Line((unit.Spec ? "      spec of " : "      body of ") + unit.Unit_Name);
      Sources.push_back(std::move(unit));
    }
    return;
  }
  Verbose_Line("   Checking " + Quoted(name) + ": no match", 2);
}

void Process_Directory(const std::string& compiler, const std::string& directory) {
  Verbose_Line("Processing directory " + Quoted(directory));
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir))
      names.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  // The test for a regular file drops "." and ".." and subdirectories, so the search does not
  // descend.
  for (const std::string& name : names)
    if (OS::Is_Regular_File(directory + "/" + name))
      Process_File(compiler, directory, name);
}

// --- The configuration pragmas file

void Write_Pragmas_File() {
  // The whole text is built before the file is touched. A spec Pkg that is second in p.txt gives
  // Spec_File_Name => "p.txt", Index => 2 after the unit name.
  std::string text;
  for (const Source& s : Sources) {
    text += "pragma Source_File_Name\n  (" + s.Unit_Name + ",\n";
    text += s.Spec ? "   Spec_File_Name => " : "   Body_File_Name => ";
    text += String_Literal(s.File_Name);
    if (s.Index != 0)
      text += ", Index => " + std::to_string(s.Index);
    text += ");\n";
  }
  Verbose_Line("Creating new file " + Quoted(Config_File_Name));
  // The old file stays until the new one is complete; the fresh one is gone before the
  // fatal exit.
  std::string failure;
  {
    System::Replacement_File::File file(Config_File_Name);
    if (!file.Is_Open())
      failure = "cannot create new " + Config_File_Name;
    else if (!file.Write(text.data(), text.size()) || !file.Commit())
      failure = "disk full";
  }
  if (!failure.empty())
    Fail(failure);
}

void Main() {
  std::vector<std::string> args;
  for (int j = 1; j <= CL::Argument_Count(); ++j)
    args.emplace_back(CL::Argument(j));
  Output::Use_Standard_Output();
  // Looked for among all arguments before scanning, so it works even beside a wrong switch, and it
  // wins over --help.
  if (std::find(args.begin(), args.end(), "--version") != args.end()) {
    Switch::Show_Version_Banner("VOLENAME", "2001", Version_Info::Version_String());
    Output::Write_Text_Line(Version_Info::Free_Software_Notice());
    Osint::Exit_With_Code(Osint::E_Success);
  }
  if (args.empty() || std::find(args.begin(), args.end(), "--help") != args.end()) {
    Usage();
    if (!args.empty()) {
      Output::Write_End_Of_Line();
      Output::Write_Text_Line("Report bugs to " KOB_BUG_REPORT_URL);
    }
    Osint::Exit_With_Code(Osint::E_Success);
  }

  Scan_Arguments(args);
  if (Project_Given)
    Hand_Off_To_Tarnname(args);
  if (std::none_of(Sections.begin(), Sections.end(),
                   [](const Section& s) { return !s.Naming.empty(); })) {
    Usage();
    Osint::Exit_With_Code(Osint::E_Success);
  }
  if (Source_Directories.empty())
    Source_Directories.push_back(".");
  // All directories are checked before the first compilation, so a mistyped one ends the run
  // before any work is done.
  for (const std::string& directory : Source_Directories)
    if (!OS::Is_Directory(directory))
      Fail("unknown directory " + Quoted(directory));

  const std::string compiler =
      OS::Locate_Exec_On_Path(Osint::Sibling_Program_Name("kob", "volename"));
  if (compiler.empty())
    Fail("could not locate kob");

  for (const std::string& directory : Source_Directories)
    Process_Directory(compiler, directory);
  Write_Pragmas_File();
}

} // namespace

} // namespace Volename

int main(int argc, char** argv, char** envp) {
  // Run receives this table of start-up routines together with Main, which is passed as a function
  // and not called here.
  static constexpr System::Startup::Unit units[] = {
      {Types::Initialize, nullptr},   {Namet::Start, nullptr},        {Osint::Initialize, nullptr},
      {Tempdir::Initialize, nullptr}, {Makeutl::Initialize, nullptr},
  };
  return System::Startup::Run(argc, argv, envp, units, Volename::Main);
}
