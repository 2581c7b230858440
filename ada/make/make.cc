/*
 * Turns the build driver's command line into shared state: switch tables per program, search
 * directories, phase flags and settings that the run reads later. Scan_Argument takes one argument
 * at a time and depends on those before it, since a pending -o or -D value and the current section
 * decide how the text is read; then a section, long-switch or plain-switch scanner takes over.
 * Beside this stand a hash table of obsolete sources, looked up by simple file name, and a test of
 * a file's first bytes that shows whether its writer was cut off.
 */
#include "ada/make/make.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/make/make_util.h"
#include "ada/make/switch.h"
#include "ada/make/switch_m.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/file_prefetch.h"
#include "ada/rtl/os_lib.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Make {

namespace {

// --- The obsolete sources: 200 chains keyed by simple file name.

struct Obsoleted_Node {
  Name_Id Key;
  bool Value;
  Obsoleted_Node* Next;
};
std::array<Obsoleted_Node*, 200> Obsoleted{};

// A C++ remainder keeps the sign of the key, so 200 is added before the second one: key -3 gives
// -3, then 197, a valid index.
size_t Bucket(Name_Id key) {
  return static_cast<size_t>(((key % 200) + 200) % 200);
}

// "src/a.adb" gives "a.adb": the search starts at index 7, finds the slash at 3 and keeps what
// follows. "dir/" has no earlier slash, so FILE itself comes back.
Name_Id Simple_Name(Name_Id file) {
  const std::string name = Namet::Name_As_String(file);
  // A separator as the last character does not count.
  const size_t last = name.size() > 1 ? name.find_last_of('/', name.size() - 2) : std::string::npos;
  if (last == std::string::npos)
    return file;
  return Namet::Lookup_Or_Enter_Name_From_String(std::string_view(name).substr(last + 1));
}

[[noreturn]] void Fail(std::string_view message) {
  Makeutl::Fail_And_Exit(message, true);
}

bool Starts(std::string_view a, std::string_view prefix) {
  return a.starts_with(prefix);
}

std::string Normalized(std::string_view dir) {
  return System::OS_Lib::Normalize_Pathname(dir, {}, true);
}

// Splits VALUE at blanks: the first word replaces PROGRAM, the others go to KIND's table.
void Replace_Program(std::string_view argument, std::string_view value, std::string& program,
                     Program_Kind kind) {
  std::vector<std::string> words;
  // Extraction skips runs of blanks, so "--KOB=kob -m32" makes the program "kob" and puts "-m32"
  // in the compiler's table.
  std::istringstream in{std::string(value)};
  for (std::string word; in >> word;)
    words.push_back(word);
  // A value of blanks alone passes the callers' length tests but yields no word.
  if (words.empty())
    Switch::Bad_Switch(argument.substr(0));
  program = words[0];
  for (size_t j = 1; j < words.size(); ++j)
    Add_Switch(words[j], kind);
}

void Scan_Runtime(std::string_view a) {
  Add_Switch(a, Compiler);
  Add_Switch(a, Binder);
  // "--RTS=" has six characters, so both it and a bare "--RTS" are refused here.
  if (a.size() <= 6 || a[5] != '=')
    Fail("missing path for --RTS");
  const std::string name(a.substr(6));
  // Naming the same run time again is accepted; a different one is fatal.
  if (Runtime_Name && *Runtime_Name != name)
    Fail("--RTS cannot be specified multiple times");
  if (!Runtime_Name)
    Runtime_Name = name;
  if (const std::optional<std::string> why = Makeutl::Use_Runtime(name))
    Fail(*why);
}

// The length tests ask for text after the '='. A bare "--KOB=" falls through to Scan_Make_Switch
// and, if that declines it, to the compiler.
void Scan_Long_Switch(std::string_view a) {
  if (Starts(a, "--RTS"))
    return Scan_Runtime(a);
  if (Starts(a, "--KOB=") && a.size() > 6)
    return Replace_Program(a, a.substr(6), Kob_Program, Compiler);
  if (Starts(a, "--VOLEBIND=") && a.size() > 11)
    return Replace_Program(a, a.substr(11), Binder_Program, Binder);
  if (Starts(a, "--VOLELINK=") && a.size() > 11)
    return Replace_Program(a, a.substr(11), Link_Program, Linker);
  if (Starts(a, "--param=") || Starts(a, "--sysroot=")) {
    Add_Switch(a, Compiler);
    Add_Switch(a, Linker);
    return;
  }
  if (a == "--create-map-file") {
    // Present but empty, unlike an unset setting: the switch came without a file name.
    Map_File_Name = std::string();
    return;
  }
  if (Starts(a, "--create-map-file=") && a.size() > 18) {
    Map_File_Name = std::string(a.substr(18));
    return;
  }
  if (!Switch::M::Scan_Make_Switch(a))
    Add_Switch(a, Compiler);
}

// Find_Multilib_Runtime collects the same switches from the raw arguments and raises Program_Error
// if its number differs, so the two conditions must change together.
void Count_M_Switch(std::string_view a) {
  if (a.size() >= 3 && Starts(a, "-m") && a != "-mieee")
    ++M_Switch_Count;
}

void Scan_In_Section(std::string_view a) {
  if (Current_Section == Linker && a == "-o")
    Fail("switch -o not allowed within a -largs. Use -o directly.");
  // Compiler and binder directories also enter the driver's own search paths, so that it looks
  // where those programs will look.
  if (a.size() >= 3 && Starts(a, "-I")) {
    if (a == "-I-")
      Opt::Search_Primary_Dir = false;
    else if (Current_Section == Compiler)
      Osint::Add_Source_Search_Dir(Normalized(a.substr(2)));
    else if (Current_Section == Binder)
      Osint::Add_Library_Search_Dir(Normalized(a.substr(2)));
  }
  Add_Switch(a, Current_Section);
  Count_M_Switch(a);
}

// Steps after the main sources and the few refusals: the switches by their text.
void Scan_Switch(std::string_view a) {
  const size_t l = a.size();
  auto both = [&](Program_Kind x, Program_Kind y) {
    Add_Switch(a, x);
    Add_Switch(a, y);
  };
  // The first matching test wins, so a new switch must stand ahead of any shorter prefix it begins
  // with.
  if (Starts(a, "-I")) {
    const std::string dir = Normalized(a.substr(2));
    Osint::Add_Source_Search_Dir(dir);
    Osint::Add_Library_Search_Dir(dir);
    both(Compiler, Binder);
  } else if (Starts(a, "-aI")) {
    Osint::Add_Source_Search_Dir(Normalized(a.substr(3)));
    Add_Switch("-I" + std::string(a.substr(3)), Compiler);
    Add_Switch(a, Binder);
  } else if (Starts(a, "-aO")) {
    Osint::Add_Library_Search_Dir(Normalized(a.substr(3)));
    Add_Switch(a, Binder);
  } else if (Starts(a, "-aL")) {
    // The mark keeps units whose library files lie here from being recompiled; -aO does the same
    // without it.
    Mark_Library_Directory(a.substr(3));
    Osint::Add_Library_Search_Dir(Normalized(a.substr(3)));
    Add_Switch("-aO" + std::string(a.substr(3)), Binder);
  } else if (Starts(a, "-A")) {
    const std::string_view d = a.substr(2);
    Mark_Library_Directory(d);
    const std::string dir = Normalized(d);
    Osint::Add_Source_Search_Dir(dir);
    Osint::Add_Library_Search_Dir(dir);
    Add_Switch("-I" + std::string(d), Compiler);
    Add_Switch("-aO" + std::string(d), Binder);
  } else if (Starts(a, "-L")) {
    Add_Switch(a, Linker);
  } else if (Starts(a, "-g")) {
    both(Compiler, Linker);
  } else if (a == "-m") {
    Opt::Minimal_Recompilation = true;
  } else if (((Starts(a, "-m") || Starts(a, "-f") || Starts(a, "-O")) && l > 2) || a == "-O" ||
             a == "-pg") {
    both(Compiler, Linker);
    Count_M_Switch(a);
  } else if (a == "-d") {
    Opt::Display_Progress = true;
  } else if (a == "-D" || a == "-i") {
    // The clash is tested from both sides: here when a project name came first, in the -P branch
    // when -D or -i did.
    if (Project_File_Name)
      Fail(std::string(a) + " cannot be used in conjunction with a project file");
    Switch::M::Scan_Make_Switch(a);
  } else if (Starts(a, "-j")) {
    Switch::M::Scan_Make_Switch(a);
  } else if (a == "-u" || a == "-U") {
    // Initialize_Build derives the phases again when Steps_Given is set, so Compile_Only is set
    // along with the flags.
    Named_Files_Only = true;
    Opt::Compile_Only = true;
    Bind_Phase_On = Link_Phase_On = false;
  } else if (Starts(a, "-C") && l > 2) {
    if (!Starts(a, "-C=") || l == 3)
      Fail("illegal switch " + std::string(a));
    User_Mapping_File = std::string(a.substr(3));
  } else if (Starts(a, "-P")) {
    if (Project_File_Name)
      Fail("cannot have several project files specified");
    if (Object_Dir_Seen)
      Fail("-D cannot be used in conjunction with a project file");
    if (Opt::In_Place)
      Fail("-i cannot be used in conjunction with a project file");
    if (l == 2)
      Project_File_Expected = true;
    else
      Project_File_Name = std::string(a.substr(2));
  } else if (Starts(a, "-vP")) {
    if (l != 4 || a[3] < '0' || a[3] > '2')
      Fail("invalid verbosity level " + std::string(a.substr(3)));
  } else if (Starts(a, "-X")) {
    // external references belong to project files
  } else if (a == "-voleh") {
    // Initialize_Build and Run test the same flag, so the text appears once however often it is
    // asked for.
    if (Usage_Pending) {
      Usage_Pending = false;
      Usage();
    }
  } else if (a.substr(1).starts_with("volec")) {
    Add_Switch(a, Compiler);
    Opt::Compiler_Mode = Opt::Compiler_Check_Semantics;
    Opt::Check_Object_Stamps = false;
    // Index 6 follows "-volec": "-volecC" sets Sifter_Mode and leaves the phases as they are,
    // while the other forms turn binding and linking off.
    if (l >= 7 && a[6] == 'C') {
      Opt::Sifter_Mode = true;
    } else {
      Opt::Compile_Only = true;
      Bind_Phase_On = Link_Phase_On = false;
    }
  } else if (a.substr(1).starts_with("voleA")) {
    Add_Switch(a, Compiler);
    Opt::Use_Config_Pragmas_File = false;
  } else if (a == "-nostdlib") {
    both(Binder, Linker);
  } else if (a == "-nostdinc") {
    Opt::No_Default_Source_Dirs = true;
    both(Compiler, Binder);
  } else if (!Switch::M::Scan_Make_Switch(a)) {
    Add_Switch(a, Compiler);
  }
}

} // namespace

Switch_Table& Switches_Of(Program_Kind program) {
  switch (program) {
  case Compiler:
    return Kob_Switches;
  case Binder:
    return Binder_Switches;
  case Linker:
    return Linker_Switches;
  case None:
    break;
  }
  // None has no table, so callers must rule it out first.
  Standard::Raise_Program_Error("make.adb", 885);
}

void Add_Switch(std::string_view s, Program_Kind program, bool append) {
  Switch_Table& table = Switches_Of(program);
  // The table stores just the pointer, so the text must outlive S, which may view a temporary such
  // as "-aO" + dir.
  const std::string* copy = Makeutl::Permanent_String(s);
  if (append) {
    table.Append(copy);
    return;
  }
  // Shifting runs from the top down, so no entry is lost: [a, b] grows to [a, b, b], then [a, a,
  // b], then [s, a, b].
  table.Increment_Last();
  for (Int j = table.Last(); j > Switch_Table::First; --j)
    table[j] = table[j - 1];
  table[Switch_Table::First] = copy;
}

void Add_Obsoleted(Name_Id file) {
  const Name_Id key = Simple_Name(file);
  if (Debug::Debug_Flag_W) {
    Output::Write_String("   ... New entry in Obsoleted table: ");
    Output::Write_String(Namet::Name_As_String(key));
    Output::Write_End_Of_Line();
  }
  Obsoleted_Node*& head = Obsoleted[Bucket(key)];
  // A key has at most one node; entering a source again does not lengthen its chain.
  for (Obsoleted_Node* n = head; n; n = n->Next)
    if (n->Key == key) {
      n->Value = true;
      return;
    }
  head = new Obsoleted_Node{key, true, head};
}

bool Is_Obsoleted(Name_Id file) {
  // A with line naming only the unit (a generic, say) has no file that could be obsolete.
  if (file == Types::No_Name)
    return false;
  // Directories are dropped as in Add_Obsoleted, so entering "x/a.adb" makes "y/a.adb" obsolete
  // too.
  const Name_Id key = Simple_Name(file);
  for (Obsoleted_Node* n = Obsoleted[Bucket(key)]; n; n = n->Next)
    if (n->Key == key)
      return n->Value;
  return false;
}

bool Is_Incomplete_Output(const std::string& path, const System::OS_Lib::File_Attributes* known) {
  // A status already taken spares the second one, and an empty file needs no opening.
  const bool have_status = known && known->Status_Known && known->Exists;
  if (have_status && !known->Regular)
    return false;
  if (have_status && known->Length == 0)
    return true;
  struct stat st;
  unsigned char header[System::File_Prefetch::Header_Size];
  // -1 means nothing was read. It survives a failed fstat, a file that is not regular and a failed
  // pread, and gives False after the close.
  ssize_t got = -1;
  // A header read ahead of us, after the same status, stands for the open and the read.
  const bool fetched = have_status && System::File_Prefetch::Take_Header(path, header, got);
  const int fd = fetched ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fetched) {
    st.st_size = static_cast<off_t>(known->Length);
  } else if (fd < 0) {
    return false;
  } else if (have_status) {
    st.st_size = static_cast<off_t>(known->Length);
    got = ::pread(fd, header, sizeof header, 0);
  } else if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    got = st.st_size == 0 ? 0 : ::pread(fd, header, sizeof header, 0);
  }
  if (fd >= 0)
    ::close(fd);
  if (got < 0)
    return false;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size == 0)
    return true;
  // The assembler and the linker write the header last, after seeking past it: a kill leaves
  // a file that begins with NUL bytes. Anything else that is not ELF cannot be linked either.
  if (got < 4 || header[0] != 0x7f || header[1] != 'E' || header[2] != 'L' || header[3] != 'F')
    return true;
  const bool wide = got > 4 && header[4] == 2; // ELFCLASS64
  const bool big = got > 5 && header[5] == 2;  // ELFDATA2MSB
  const uint64_t header_size = wide ? 64 : 52;
  // The second test protects field, which indexes header without a check of its own: the read must
  // have delivered the whole header.
  if (size < header_size || static_cast<uint64_t>(got) < header_size)
    return true;
  // Joins WIDTH bytes in the file's own byte order. The bytes 01 40 give 0x0140 = 320 when
  // big-endian and 0x4001 when little-endian.
  auto field = [&](std::size_t at, std::size_t width) {
    uint64_t v = 0;
    for (std::size_t j = 0; j < width; ++j)
      v |= static_cast<uint64_t>(header[at + (big ? width - 1 - j : j)]) << (8 * j);
    return v;
  };
  // These are e_shoff, e_shentsize and e_shnum, whose places differ between the 64-bit and 32-bit
  // headers.
  const uint64_t section_offset = wide ? field(40, 8) : field(32, 4);
  const uint64_t entry_size = wide ? field(58, 2) : field(46, 2);
  uint64_t count = wide ? field(60, 2) : field(48, 2);
  if (section_offset == 0)
    return false;
  // More than 65,279 sections: the count is in the first entry, which must be there at least.
  if (count == 0)
    count = 1;
  // The values are unsigned: without this exit, an offset past the end would make the subtraction
  // below wrap to a huge number.
  if (section_offset > size)
    return true;
  // With size 1000, offset 700 and five entries of 64 bytes, 320 > 300 shows a table cut off; four
  // entries, 256 bytes, would fit.
  return entry_size * count > size - section_offset;
}

void Reset_Obsoleted() {
  for (Obsoleted_Node*& head : Obsoleted)
    while (head) {
      // Read before the node is freed. As head is a reference, the chain ends up null and can be
      // filled again.
      Obsoleted_Node* next = head->Next;
      delete head;
      head = next;
    }
}

void Report_Bad_Compilations() {
  for (Int j = 1; j <= Bad_Compilation.Last(); ++j) {
    const Bad_Compilation_Info& bad = Bad_Compilation[j];
    if (bad.File != Types::No_Name)
      Makeutl::Notify(bad.File, bad.Found ? "compilation error" : "not found");
  }
}

void Initialize() {
  for (Switch_Table* t : {&Kob_Switches, &Binder_Switches, &Linker_Switches, &Switches_To_Check})
    t->Init();
  Failed_Links.Init();
  Successful_Links.Init();
  Bad_Compilation.Init();
  Dependencies.Init();
  Temp_File_Paths.Init();
  Good_ALI.Init();
  Reset_Obsoleted();
}

void Mark_Library_Directory(std::string_view dir) {
  std::string name = Normalized(dir);
  if (name.empty())
    name = dir;
  // The closing slash makes "lib" and "lib/" the same name, so both spellings mark one entry.
  if (name.empty() || name.back() != '/')
    name += '/';
  const Name_Id id = Namet::Lookup_Or_Enter_Name_From_String(name);
  Namet::Set_Byte_Info(id, Namet::Get_Byte_Info(id) | 1);
}

void Scan_Argument(std::string_view a) {
  const size_t l = a.size();
  if (l == 0)
    return;

  // Output_Name_Given says that -o was read, Output_Name_Seen that its value was. Standing ahead
  // of the section and switch tests, this takes the next argument as the name whatever it looks
  // like, and refuses one that begins with '-'.
  if (Opt::Output_Name_Given && !Output_Name_Seen) {
    Output_Name_Seen = true;
    if (a[0] == '-')
      Fail("output file name missing after -o");
    // Executable_Name finds "-o" in this table and reads the entry after it, so the two must stay
    // neighbours.
    Add_Switch("-o", Linker);
    Add_Switch(Osint::Executable_Name_From_String(a), Linker);
    return;
  }
  // The same scheme for -D. Check_Object_Directory sets Object_Dir_Given itself to send the
  // --subdirs directory through here.
  if (Opt::Object_Dir_Given && !Object_Dir_Seen) {
    Object_Dir_Seen = true;
    if (a[0] == '-')
      Fail("object directory path name missing after -D");
    if (!System::OS_Lib::Is_Directory(std::string(a)))
      Fail("cannot find object directory \"" + std::string(a) + "\"");
    std::string dir = Normalized(a);
    if (dir.empty() || dir.back() != '/')
      dir += '/';
    Object_Directory = dir;
    Osint::Add_Library_Search_Dir(dir);
    Add_Switch("-aO" + dir, Binder);
    return;
  }
  if (a == "-cargs" || a == "-bargs" || a == "-largs" || a == "-margs") {
    Current_Section = a[1] == 'c' ? Compiler : a[1] == 'b' ? Binder : a[1] == 'l' ? Linker : None;
    return;
  }
  // Inside a section, file names and long switches go to its program too, until another section
  // switch comes.
  if (Current_Section != None)
    return Scan_In_Section(a);
  if (Starts(a, "--") && l >= 5)
    return Scan_Long_Switch(a);
  if (a[0] != '-') {
    Main_On_Command_Line = true;
    Osint::Add_Main_File(a, -1);
    Makeutl::Mains::Register(a, 0);
    return;
  }
  if (a == "-")
    Fail("switch character cannot be followed by a blank");
  if (a == "-I-") {
    Opt::Search_Primary_Dir = false;
    return;
  }
  // "-I-" has already returned above; otherwise this test would refuse it.
  if ((l == 3 || l == 4) && !Starts(a, "--") && a.back() == '-')
    Fail("trailing \"-\" at the end of " + std::string(a) + " forbidden.");
  if (((Starts(a, "-RTS=") || Starts(a, "-KOB=")) && l >= 6) || (Starts(a, "-param=") && l >= 9) ||
      ((Starts(a, "-VOLEBIND=") || Starts(a, "-VOLELINK=")) && l >= 11))
    Fail("option " + std::string(a) + " should start with '--'");
  Scan_Switch(a);
}

} // namespace Make
