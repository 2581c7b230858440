// Unit Voleprep: the command line, the definition file, the output file and the walk of a
// directory tree around the preprocessing engine.
#include "ada/prep/voleprep.h"

#include "ada/frontend/erroutc.h"
#include "ada/frontend/errutil.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/version_info.h"
#include "ada/make/switch.h"
#include "ada/prep/prep.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/getopt.h"
#include "ada/rtl/os_lib.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Voleprep {

void Prep_Callbacks::Error_Msg(std::string_view msg, Types::Source_Ptr loc) {
  Errutil::Post_Tool_Message(msg, loc);
}
void Prep_Callbacks::Error_Msg_S(std::string_view msg) {
  Errutil::Error_Msg_At_Scan_Pointer(msg);
}
void Prep_Callbacks::Error_Msg_SC(std::string_view msg) {
  Errutil::Post_Tool_Message(msg, Scans::Scan_Ptr);
}
// Both go through the tool messages, so that they are muted with the others on ordinary
// lines.
void Prep_Callbacks::Error_Msg_Ada_2022_Feature(std::string_view feature, Types::Source_Ptr loc) {
  if (Opt::Ada_Version < Opt::Ada_2022)
    Errutil::Post_Tool_Message(std::string(feature) + " is an Ada 2022 feature", loc);
}
void Prep_Callbacks::Error_Msg_Language_Extension(std::string_view feature, Types::Source_Ptr loc) {
  if (Opt::Ada_Version < Opt::Ada_With_Core_Extensions)
    Errutil::Post_Tool_Message(std::string(feature) + " is a 'V'O'L'E-specific extension", loc);
}

void Set_Up_Engine(void (*write_char)(char), void (*write_line_end)()) {
  Prep::Initialize_Values();
  Prep::Install_Hooks(Errutil::Post_Tool_Message, Prep_Scanner::Scan_Token,
                      Errutil::Set_Ignore_Tool_Messages, write_char, write_line_end);
  Prep_Scanner::Reset_Special_Characters();
  Prep_Scanner::Set_Special_Character('#');
  Prep_Scanner::Set_Special_Character('$');
  Prep_Scanner::Set_End_Of_Line_As_Token(true);
  Prep::Reset_Symbols();
}

namespace {

namespace CL = Ada::Command_Line;
namespace OS = System::OS_Lib;

// --- Settings and names of the run

bool Banner_Shown = false;
bool Source_Ref_Pragma = false;   // -r
bool Replace_In_Comments = false; // -C
bool List_Symbols = false;        // -s

std::string Infile_Name, Outfile_Name, Deffile_Name;
std::string Output_Directory;

[[noreturn]] void Fail(std::string_view message) {
  Osint::Fail_With_Message(message);
}
std::string Quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

// --- The output file: written through a buffer, deleted after errors.

int Output_FD = -1;
std::string Output_Path;
bool Output_Is_Regular = false;
std::string Output_Buffer;

void Flush_Output() {
  std::size_t done = 0;
  while (done < Output_Buffer.size()) {
    ssize_t n = ::write(Output_FD, Output_Buffer.data() + done, Output_Buffer.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      Output_Buffer.clear();
      ::close(Output_FD);
      Output_FD = -1;
      if (Output_Is_Regular)
        ::unlink(Output_Path.c_str());
      Fail("unable to write output file " + Quoted(Output_Path));
    }
    done += static_cast<std::size_t>(n);
  }
  Output_Buffer.clear();
}

void Write_Char(char c) {
  Output_Buffer += c;
  if (Output_Buffer.size() >= 1 << 16)
    Flush_Output();
}

void Write_Line_End() {
  Write_Char('\n');
}

void Create_Output() {
  Output_Path = Outfile_Name;
  Output_FD = ::open(Output_Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (Output_FD < 0)
    Fail("unable to create output file " + Quoted(Output_Path));
  struct stat st;
  Output_Is_Regular = ::fstat(Output_FD, &st) == 0 && S_ISREG(st.st_mode);
}

void Close_Output() {
  Flush_Output();
  if (::close(Output_FD) != 0 && Output_Is_Regular) {
    ::unlink(Output_Path.c_str());
    Fail("unable to write output file " + Quoted(Output_Path));
  }
  Output_FD = -1;
}

// Only a regular file is removed: an output such as /dev/stdout stays.
void Delete_Output() {
  Output_Buffer.clear();
  ::close(Output_FD);
  Output_FD = -1;
  if (Output_Is_Regular)
    ::unlink(Output_Path.c_str());
}

// --- Files

struct File_Id {
  dev_t Dev;
  ino_t Ino;
  bool operator==(const File_Id&) const = default;
};

bool Identity(const std::string& path, File_Id& id) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Loads PATH for the scanner; 0 when it is missing, -1 when it cannot be read (a directory
// counts as unreadable).
Sinput::Source_File_Index Load(const std::string& path) {
  if (OS::Is_Directory(path))
    return -1;
  Sinput::Source_File_Index x = Sinput::C::Load_File(path);
  if (x == Sinput::No_Source_File && Exists(path))
    return -1;
  return x;
}

// The messages of a scan that the scanner ended (a line too long to scan): when they were
// muted, the first is posted again so that the source does not pass for correct.
void Report_Stopped_Scan() {
  if (!Errutil::Tool_Messages_Ignored())
    return;
  Errutil::Set_Ignore_Tool_Messages(false);
  Errutil::Post_Tool_Message("this line is longer than 32766 characters",
                             Scans::Current_Line_Start);
}

template <typename Scan> void Guarded_Scan(Scan scan) {
  try {
    scan();
  } catch (const Ada::Exceptions::Occurrence& e) {
    if (e.Id != Types::Unrecoverable_Error)
      throw;
    Report_Stopped_Scan();
  }
}

// --- Banner, usage and hint

void Show_Banner() {
  if (Banner_Shown)
    return;
  Banner_Shown = true;
  Switch::Show_Version_Banner("Vole Preprocessor", "1996", Version_Info::Version_String());
}

void Usage() {
  Show_Banner();
  static constexpr std::string_view lines[] = {
      "Usage: voleprep [-bcrsuv] [-Dsymbol=value] infile outfile [deffile]",
      "",
      "  infile     Name of the input file",
      "  outfile    Name of the output file",
      "  deffile    Name of the definition file",
      "",
      "voleprep switches:",
  };
  for (std::string_view line : lines)
    Output::Write_Text_Line(line);
  Switch::Show_Version_And_Help_Lines();
  static constexpr std::string_view switches[] = {
      "   -b  Replace preprocessor lines by blank lines",
      "   -c  Keep preprocessor lines as comments",
      "   -C  Do symbol replacements within comments",
      "   -D  Associate symbol with value",
      "   -e  Replace preprocessor lines by empty comment lines",
      "   -r  Generate Source_Reference pragma",
      "   -s  Print a sorted list of symbol names and values",
      "   -T  Use LF as line terminators",
      "   -u  Treat undefined symbols as FALSE",
      "   -v  Verbose mode",
      "",
  };
  for (std::string_view line : switches)
    Output::Write_Text_Line(line);
}

void Write_Hint() {
  Osint::Command_Name_To_Buffer();
  Output::Use_Standard_Error();
  Output::Write_Text_Line("try \"" + Namet::Buffer_To_String(Namet::Name_Buffer) +
                          " --help\" for more information.");
  Output::Use_Standard_Output();
}

// --- Command line

void Answer_Version_Or_Help(const std::vector<std::string>& args) {
  const bool version = std::find(args.begin(), args.end(), "--version") != args.end();
  const bool help = std::find(args.begin(), args.end(), "--help") != args.end();
  if (version)
    Switch::Show_Version_And_Exit("VOLEPREP", "1996");
  if (help)
    Switch::Show_Help_And_Exit(Usage);
}

void Scan_Command_Line(const std::vector<std::string>& args) {
  namespace VCL = Vole::Command_Line;
  VCL::Opt_Parser parser(args);
  for (;;) {
    char c;
    try {
      c = parser.Getopt("D: a b c C e r s T u v");
    } catch (const Ada::Exceptions::Occurrence& e) {
      if (e.Id != VCL::Invalid_Switch && e.Id != VCL::Invalid_Parameter)
        throw;
      Output::Write_Text_Line("Invalid Switch: -" + parser.Full_Switch());
      Write_Hint();
      Osint::Exit_With_Code(Osint::E_No_Compile);
    }
    switch (c) {
    case '\0':
      break;
    case 'D':
      Prep::Define_Symbol(Prep::Parse_Symbol_Switch(parser.Parameter()));
      continue;
    case 'a':
      Prep::Keep_All_Lines = true;
      Prep::Undefined_Symbols_Are_False = true;
      continue;
    case 'b':
      Prep::Blank_Deleted_Lines = true;
      continue;
    case 'c':
      Prep::Comment_Deleted_Lines = true;
      continue;
    case 'C':
      Replace_In_Comments = true;
      continue;
    case 'e':
      Prep::Empty_Comment_Deleted_Lines = true;
      continue;
    case 'r':
      Source_Ref_Pragma = true;
      continue;
    case 's':
      List_Symbols = true;
      continue;
    case 'T':
      // Line ends are always LF on this host.
      continue;
    case 'u':
      Prep::Undefined_Symbols_Are_False = true;
      continue;
    case 'v':
      Opt::Verbose = true;
      continue;
    default:
      continue;
    }
    break;
  }
  std::string* files[] = {&Infile_Name, &Outfile_Name, &Deffile_Name};
  for (std::string* file : files) {
    std::string arg = parser.Get_Argument();
    if (arg.empty())
      return;
    *file = arg;
  }
  if (!parser.Get_Argument().empty())
    Fail("too many arguments specified");
}

// --- Definition file

void Read_Definition_File() {
  Errutil::Initialize();
  Sinput::Source_File_Index x = Load(Deffile_Name);
  if (x == Sinput::No_Source_File)
    Fail("unable to find definition file " + Quoted(Deffile_Name));
  if (x < 0)
    Fail("unabled to read definition file " + Quoted(Deffile_Name));
  Prep_Scanner::Initialize_Scanner(x);
  Prep_Scanner::Set_Comment_As_Token(false);
  Guarded_Scan(Prep::Read_Definitions);
  Prep_Scanner::Set_Comment_As_Token(Replace_In_Comments);
  if (Erroutc::Total_Error_Count > 0) {
    Errutil::Finalize("definition");
    Fail("errors in definition file " + Quoted(Deffile_Name));
  }
}

// --- One file

// In directory mode, the input's name in messages: its path below the input directory.
std::string Message_Name;

void Process_One_File() {
  // Preprocessing a file onto itself would empty it before it is read.
  File_Id in_id, out_id;
  if (Identity(Infile_Name, in_id) && Identity(Outfile_Name, out_id) && in_id == out_id)
    Fail("input file " + Quoted(Infile_Name) + " and output file " + Quoted(Outfile_Name) +
         " are the same file");
  Create_Output();
  Sinput::Source_File_Index x = Load(Infile_Name);
  if (x <= 0) {
    Delete_Output();
    Fail((x == 0 ? "unable to find input file " : "unable to read input file ") +
         Quoted(Infile_Name));
  }
  if (!Message_Name.empty())
    Sinput::Source_File[x].Reference_Name = Namet::Lookup_Or_Enter_Name_From_String(Message_Name);
  Sinput::Main_Source_File = x;
  Prep_Scanner::Initialize_Scanner(x);
  if (Source_Ref_Pragma) {
    const std::string full =
        OS::Normalize_Pathname(Namet::Name_As_String(Sinput::Full_File_Name_Of(x)));
    for (char c : "pragma Source_Reference (1, \"" + full + "\");")
      Write_Char(c);
    Write_Line_End();
  }
  Guarded_Scan(Prep::Process_Source);
  const bool errors = Erroutc::Total_Error_Count > 0;
  if (Opt::Verbose && !errors)
    Errutil::Finalize("input");
  if (errors) {
    Delete_Output();
    Errutil::Finalize("input");
    Osint::Exit_With_Code(Osint::E_No_Compile);
  }
  Close_Output();
}

// --- Directories

// The output name for the current input name: each '$' followed by letters that name a
// symbol without a string value is replaced by that value.
std::string Output_Name_For(std::string_view input) {
  std::string buffer(input);
  auto letter = [](char c) { return Scng::Detail::Is_Letter(static_cast<unsigned char>(c)); };
  std::size_t i = 0;
  while (i < buffer.size()) {
    if (buffer[i] != '$' || i + 1 >= buffer.size() || !letter(buffer[i + 1])) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < buffer.size() && letter(buffer[j]))
      ++j;
    std::string key = buffer.substr(i + 1, j - i - 1);
    for (char& c : key)
      c = static_cast<char>(Scng::Detail::Lower(static_cast<unsigned char>(c)));
    Prep::Symbol_Id id = Prep::Find_Symbol(Namet::Lookup_Or_Enter_Name_From_String(key));
    if (id != Prep::No_Symbol && !Prep::Symbol(id).Is_String) {
      const std::string value = Stringt::String_To_Text(Prep::Symbol(id).Value);
      buffer.replace(i, j - i, value);
      i += value.size();
    } else {
      i = j;
    }
  }
  return Output_Directory + "/" + buffer;
}

// The directories of the walk from the input directory down to the current one, and the
// output directory: none of them is entered again (a symbolic link that leads back up, or
// an output tree inside the input tree).
std::vector<File_Id> Walk_Path;
File_Id Output_Root{};

// Both by value: the walk changes the input and output names it may have been given. BELOW:
// the path of IN_DIR below the input directory, empty or ending in '/'.
void Process_Directory(const std::string in_dir, const std::string out_dir,
                       const std::string below) {
  DIR* dir = ::opendir(in_dir.c_str());
  if (dir == nullptr)
    Fail("could not read directory " + in_dir);
  // The entries are read first: files written during the walk are never taken as input.
  std::vector<std::string> entries;
  while (const dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..")
      entries.push_back(std::move(name));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end());

  File_Id here;
  if (Identity(in_dir, here))
    Walk_Path.push_back(here);
  for (const std::string& name : entries) {
    const std::string in_path = in_dir + "/" + name;
    const std::string out_path = out_dir + "/" + name;
    struct stat st;
    if (::stat(in_path.c_str(), &st) != 0)
      continue;
    if (S_ISREG(st.st_mode)) {
      Output_Directory = out_dir;
      Outfile_Name = Output_Name_For(name);
      Infile_Name = in_path;
      Message_Name = below + name;
      Process_One_File();
    } else if (S_ISDIR(st.st_mode)) {
      const File_Id id{st.st_dev, st.st_ino};
      if (id == Output_Root || std::find(Walk_Path.begin(), Walk_Path.end(), id) != Walk_Path.end())
        continue;
      if (!OS::Is_Directory(out_path) && ::mkdir(out_path.c_str(), 0777) != 0)
        Fail("could not create directory " + Quoted(out_path));
      Process_Directory(in_path, out_path, below + name + "/");
    }
  }
  if (!Walk_Path.empty())
    Walk_Path.pop_back();
}

} // namespace

void Main() {
  Scng::Initialize_Tables();
  Set_Up_Engine(Write_Char, Write_Line_End);

  std::vector<std::string> args;
  for (int j = 1; j <= CL::Argument_Count(); ++j)
    args.emplace_back(CL::Argument(j));
  Answer_Version_Or_Help(args);
  Scan_Command_Line(args);
  if (Opt::Verbose)
    Show_Banner();
  if (Infile_Name.empty()) {
    if (!args.empty())
      Write_Hint();
    else
      Usage();
    return;
  }
  if (Outfile_Name.empty()) {
    Write_Hint();
    return;
  }
  if (Source_Ref_Pragma && !Prep::Comment_Deleted_Lines)
    Prep::Blank_Deleted_Lines = true;
  Prep_Scanner::Set_Comment_As_Token(Replace_In_Comments);
  if (!Deffile_Name.empty())
    Read_Definition_File();
  if (List_Symbols)
    Prep::Print_Symbols("");

  if (!OS::Is_Directory(Outfile_Name)) {
    if (OS::Is_Directory(Infile_Name))
      Fail("input file " + Quoted(Infile_Name) + " is a directory");
    Process_One_File();
  } else if (!OS::Is_Directory(Infile_Name)) {
    // The output keeps the input's simple name: the directory part of the input names where
    // it is read from, not a place under the output directory.
    Output_Directory = Outfile_Name;
    const std::size_t slash = Infile_Name.rfind('/');
    Outfile_Name =
        Output_Name_For(slash == std::string::npos ? Infile_Name : Infile_Name.substr(slash + 1));
    Process_One_File();
  } else {
    Identity(Outfile_Name, Output_Root);
    Process_Directory(Infile_Name, Outfile_Name, "");
  }
}

} // namespace Voleprep
