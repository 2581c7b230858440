// Osint: the files to process, the names derived from a file name (library, object and
// executable names, directory and suffix parts), case folding, the current directory and
// relative paths.
#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/file_prefetch.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace Osint {

namespace OS = System::OS_Lib;
using Types::No_Name;

namespace {

// Held without its dot, unlike Object_Suffix: Library_File_Text_For adds the dot itself and
// Object_File_Text_For cuts one character more than this length.
constexpr std::string_view ALI_Suffix = "ali";
constexpr std::string_view Object_Suffix = ".o";
constexpr char Multi_Unit_Index_Character = '~';
constexpr std::string_view Library_Version = "16";

// Stays true until Initialize_Files_To_Process asks the host, so file names folded before that
// call keep their case.
bool Case_Sensitive_File_Names = true;

// The files to process, as given, with the unit index of each, both from index 1 (slot 0
// unused).
std::vector<std::string> File_Names;
// Kept the same length as File_Names; slots not yet filled hold -1.
std::vector<Int> File_Indexes;
Int Number_File_Names = 0;
// The index of the file last taken, 0 before the first. It never passes Number_File_Names, and the
// gap between the two is what remains to process.
Int Current_File_Name_Index = 0;

bool Separator(char c) {
  return c == OS::Directory_Separator || c == '/';
}

// The position (from 0) of the last '.' at position 2 or later (counted from 1), or npos.
std::size_t Extension_Dot(std::string_view text) {
  // A dot in first place starts a name rather than an extension: ".ada" gives npos, while "a.b"
  // gives 1.
  std::size_t dot = text.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

// Lower case of the Latin-1 letters.
char Lower_Latin_1(char c) {
  // Plain char may be signed, which would make the letters from 0xC0 up negative and fail the
  // range tests. 0xD7 is the multiplication sign, in the middle of the capitals but not a letter.
  // Example: 0xC9 becomes 0xE9.
  auto u = static_cast<unsigned char>(c);
  if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
    return static_cast<char>(u + 32);
  return c;
}

std::string Fold_Case(std::string text, bool sensitive) {
  if (!sensitive)
    for (char& c : text)
      c = Lower_Latin_1(c);
  return text;
}

// The records of the file last read.
Name_Id Full_Library_Name = No_Name;
Name_Id Full_Object_Name = No_Name;
Name_Id Full_Source_Name = No_Name;
Time_Stamp Library_Stamp = Types::Empty_Time_Stamp;
// Empty when no object was found. For a read-only library file without its object it takes the
// library file's stamp.
Time_Stamp Object_Stamp = Types::Empty_Time_Stamp;
// The status of the object beside the library file last read, when it was asked for.
File_Attributes Object_Attributes;
Time_Stamp Source_Stamp = Types::Empty_Time_Stamp;

// A buffer Lo .. Lo + length, allocated once, uninitialised.
Text_Buffer Allocate_Text(Types::Source_Ptr lo, int64_t length) {
  Text_Buffer text;
  // The extra character is for the end-of-file mark, which the caller must store after reading; Hi
  // is its index, not that of the last text character.
  text.Chars.reset(new char[static_cast<std::size_t>(length) + 1]);
  text.Lo = lo;
  text.Hi = static_cast<Types::Source_Ptr>(lo + length);
  return text;
}

} // namespace

// Must run before files are added or names folded. With 3 arguments the size is 5, and both
// vectors get 6 slots because slot 0 is unused.
void Initialize_Files_To_Process() {
  File_Name_Chars.Init();
  Case_Sensitive_File_Names = OS::File_Names_Case_Sensitive();
  auto size = static_cast<std::size_t>(Ada::Command_Line::Argument_Count()) + 2;
  File_Names.assign(size + 1, std::string());
  File_Indexes.assign(size + 1, -1);
  Reset_Files_To_Process();
}

// Only the counters go back to 0. The old texts and indexes stay in their slots until
// Add_Main_File overwrites them.
void Reset_Files_To_Process() {
  Number_File_Names = 0;
  Current_File_Name_Index = 0;
}

Int Maximum_File_Name_Length() {
  return INT_MAX;
}

bool File_Names_Case_Sensitive() {
  return Case_Sensitive_File_Names;
}

void Add_Main_File(std::string_view text, Int unit_index) {
  ++Number_File_Names;
  auto at = static_cast<std::size_t>(Number_File_Names);
  if (at >= File_Names.size()) {
    // Doubling keeps repeated additions cheap, and at + 1 covers vectors still empty. With 6
    // slots, adding file 6 gives max(12, 7) = 12. Both vectors must grow together, since one index
    // serves both.
    std::size_t longer = std::max(2 * File_Names.size(), at + 1);
    File_Names.resize(longer);
    File_Indexes.resize(longer, -1);
  }
  File_Names[at] = std::string(text);
  File_Indexes[at] = unit_index;
}

bool More_Main_Files() {
  return Current_File_Name_Index < Number_File_Names;
}

Int Main_File_Count() {
  return Number_File_Names;
}

Int Current_Main_Unit_Index() {
  // Needs an earlier Next_Main_Source: index 0 is the unused slot and belongs to no file.
  Ada::Assertions::Assert(Current_File_Name_Index > 0, "osint.adb:1020");
  return File_Indexes[static_cast<std::size_t>(Current_File_Name_Index)];
}

std::string First_Main_File_Name() {
  return Number_File_Names > 0 ? File_Names[1] : std::string();
}

// Splits the next entry at its last separator, hands the directory to the search path that suits
// the running program, and makes the folded simple name Current_Main. The primary directory must
// be set before the extension trial below, which searches for files.
Name_Id Next_Main_Source() {
  Ada::Assertions::Assert(More_Main_Files(), "osint.adb:2011");
  ++Current_File_Name_Index;
  const std::string& text = File_Names[static_cast<std::size_t>(Current_File_Name_Index)];
  std::size_t simple = 0;
  // Scans back from the end, so "src/pkg.adb" stops at j = 4, giving directory "src/" and name
  // "pkg.adb". A separator in the very last place leaves no file name, hence the failure.
  for (std::size_t j = text.size(); j > 0; --j) {
    if (Separator(text[j - 1])) {
      if (j == text.size())
        Fail_With_Message("File name missing");
      simple = j;
      break;
    }
  }
  std::string dir = text.substr(0, simple);
  switch (Running_Program()) {
  case Compiler:
    Set_Source_Primary_Directory(dir);
    // The compiler restricts the main file to the primary directory even when none was given (the
    // empty entry means the current directory); the build driver does so only for an explicit
    // directory.
    Look_In_Primary_Directory_For_Current_Main = true;
    break;
  case Make:
    Set_Source_Primary_Directory(dir);
    if (!dir.empty())
      Look_In_Primary_Directory_For_Current_Main = true;
    break;
  case Binder:
  case Volels:
    Set_Library_Primary_Directory(Directory_Name_With_Separator(dir));
    break;
  case Unspecified:
    break;
  }
  std::string name = text.substr(simple);
  Fold_File_Name_Case(name);
  Namet::Name_Buffer.Length = 0;
  Namet::Add_Str_To_Name_Buffer(name);
  Current_Main = Namet::Lookup_Or_Enter_Name_From_String(name);
  if (Running_Program() == Make && Extension_Dot(name) == std::string_view::npos) {
    // The body is tried before the spec: for "pkg", "pkg.adb" wins if it is found, then "pkg.ads".
    // If neither is, Current_Main remains "pkg".
    for (std::string_view suffix : {".adb", ".ads"}) {
      Name_Id candidate = Namet::Lookup_Or_Enter_Name_From_String(name + std::string(suffix));
      // Fresh for each candidate, so that the status of one name is not taken for that of the
      // next.
      File_Attributes attributes;
      if (Cached_Search_File(candidate, Source, attributes) != No_Name) {
        Current_Main = candidate;
        break;
      }
    }
  }
  return Current_Main;
}

void Write_Files_To_Process() {
  for (Int j = 1; j <= Number_File_Names; ++j) {
    Output::Write_String(File_Names[static_cast<std::size_t>(j)]);
    Output::Write_Character(' ');
  }
}

// Cuts the extension, adds the unit index if it is not 0, then the library suffix: "pkg.adb" with
// index 3 goes through "pkg" and "pkg~3" to "pkg~3.ali", and with index 0 gives "pkg.ali".
std::string Library_File_Text_For(std::string_view source, Int unit_index) {
  std::string text(source);
  if (std::size_t dot = Extension_Dot(text); dot != std::string::npos)
    text.resize(dot);
  if (unit_index != 0)
    text += Multi_Unit_Index_Character + std::to_string(unit_index);
  text += '.';
  text += ALI_Suffix;
  return text;
}

Name_Id Library_File_Name_For(Name_Id source, Int unit_index) {
  return Namet::Lookup_Or_Enter_Name_From_String(
      Library_File_Text_For(Namet::Name_As_String(source), unit_index));
}

std::string Object_File_Text_For(std::string_view ali) {
  // Cuts by length alone, without checking what the ending is: "pkg.ali" has 7 characters, 7 - 3 -
  // 1 = 3 remain, and the result is "pkg.o". The size test keeps the unsigned subtraction from
  // wrapping; a name of 3 characters or fewer becomes just ".o".
  std::string text(
      ali.substr(0, ali.size() > ALI_Suffix.size() ? ali.size() - ALI_Suffix.size() - 1 : 0));
  text += Object_Suffix;
  return text;
}

Name_Id Object_File_Name_For(Name_Id ali) {
  if (ali == No_Name)
    return No_Name;
  // Since each call makes a new entry, two results for the same library file have different ids;
  // compare their text, not the ids.
  return Namet::Enter_New_Name_From_String(Object_File_Text_For(Namet::Name_As_String(ali)));
}

std::string Executable_Name_From_String(std::string_view name, bool only_if_no_extension) {
  std::string suffix;
  if (Opt::Executable_Extension_Setting != No_Name)
    suffix = Namet::Name_As_String(Opt::Executable_Extension_Setting);
  if (suffix.empty())
    return std::string(name);
  if (only_if_no_extension) {
    // Stops at the last separator, so a dot in a directory name, as in "dir.d/prog", does not
    // count as an extension.
    for (std::size_t j = name.size(); j > 0 && !Separator(name[j - 1]); --j)
      if (name[j - 1] == '.')
        return std::string(name);
  }
  // The suffix is added unless the name already ends with it, compared under the host's case rule:
  // with ".exe" and case ignored, "PROG.EXE" is kept as it is. A name no longer than the suffix
  // gets it added in any case.
  if (name.size() <= suffix.size() ||
      Fold_Case(std::string(name.substr(name.size() - suffix.size())), Case_Sensitive_File_Names) !=
          Fold_Case(suffix, Case_Sensitive_File_Names))
    return std::string(name) + suffix;
  return std::string(name);
}

Name_Id Executable_Name(Name_Id name, bool only_if_no_extension) {
  if (name == No_Name)
    return No_Name;
  std::string text = Namet::Name_As_String(name);
  std::string result = Executable_Name_From_String(text, only_if_no_extension);
  // An unchanged name keeps its id, so callers can tell by the id that nothing was added.
  return result == text ? name : Namet::Lookup_Or_Enter_Name_From_String(result);
}

Name_Id Containing_Directory(Name_Id name) {
  std::string text = Namet::Name_As_String(name);
  for (std::size_t j = text.size(); j > 0; --j)
    if (Separator(text[j - 1]))
      return Namet::Lookup_Or_Enter_Name_From_String(text.substr(0, j));
  return Namet::Lookup_Or_Enter_Name_From_String(std::string(".") + OS::Directory_Separator);
}

Name_Id Strip_Directory_Part(Name_Id name) {
  std::string text = Namet::Name_As_String(name);
  // Starts one character before the end, so a final separator does not count and the result is not
  // empty: "a/b/" gives "b/". An empty name skips the loop and comes back as it is.
  for (std::size_t j = text.size() > 0 ? text.size() - 1 : 0; j > 0; --j)
    if (Separator(text[j - 1]))
      return Namet::Lookup_Or_Enter_Name_From_String(text.substr(j));
  return name;
}

Name_Id Strip_Suffix_Part(Name_Id name) {
  std::string text = Namet::Name_As_String(name);
  std::size_t dot = Extension_Dot(text);
  if (dot == std::string::npos)
    return name;
  // A shortened name gets a new entry at each call, whereas a name without extension returns its
  // own id.
  return Namet::Enter_New_Name_From_String(text.substr(0, dot));
}

void Fold_File_Name_Case(std::string& text) {
  text = Fold_Case(std::move(text), Case_Sensitive_File_Names);
}

void Fold_Env_Var_Case(std::string& text) {
  // Uses the host's rule for environment variables, which is separate from the one for file names
  // and does not wait for Initialize_Files_To_Process.
  text = Fold_Case(std::move(text), OS::Env_Vars_Case_Sensitive);
}

bool Is_Directory_Separator(char c) {
  return Separator(c);
}

std::string Current_Directory() {
  std::string dir = OS::Get_Current_Dir();
  if (dir.empty())
    Standard::Raise_Program_Error("osint.adb", 1449);
  // The empty case must be ruled out first, as back() needs a character. A root directory already
  // ends with its separator and gets no second one.
  if (!Separator(dir.back()))
    dir += '/';
  return dir;
}

std::string Path_Root(std::string_view path) {
  Ada::Assertions::Assert(OS::Is_Absolute_Path(path), "osint.adb:2893");
  for (std::size_t j = 0; j < path.size(); ++j)
    if (Separator(path[j]))
      return std::string(path.substr(0, j + 1));
  return std::string(path.substr(0, 1));
}

// Shortens the reference one directory at a time until what is left is a prefix of the path,
// counting a ".." for each step, then adds the rest of the path. For "/a/c/d" against "/a/b",
// "/a/b" does not match, one step leaves "/a/", and the result is "../c/d". The reference must be
// an existing directory.
std::string Relative_Path_Name(std::string_view path, std::string_view reference) {
  std::string p = OS::Normalize_Pathname(path, {}, false);
  std::string r = OS::Normalize_Pathname(reference, {}, false);
  Ada::Assertions::Assert(OS::Is_Absolute_Path(p), "osint.adb:2766");
  Ada::Assertions::Assert(OS::Is_Absolute_Path(r), "osint.adb:2767");
  Ada::Assertions::Assert(OS::Is_Directory(r), "osint.adb:2768");
  // No chain of ".." leads from one root to another, so the normalized path is returned whole.
  if (Path_Root(p) != Path_Root(r))
    return p;
  if (p == r)
    return ".";
  std::size_t l = r.size();
  std::size_t d = 0;
  for (;;) {
    // A match must end at a directory boundary, otherwise "/a/b" would pass as a parent of
    // "/a/bc". The test on r[l - 1] serves the shortened reference, which ends with its separator.
    if (p.size() >= l && p.compare(0, l, r, 0, l) == 0 &&
        (p.size() == l || Separator(p[l]) || (l > 0 && Separator(r[l - 1]))))
      break;
    // Starting at l - 1 steps over the separator that ends an already shortened reference; without
    // it the loop would stop at the same place for ever.
    std::size_t j = l - 1;
    while (j > 0 && !Separator(r[j - 1]))
      --j;
    if (j == 0)
      return p;
    ++d;
    l = j;
  }
  // Built in a bounded buffer: a result past 4096 characters is a name-buffer overflow.
  Namet::Bounded_String<4096> result;
  for (std::size_t k = 0; k < d; ++k) {
    Namet::Append_String(result, "..");
    Namet::Append_Char(result, OS::Directory_Separator);
  }
  std::string_view rest = std::string_view(p).substr(l);
  // Present when the whole reference matched: "/a/b/c" against "/a/b" leaves "/c", which must
  // become "c" so as not to read as absolute.
  if (!rest.empty() && Separator(rest.front()))
    rest.remove_prefix(1);
  Namet::Append_String(result, rest);
  return Namet::Buffer_To_String(result);
}

// --- Reading source and library files

std::size_t Read_Whole(OS::File_Descriptor fd, char* chars, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    long got = OS::Read(fd, chars + done, length - done);
    // Zero is the end of the file and a negative count an error. Both just end the loop, so
    // callers learn of either only from a count below LENGTH.
    if (got <= 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

Text_Buffer Find_And_Read_Library_Info(Name_Id lib_file, bool fatal) {
  // Read_Library_Info_File takes the name for its "Cannot find: " message from Name_Buffer,
  // because a failed search leaves it only No_Name. Callers that go to it directly must fill the
  // buffer too.
  Namet::Name_Buffer.Length = 0;
  Namet::Append_Name_To_Name_Buffer(lib_file);
  File_Attributes attributes;
  Name_Id full = Search_File_With_Attributes(lib_file, Library, attributes);
  return Read_Library_Info_File(full, attributes, fatal);
}

Text_Buffer Read_Library_Info_File(Name_Id full, File_Attributes& attributes, bool fatal) {
  // The records are replaced before any early return, so a failed read does not leave the object
  // of the previous file behind.
  Full_Library_Name = full;
  Full_Object_Name = No_Name;
  OS::Reset_Attributes(Object_Attributes);
  if (full == No_Name) {
    if (fatal)
      Fail_With_Message("Cannot find: " + std::string(Namet::Name_Buffer.View()));
    Object_Stamp = Types::Empty_Time_Stamp;
    return {};
  }
  std::string text = Namet::Name_As_String(full);
  Full_Object_Name = Object_File_Name_For(full);
  std::string object = Namet::Name_As_String(Full_Object_Name);

  // A text read ahead of us from the same status stands for the open and the read.
  std::string fetched;
  // Contents read ahead are asked for only with a known status, and with its length. When they are
  // taken, no file is opened and fd stays Invalid_FD, so each later use of fd has to test
  // have_text first.
  const bool have_text = attributes.Status_Known && attributes.Length >= 0 &&
                         System::File_Prefetch::Take_Contents(text, attributes.Length, fetched);
  OS::File_Descriptor fd = have_text ? OS::Invalid_FD : OS::Open_Read(text);
  if (!have_text && fd == OS::Invalid_FD) {
    if (fatal)
      Fail_With_Message("Cannot open: " + text);
    Object_Stamp = Types::Empty_Time_Stamp;
    return {};
  }
  int64_t length = File_Length_Of(text.c_str(), attributes);
  // The status may hold no length; the open descriptor is then asked. If that fails as well, the
  // text is treated as empty.
  if (length < 0 && !have_text)
    length = OS::File_Length(fd);
  if (length < 0)
    length = 0;
  auto close = [&] {
    if (!have_text)
      OS::Close(fd);
  };

  if (Opt::Check_Object_Stamps) {
    // An object must be at least as recent as its library file; equal stamps pass. Library_Stamp
    // is set only here, so it is meaningful only with Check_Object_Stamps on.
    Library_Stamp = File_Time_Stamp_With_Attributes(full, attributes);
    Object_Stamp = File_Time_Stamp_With_Attributes(Full_Object_Name, Object_Attributes);
    if (Object_Stamp == Types::Empty_Time_Stamp) {
      if (!Is_Writable_Attr(text.c_str(), attributes)) {
        // A library file that cannot be written is accepted without its object. Giving the object
        // the same stamp makes later comparisons find it up to date.
        Object_Stamp = Library_Stamp;
      } else {
        close();
        if (fatal)
          Fail_With_Message("Cannot find: " + object);
        Object_Stamp = Types::Empty_Time_Stamp;
        return {};
      }
    } else if (Types::Time_Stamp_Less(Object_Stamp, Library_Stamp)) {
      // An object older than its library file gives an empty result whatever FATAL says; the
      // caller has to handle it.
      close();
      return {};
    }
  }

  Text_Buffer result = Allocate_Text(0, length);
  std::size_t got = 0;
  if (have_text) {
    // Limited to the allocated length, which leaves the last character for the end-of-file mark.
    got = std::min(fetched.size(), static_cast<std::size_t>(length));
    std::memcpy(result.Chars.get(), fetched.data(), got);
  } else {
    got = Read_Whole(fd, result.Chars.get(), static_cast<std::size_t>(length));
  }
  // The file may deliver less than its status promised. If the length is 100 and 80 bytes arrive,
  // Hi becomes 80 and the mark goes to index 80, so no uninitialised character lies within the
  // bounds.
  result.Hi = static_cast<Types::Source_Ptr>(got);
  result.Chars[got] = EOF_Character;
  close();
  return result;
}

// Callers tell the outcomes apart by FD: Null_FD when no file was found, Invalid_FD when it could
// not be opened, otherwise the text is present. The full name and stamp are recorded before
// opening, so they are set even when the open fails.
Source_Text Read_Source_File_Text(Name_Id name, Types::Source_Ptr lo, File_Kind kind) {
  File_Attributes attributes;
  Full_Source_Name = Search_File_With_Attributes(name, kind, attributes, true);
  Source_Stamp = Full_Source_Name == No_Name
                     ? Types::Empty_Time_Stamp
                     : File_Time_Stamp_With_Attributes(Full_Source_Name, attributes);
  Source_Text result;
  if (Full_Source_Name == No_Name) {
    if (name == Current_Main)
      Fail_With_Message("Cannot find: " + Namet::Name_As_String(name));
    return result;
  }
  std::string full = Namet::Name_As_String(Full_Source_Name);
  result.FD = OS::Open_Read(full);
  if (result.FD == OS::Invalid_FD)
    return result;
  if (kind == Source) {
    if (Debug::Debug_Flag_Dot_N) {
      Output::Write_String(full);
      Output::Write_End_Of_Line();
    }
    std::string prefix = Default_Source_Dir_Prefix();
    // An empty prefix matches nothing here, so every source is then recorded. Otherwise names that
    // begin with the default source directory are left out of the list.
    bool predefined = !prefix.empty() && prefix.size() < full.size() &&
                      full.compare(0, prefix.size(), prefix) == 0;
    if (!predefined) {
      for (char c : full)
        File_Name_Chars.Append(c);
      File_Name_Chars.Append('\n');
    }
  }
  int64_t length = OS::File_Length(result.FD);
  if (length < 0)
    length = 0;
  result.Text = Allocate_Text(lo, length);
  std::size_t got =
      Read_Whole(result.FD, result.Text.Chars.get(), static_cast<std::size_t>(length));
  // Chars is addressed from 0 here, not from LO. With LO 100 and 50 bytes read, the mark is at
  // Chars[50], which is index 150 and equals Hi.
  result.Text.Chars[got] = EOF_Character;
  // FD keeps its number after this, as a sign of success for the caller; it can no longer be read
  // from.
  OS::Close(result.FD);
  // Unlike the library reader, this one does not accept a short read: Hi was fixed from the file
  // length and is not adjusted.
  Ada::Assertions::Assert(got == static_cast<std::size_t>(length), "osint.adb:2748");
  return result;
}

Name_Id Current_Full_Library_Name() {
  return Full_Library_Name;
}

Name_Id Current_Full_Object_Name() {
  return Full_Object_Name;
}

Name_Id Current_Full_Source_Name() {
  return Full_Source_Name;
}

Time_Stamp Current_Library_File_Stamp() {
  return Library_Stamp;
}

Time_Stamp Current_Object_File_Stamp() {
  return Object_Stamp;
}

const File_Attributes& Current_Object_File_Attributes() {
  return Object_Attributes;
}

Time_Stamp Current_Source_File_Stamp() {
  return Source_Stamp;
}

void Write_Recorded_Source_Names() {
  for (Int j = 1; j <= File_Name_Chars.Last(); ++j)
    Output::Write_Character(File_Name_Chars[j]);
}

bool Library_File_Is_Read_Only(Name_Id lib_file) {
  std::string text = Namet::Name_As_String(lib_file);
  // The size test comes first because size() - 4 would wrap for a shorter name.
  Ada::Assertions::Assert(text.size() >= 4 && text.compare(text.size() - 4, 4, ".ali") == 0,
                          "osint.adb:1772");
  return !OS::Is_Writable_File(text);
}

std::string Shared_Lib_Switch(std::string_view library) {
  return "-l" + std::string(library) + '-' + std::string(Library_Version);
}

std::string Preprocessed_File_Suffix() {
  return ".prep";
}

std::vector<std::string> Host_File_List(std::string_view, bool) {
  return {};
}

// The text is returned unchanged and the style argument has no effect; empty text gives no value,
// so callers must test the result before using it.
std::optional<std::string> Host_Dir_Spec(std::string_view text, bool) {
  if (text.empty())
    return std::nullopt;
  return std::string(text);
}

std::optional<std::string> Host_File_Spec(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  return std::string(text);
}

} // namespace Osint
