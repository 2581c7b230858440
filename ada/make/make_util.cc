// The main list, the compile queue with its mark set, and the build utilities of unit Makeutl.
#include "ada/make/make_util.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/errutil.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/os_lib.h"

#include <array>
#include <cstdint>
#include <deque>

namespace Makeutl {

namespace OS = System::OS_Lib;

namespace {

// Holds the state the build tools share, a list of mains read through one cursor and a queue of
// sources, along with helpers that end a run, write messages and rework paths and switches. Text
// becomes a name identifier through Enter_Name before it is stored in either table. Queue::Add
// consults the mark set first and appends after, while Take_Next only moves an index forward, so
// entries already taken stay readable until the table is emptied. Marks live apart from the
// entries: Reset keeps them and Clear_Marks drops them. Initialize comes first, then Reset sets
// the queue's counters.
bool Is_Separator(char c) {
  return c == '/' || c == OS::Directory_Separator;
}

// The characters after the last directory separator.
std::string_view Last_Component(std::string_view path) {
  // The test comes before the decrement, so index 0 is still examined and the unsigned counter
  // ends the loop without being used after it wraps. "/src/pkg.adb" gives "pkg.adb", and a path
  // ending in a separator gives an empty view.
  for (std::size_t j = path.size(); j-- > 0;)
    if (Is_Separator(path[j]))
      return path.substr(j + 1);
  return path;
}

void Write_Int(Int value) {
  Output::Write_String(std::to_string(value));
}

} // namespace

// --- The main list

namespace Mains {

namespace {

// Number of the entry returned last. Entries count from 1, so 0 stands before the first.
Int Cursor = 0;

} // namespace

// Folding comes before entering, so that spellings which differ only in case share one identifier
// where case does not matter. Duplicates are not looked for: the same name registered twice is two
// mains.
void Register(std::string_view name, Int index) {
  std::string text(name);
  Osint::Fold_File_Name_Case(text);
  Names.Append({Enter_Name(text), index});
}

void Clear() {
  Names.Set_Last(0);
  // A cursor left at 2 would make Next_Entry pass over the first two mains registered after this.
  Cursor = 0;
}

void Rewind() {
  Cursor = 0;
}

Int Count() {
  return Names.Last();
}

Main_Entry Next_Entry() {
  // Also covers an empty list, where 0 >= 0 holds on the first call.
  if (Cursor >= Names.Last()) {
    Cursor = Names.Last() + 1;
    return {};
  }
  // A reference, not a copy, so the completed name set below lands in the table. After a Rewind
  // the entry then has its extension and is returned without another search.
  Main_Entry& entry = Names[++Cursor];
  if (entry.File == No_Name || Osint::Strip_Suffix_Part(entry.File) != entry.File)
    return entry;
  const std::string name = Namet::Name_As_String(entry.File);
  // The order decides: with both pkg.adb and pkg.ads on the source path, "pkg" becomes pkg.adb.
  // With neither, the name stays as given.
  for (std::string_view suffix : {".adb", ".ads"}) {
    Name_Id candidate = Enter_Name(name + std::string(suffix));
    Osint::File_Attributes attributes;
    if (Osint::Cached_Search_File(candidate, Osint::Source, attributes) != No_Name) {
      entry.File = candidate;
      break;
    }
  }
  return entry;
}

// Advances the same cursor as Next_Entry, so a loop that mixes the two sees each main through only
// one of them.
std::string Next_Name() {
  Main_Entry entry = Next_Entry();
  return entry.File == No_Name ? std::string() : Namet::Name_As_String(entry.File);
}

void Set_Unit_Index(Int index) {
  if (index == 0)
    return;
  // Fail_And_Exit does not return, so past these two tests there is exactly one entry and Names[1]
  // exists.
  if (Names.Last() == 0)
    Fail_And_Exit("cannot specify a multi-unit index but no main on the command line", true);
  if (Names.Last() > 1)
    Fail_And_Exit("cannot specify several mains with a multi-unit index", true);
  Names[1].Index = index;
}

} // namespace Mains

// --- The compile queue

namespace Queue {

namespace {

// Must stay a power of two, because Bucket_Of masks with Bucket_Count - 1 instead of dividing.
constexpr std::size_t Bucket_Count = 2048;

// One queued (File, Index) pair; chains are singly linked, newest first.
struct Mark {
  Name_Id File;
  Int Index;
  bool Marked;
  Mark* Next;
};

// The chains own their marks: Add allocates them and Clear_Marks frees them.
std::array<Mark*, Bucket_Count> Seen{};
bool Initialized = false;
Int Taken = 0;

std::size_t Bucket_Of(Name_Id file) {
  // Name identifiers are negative: the low 11 bits of the two's-complement form.
  return static_cast<uint32_t>(file) & (Bucket_Count - 1);
}

// Writes the file, its index when not 0 and CLOSE, then Q_First and Q.Last.
void Trace(std::string_view open, const Queued_Source& entry, std::string_view close) {
  Output::Write_String(open);
  Namet::Write_Name(entry.File);
  if (entry.Index != 0) {
    Output::Write_String(", ");
    Write_Int(entry.Index);
  }
  Output::Write_String(close);
  Output::Write_End_Of_Line();
  Output::Write_String("   Q_First =");
  Write_Int(Q_First);
  Output::Write_End_Of_Line();
  Output::Write_String("   Q.Last =");
  Write_Int(Q.Last());
  Output::Write_End_Of_Line();
}

} // namespace

// A forced call also sets Initialized, so a later call without force leaves the queue as it is.
void Reset(bool force) {
  if (!force && Initialized)
    return;
  Initialized = true;
  Q.Init();
  Taken = 0;
  // Table, Taken and Q_First are set back together, since Take_Next and Is_Done compare the two
  // counters with Q.Last.
  Q_First = 1;
}

bool Add(const Source_Info& source) {
  // A reference to the bucket itself, so that assigning to it below puts the new mark at the front
  // of the chain.
  Mark*& head = Seen[Bucket_Of(source.File)];
  Mark* mark = head;
  // File and index together form the key. The unit is not compared, so a pair queued again under
  // another unit counts as already queued.
  while (mark != nullptr && (mark->File != source.File || mark->Index != source.Index))
    mark = mark->Next;
  if (mark != nullptr && mark->Marked)
    return false;
  if (mark != nullptr)
    mark->Marked = true;
  else
    head = new Mark{source.File, source.Index, true, head};
  Q.Append({source.File, source.Unit, source.Index, false});
  if (Debug::Debug_Flag_Q)
    Trace("   Q := Q + [ ", Q[Q.Last()], " ] ");
  return true;
}

bool Add_Source(const Source_Info& source) {
  return Add(source);
}

bool Take_Next(Source_Info& source) {
  if (Q_First > Q.Last())
    return false;
  Queued_Source& entry = Q[Q_First];
  entry.Taken = true;
  // Advanced before the trace, so taking the first entry reports Q_First as 2 and the traced entry
  // is Q_First - 1.
  ++Q_First;
  ++Taken;
  source = {entry.File, entry.Unit, entry.Index};
  if (Debug::Debug_Flag_Q)
    Trace("   Q := Q - [ ", Q[Q_First - 1], " ]");
  return true;
}

bool Is_Done() {
  // True for an empty queue as well. It can turn false again, as a source added after the last one
  // was taken raises Q.Last.
  return Taken >= Q.Last();
}

Int Taken_Count() {
  return Taken;
}

Int Queued_Count() {
  return Q.Last();
}

Name_Id File_At(Int n) {
  if (n < 1 || n > Q.Last())
    return No_Name;
  return Q[n].File;
}

void Clear_Marks() {
  for (Mark*& head : Seen) {
    while (head != nullptr) {
      // The link is read before the node is deleted. The loop leaves the bucket null, so Add can
      // use the table again at once.
      Mark* next = head->Next;
      delete head;
      head = next;
    }
  }
}

} // namespace Queue

// Leaves Taken and Q_First alone. Queue::Reset sets those.
void Initialize() {
  Mains::Names.Init();
  Queue::Q.Init();
  Queue::Clear_Marks();
}

// --- Ending a run

void End_Run(Osint::Exit_Kind kind, std::string_view message) {
  if (!message.empty()) {
    // With Silent_Exit a failure that has a message ends with E_Fatal whatever KIND was. KIND
    // itself is used for success and for a run that ends without a message.
    if (kind != Osint::E_Success) {
      if (Opt::Silent_Exit)
        Osint::Exit_With_Code(Osint::E_Fatal);
      Osint::Fail_With_Message(message);
    }
    if (!Opt::Silent_Exit) {
      Output::Write_String(message);
      // Saving and restoring the destination sends the unfinished line.
      Output::Save_Destination();
      Output::Restore_Destination();
    }
  }
  Namet::Finalize();
  Osint::Exit_With_Code(kind);
}

void Fail_And_Exit(std::string_view message, bool flush_messages) {
  // Runs before End_Run because that call ends the process, and counted messages would no longer
  // be written.
  if (flush_messages && !Opt::Silent_Exit &&
      (Erroutc::Total_Error_Count > 0 || Erroutc::Warning_Count > 0))
    Errutil::Finalize("project");
  End_Run(Osint::E_Fatal, message);
}

// --- Messages

void Notify(Name_Id name, std::string_view message) {
  Osint::Write_Program_Name();
  Output::Write_String(": ");
  if (name != No_Name) {
    const std::string text = Namet::Name_As_String(name);
    Output::Write_Character('"');
    // Only absolute paths are shortened here, while Message_File_Name shortens relative ones too.
    if (Debug::Debug_Flag_F && OS::Is_Absolute_Path(text))
      Output::Write_String(Last_Component(text));
    else
      Output::Write_String(text);
    Output::Write_String("\" ");
  }
  Output::Write_String(message);
  Output::Write_End_Of_Line();
}

std::string Message_File_Name(Name_Id name) {
  const std::string text = Namet::Name_As_String(name);
  return Debug::Debug_Flag_F ? std::string(Last_Component(text)) : text;
}

void Verbose_Message(Name_Id name_1, std::string_view text_1, Name_Id name_2,
                     std::string_view text_2, std::string_view prefix, Int level) {
  // LEVEL defaults to 3, so a call that does not pass one is shown only from verbosity 3 up.
  if (!Opt::Verbose || Opt::Verbose_Level < level)
    return;
  Output::Write_String(prefix);
  Output::Write_Character('"');
  Namet::Write_Name(name_1);
  Output::Write_String("\" ");
  Output::Write_String(text_1);
  if (name_2 != No_Name) {
    Output::Write_String(" \"");
    Namet::Write_Name(name_2);
    Output::Write_String("\" ");
  }
  Output::Write_String(text_2);
  Output::Write_End_Of_Line();
}

// --- Installation prefix

std::string Install_Prefix_Of_Program() {
  std::string_view command = Ada::Command_Line::Command_Name();
  // A command given with a directory part is itself the path of the program. Only a bare name is
  // looked up on PATH.
  for (char c : command)
    if (Is_Separator(c))
      return Install_Dir_Of_Path(command);
  std::string found = OS::Locate_Exec_On_Path(command);
  return found.empty() ? std::string() : Install_Dir_Of_Path(found);
}

std::string Install_Dir_Of_Path(std::string_view path) {
  std::size_t separator = std::string_view::npos;
  for (std::size_t j = path.size(); j-- > 0;) {
    if (Is_Separator(path[j])) {
      separator = j;
      break;
    }
  }
  // P, the last character of the directory part, must end "bin" of any case.
  if (separator == std::string_view::npos || separator < 3)
    return "";
  // For "/opt/tc/bin/volemake" the separator is at 11 and P is 10, so characters 8 to 10 are
  // compared with "bin". The separator must be at 3 or more, or P - 2 would fall below 0.
  const std::size_t p = separator - 1;
  for (std::size_t k = 0; k < 3; ++k) {
    char c = path[p - 2 + k];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != "bin"[k])
      return "";
  }
  // The name must be exactly "bin": "sbin" ends in the right letters but has 's' in front of them.
  // With P equal to 2 the path starts with "bin" and nothing precedes it.
  if (p >= 3 && !Is_Separator(path[p - 3]))
    return "";
  // The prefix is what comes before the separator in front of "bin". A program directly in
  // /bin has the root as its prefix, not the current directory.
  std::string_view prefix = p >= 3 ? path.substr(0, p - 3) : std::string_view();
  if (prefix.empty() && p >= 3)
    return std::string(1, OS::Directory_Separator);
  std::string dir = OS::Normalize_Pathname(prefix, {}, Opt::Resolve_Dir_Links);
  // Callers append to the result directly, so it has to end with a separator exactly once.
  if (dir.empty() || !Is_Separator(dir.back()))
    dir.push_back(OS::Directory_Separator);
  return dir;
}

// --- File names and indexes

Int Unit_Index_Of_File_Name(Name_Id name) {
  const std::string text = Namet::Name_As_String(name);
  const std::size_t dot = text.rfind('.');
  if (dot == std::string::npos)
    return 0;
  std::size_t first_digit = dot;
  // For "pkg~3.ali" the dot is at 5 and this stops at 4, with '~' at 3. The test below needs at
  // least one digit and at least one character before the '~', so "~3.ali" gives 0.
  while (first_digit > 0 && text[first_digit - 1] >= '0' && text[first_digit - 1] <= '9')
    --first_digit;
  if (first_digit == dot || first_digit < 2 || text[first_digit - 1] != '~')
    return 0;
  int64_t value = 0;
  for (std::size_t j = first_digit; j < dot; ++j) {
    // Checked after each digit, so the 64-bit value cannot overflow however long the digit run is.
    value = value * 10 + (text[j] - '0');
    if (value > INT32_MAX)
      return 0; // no unit index is that large
  }
  return static_cast<Int>(value);
}

Name_Id Indexed_Base_Name(std::string_view main, Int index, char separator) {
  std::string text(Last_Component(main));
  // Stops before position 0, so the leading dot of ".profile" is not taken for an extension. Only
  // the last extension goes: "a.b.c" becomes "a.b".
  for (std::size_t j = text.size(); j-- > 1;) {
    if (text[j] == '.') {
      text.resize(j);
      break;
    }
  }
  if (index > 0) {
    text.push_back(separator);
    text += std::to_string(index);
  }
  return Enter_Name(text);
}

Name_Id Enter_Name(std::string_view text) {
  // The name buffer is global, so its earlier content is lost with each call.
  Namet::Name_Buffer.Length = 0;
  Namet::Add_Str_To_Name_Buffer(text);
  return Namet::Lookup_Or_Enter_Name(Namet::Name_Buffer);
}

// --- Switch lists

void Append_Option(String_Access option, Switch_List& list, Int& last) {
  // LAST counts the slots in use and is therefore also the zero-based position of the next one.
  // Doubling zero would stay zero, hence the separate first size.
  if (static_cast<std::size_t>(last) >= list.size())
    list.resize(list.empty() ? 1 : list.size() * 2);
  list[static_cast<std::size_t>(last)] = std::move(option);
  ++last;
}

void Append_Option(std::string_view option, Switch_List& list, Int& last) {
  Append_Option(std::make_shared<std::string>(option), list, last);
}

void Make_Switch_Absolute(String_Access& switch_value, std::string_view parent, Fail_Procedure fail,
                          bool for_binder, bool including_non_switch, bool including_runtime) {
  if (!switch_value)
    return;
  // A copy, and changes below install a new string instead of editing the old one, so other
  // holders of the shared pointer keep the original text.
  const std::string value = *switch_value;
  if (value.empty() || value[0] != '-') {
    if (!including_non_switch || OS::Is_Absolute_Path(value))
      return;
    if (parent.empty()) {
      fail("relative paths (\"" + value + "\") are not allowed");
      return;
    }
    switch_value = std::make_shared<std::string>(std::string(parent) + '/' + value);
    return;
  }
  if (value.size() <= 2)
    return;
  auto starts = [&value](std::string_view head) {
    return value.compare(0, head.size(), head) == 0;
  };
  std::size_t prefix = 0;
  // Tested before the three-character case, so that "-Ix" still counts as a directory named x.
  // "-I-" carries no path and is left alone.
  if (starts("-I")) {
    if (value == "-I-")
      return;
    prefix = 2;
  } else if ((starts("-L") || starts("-A")) && !for_binder) {
    prefix = 2;
  } else if (value.size() == 3) {
    return;
  } else if (starts("-aI") || starts("-aL") || starts("-aO") || (starts("-A=") && for_binder)) {
    prefix = 3;
  } else if (starts("--RTS=") && including_runtime && value.size() >= 7) {
    prefix = 6;
    // A value without a directory separator names a run time, not a path.
    bool has_separator = false;
    // "--RTS=sjlj" stays as it is, while "--RTS=rt/x" with parent "/p" becomes "--RTS=/p/rt/x".
    for (std::size_t j = prefix; j < value.size(); ++j)
      has_separator |= Is_Separator(value[j]);
    if (!has_separator)
      return;
  } else {
    return;
  }
  const std::string path = value.substr(prefix);
  if (OS::Is_Absolute_Path(path))
    return;
  if (parent.empty()) {
    // FAIL may return, so the switch is then left unchanged.
    fail("relative search path switches (\"" + value + "\") are not allowed");
    return;
  }
  switch_value =
      std::make_shared<std::string>(value.substr(0, prefix) + std::string(parent) + '/' + path);
}

// --- Hashing

Int String_Hash(std::string_view text) {
  // Unsigned, so that the product wraps in a defined way. The cast in the loop keeps characters
  // above 127 positive where char is signed. "ab" gives 6363201, which is bucket 3067.
  uint32_t h = 0;
  for (char c : text)
    h = h * 65599u + static_cast<unsigned char>(c);
  return static_cast<Int>(h % static_cast<uint32_t>(Hash_Buckets));
}

Int Name_Hash(Name_Id name) {
  return String_Hash(Namet::Name_As_String(name));
}

const std::string* Permanent_String(std::string_view text) {
  // Kept reachable (a deque never moves its elements) rather than leaked.
  static std::deque<std::string> texts;
  // Equal texts are not merged: each call adds a copy with its own address.
  return &texts.emplace_back(text);
}

std::optional<std::string> Use_Runtime(const std::string& name) {
  // Both options are set before the lookup and stay set when it fails. The two directories are
  // stored only as a pair, so a half-found run time changes neither.
  Opt::Runtime_Switch_Seen = true;
  Opt::No_Default_Source_Dirs = true;
  const auto source = Osint::Locate_Runtime_Dir(name, Osint::Include);
  const auto library = Osint::Locate_Runtime_Dir(name, Osint::Objects);
  if (source && library) {
    Opt::Runtime_Source_Dir = source;
    Opt::Runtime_Library_Dir = library;
    return std::nullopt;
  }
  const std::string what = !source && !library ? "adainclude and adalib directories"
                           : !source           ? "adainclude directory"
                                               : "adalib directory";
  return "RTS path \"" + name + "\" not valid: missing " + what;
}

} // namespace Makeutl
