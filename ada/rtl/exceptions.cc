// Raising, naming and describing the exceptions of the Ada tools. The raise only records
// return addresses (cheap: many exceptions are handled); symbols, files and lines are looked
// up from the program's own debugging information when the information text is asked for.
#include "ada/rtl/exceptions.h"

#include "libutil/backtrace/state.h"
#include "libutil/demangle/demangle.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <unwind.h>

namespace Ada::Exceptions {

namespace {

// Raising builds an Occurrence, fills it with bare return addresses by walking the stack, and
// throws it by value. Exception_Information later turns those addresses into text, one
// Describe_Frame call or more per address, leaving out the raising frames and stopping at the
// start-up routine. The functions of Standard and Ada::Assertions end in the same Raise_Exception.
// The lookup state and the table of registered exceptions are shared by the whole process and are
// not locked here.
struct Traceback_Walk {
  Occurrence* Target;
  int Skip;
};

_Unwind_Reason_Code Record_Frame(_Unwind_Context* context, void* argument) {
  auto* walk = static_cast<Traceback_Walk*>(argument);
  if (walk->Skip > 0) {
    --walk->Skip;
    return _URC_NO_REASON;
  }
  Occurrence& target = *walk->Target;
  // The walk goes from the innermost frame outwards, so a full array drops the outermost callers
  // and keeps the frames nearest the raise.
  if (target.Traceback_Length == Max_Traceback)
    return _URC_END_OF_STACK;
  // The flag is set when the address is already that of the instruction itself, as in a signal
  // frame; stepping back would then name the wrong one.
  int ip_before_insn = 0;
  uintptr_t pc = _Unwind_GetIPInfo(context, &ip_before_insn);
  if (pc == 0)
    return _URC_END_OF_STACK;
  // A return address points after the call: name the call itself.
  if (!ip_before_insn)
    --pc;
  target.Traceback[target.Traceback_Length++] = reinterpret_cast<void*>(pc);
  return _URC_NO_REASON;
}

// Must stay a frame of its own: if it were inlined, the skip of one would drop its caller's frame
// instead.
__attribute__((noinline)) void Record_Traceback(Occurrence& occurrence) {
  Traceback_Walk walk{&occurrence, 1}; // not this function's own frame
  _Unwind_Backtrace(Record_Frame, &walk);
}

// Frames of the raising machinery itself say nothing about the fault.
bool Is_Raise_Frame(std::string_view function) {
  for (std::string_view prefix : {"Ada::Exceptions::", "Standard::Raise_",
                                  "Ada::Assertions::Raise_", "Ada::Assertions::Assert("})
    if (function.substr(0, prefix.size()) == prefix)
      return true;
  return false;
}

struct Frame_Text {
  std::string* Out;
  bool Stop;
};

void Append_Demangled(const char* piece, size_t length, void* opaque) {
  static_cast<std::string*>(opaque)->append(piece, length);
}

int Describe_Frame(void* data, uintptr_t pc, const char* filename, int line, const char* function) {
  auto* text = static_cast<Frame_Text*>(data);
  std::string name;
  // A failed demangling may already have appended pieces, so the assignment replaces them with the
  // raw name, or with nothing when there is no name.
  if (function == nullptr || !demangle::demangle_with_callback(
                                 function, demangle::backtrace_options, Append_Demangled, &name))
    name = function ? function : "";
  if (Is_Raise_Frame(name))
    return 0;
  char address[32];
  std::snprintf(address, sizeof address, "0x%" PRIxPTR, pc);
  text->Out->append(address);
  if (!name.empty())
    text->Out->append(" ").append(name);
  if (filename != nullptr) {
    const char* base = std::strrchr(filename, '/');
    text->Out->append(" at ").append(base ? base + 1 : filename);
    text->Out->append(":").append(std::to_string(line));
  }
  text->Out->append("\n");
  // Below the start-up routine there is only the tool's main and the C library's start-up.
  if (name == "main" || name.rfind("System::Startup::Run(", 0) == 0)
    text->Stop = true;
  return 0;
}

void Ignore_Backtrace_Error(void*, const char*, int) {}

backtrace::backtrace_state* Traceback_State() {
  // Made at the first request and kept; a null result is kept too, and the caller then prints bare
  // addresses.
  static backtrace::backtrace_state* state =
      backtrace::create_backtrace_state(nullptr, 0, Ignore_Backtrace_Error, nullptr);
  return state;
}

constexpr std::size_t Max_Registered = 256;
// Zeroed before any dynamic initialization, so exceptions can be registered from another file's
// initializers.
Exception_Id Registered[Max_Registered];
std::size_t Registered_Count = 0;

} // namespace

void Raise_Exception(Exception_Id id, std::string_view message) {
  Occurrence occurrence(id, message);
  // Has to come before the throw, since unwinding removes the frames it records.
  Record_Traceback(occurrence);
  throw occurrence;
}

void Raise_Exception_At(Exception_Id id, const char* file, int line, std::string_view message) {
  Occurrence occurrence(id, message);
  occurrence.File = file;
  occurrence.Line = line;
  Record_Traceback(occurrence);
  throw occurrence;
}

std::string Exception_Location(const Occurrence& occurrence) {
  if (occurrence.File == nullptr)
    return {};
  return std::string(occurrence.File) + ":" + std::to_string(occurrence.Line);
}

void Reraise_Occurrence(const Occurrence& occurrence) {
  // Throws a copy with the traceback already recorded, so the text still shows the first raise,
  // not this place.
  throw occurrence;
}

std::string Exception_Name(Exception_Id id) {
  if (id == nullptr)
    return "";
  std::string name;
  if (id->Prefix != nullptr)
    name.append(id->Prefix).append(".");
  return name.append(id->Name);
}

std::string Exception_Information(const Occurrence& occurrence) {
  std::string text = "Exception name: " + Exception_Name(occurrence);
  text += "\n";
  std::string location = Exception_Location(occurrence);
  // The space is added only between two non-empty parts: "a.cc:7" and "bad" give "a.cc:7 bad".
  // When both are empty the Message line is left out.
  if (!location.empty() && !occurrence.Message.empty())
    location += ' ';
  location += occurrence.Message;
  if (!location.empty())
    text.append("Message: ").append(location).append("\n");
  text += "Call stack traceback:\n";
  backtrace::backtrace_state* state = Traceback_State();
  Frame_Text frames{&text, false};
  for (std::size_t i = 0; i < occurrence.Traceback_Length && !frames.Stop; ++i) {
    auto pc = reinterpret_cast<uintptr_t>(occurrence.Traceback[i]);
    // Without a state, or when the lookup returns non-zero, the frame is still listed by its
    // address alone.
    if (state == nullptr ||
        backtrace::describe_pc(state, pc, Describe_Frame, Ignore_Backtrace_Error, &frames) != 0)
      Describe_Frame(&frames, pc, nullptr, 0, nullptr);
  }
  return text;
}

void Register_Exception(Exception_Id id) {
  // Exceptions are told apart by full name, not by address: the first one registered under a name
  // stays. Testing this first lets a repeat pass even when the table is full.
  if (Find_Exception(Exception_Name(id)) != nullptr)
    return;
  Assertions::Assert(Registered_Count < Max_Registered, "too many registered exceptions");
  Registered[Registered_Count++] = id;
}

Exception_Id Find_Exception(std::string_view full_name) {
  for (std::size_t i = 0; i < Registered_Count; ++i)
    if (Exception_Name(Registered[i]) == full_name)
      return Registered[i];
  return nullptr;
}

} // namespace Ada::Exceptions

namespace Standard {

[[noreturn]] static void Raise_At(Ada::Exceptions::Exception_Id id, const char* unit, int line) {
  // The place goes into the message, as in "a.cc:7", and not into File and Line, so
  // Exception_Location gives "" for these raises and the text shows the place once.
  Ada::Exceptions::Raise_Exception(id, std::string(unit) + ":" + std::to_string(line));
}

void Raise_Program_Error(const char* unit, int line) {
  Raise_At(Program_Error, unit, line);
}

void Raise_Constraint_Error(const char* unit, int line) {
  Raise_At(Constraint_Error, unit, line);
}

void Raise_Storage_Error(const char* unit, int line) {
  Raise_At(Storage_Error, unit, line);
}

} // namespace Standard

namespace Ada::Assertions {

void Raise_Assert_Failure(std::string_view message) {
  Exceptions::Raise_Exception(Assertion_Error, message);
}

} // namespace Ada::Assertions
