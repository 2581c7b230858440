// The run of an Ada tool from main to its exit status, and the report of an exception that
// no unit handled.
#include "ada/rtl/startup.h"

#include "ada/rtl/command_line.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/getopt.h"
#include "ada/rtl/os_lib.h"
#include "libutil/memory.h"
#include "libutil/strings.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace System::Startup {

namespace {

[[noreturn]] void Out_Of_Memory() {
  report_out_of_memory(0);
}

void Report_Unhandled(const std::string& what) {
  std::fflush(stdout);
  std::string text = path_basename(std::string(Ada::Command_Line::Command_Name()).c_str());
  text += ": unhandled exception\n";
  text += what;
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

// The run time's own exceptions, findable by name like those of the library units.
constexpr Ada::Exceptions::Exception_Id Run_Time_Exceptions[] = {
    Standard::Program_Error,
    Standard::Constraint_Error,
    Standard::Storage_Error,
    Ada::Assertions::Assertion_Error,
    Vole::Iterator_Exhausted,
    System::OS_Lib::Directory_Error,
    Vole::Command_Line::Invalid_Switch,
    Vole::Command_Line::Invalid_Parameter,
    Vole::Command_Line::Response_File_Error,
};

} // namespace

int Run(int argc, char** argv, char** envp, std::span<const Unit> units, void (*main_procedure)()) {
  Ada::Command_Line::Store(argc, argv, envp);
  set_oom_program_name(argc > 0 && argv[0] ? path_basename(argv[0]) : "");
  // Containers allocate through operator new: make it allocate-or-exit as well.
  std::set_new_handler(Out_Of_Memory);
  for (Ada::Exceptions::Exception_Id id : Run_Time_Exceptions)
    Ada::Exceptions::Register_Exception(id);
  try {
    for (const Unit& unit : units)
      if (unit.Initialize)
        unit.Initialize();
    main_procedure();
    for (auto unit = units.rbegin(); unit != units.rend(); ++unit)
      if (unit->Finalize)
        unit->Finalize();
  } catch (const Ada::Exceptions::Occurrence& occurrence) {
    Report_Unhandled(Ada::Exceptions::Exception_Information(occurrence));
    return 1;
  } catch (const std::exception& error) {
    // Not raised by our units: a fault of the program, reported rather than aborting.
    Report_Unhandled(std::string("Exception name: PROGRAM_ERROR\nMessage: ") + error.what() + "\n");
    return 1;
  }
  std::fflush(stdout);
  return Ada::Command_Line::Exit_Status();
}

} // namespace System::Startup
