// Start-up and shut-down of an Ada tool (unit System::Startup). A tool's main is one call:
//
//   int main(int argc, char** argv, char** envp) {
//     static constexpr System::Startup::Unit units[] = {{Namet::Initialize, nullptr}, ...};
//     return System::Startup::Run(argc, argv, envp, units, Volemake::Main);
//   }
//
// Run stores the command line, prepares the run time (out-of-memory reports, allocation
// that never fails visibly), runs every unit's start-up routine once in the order given (the
// dependency order: nothing relies on static initialisation across files), calls the main
// procedure, runs the units' finalisation routines in the reverse order and returns the
// status set through Ada::Command_Line::Set_Exit_Status. The run time's own exceptions are
// registered first. An exception that reaches the top prints the program name, its full
// name, its message and a symbolic traceback on standard error; the status is then 1.
#pragma once

#include <span>

namespace System::Startup {

struct Unit {
  void (*Initialize)(); // may be null
  void (*Finalize)();   // may be null; runs after the main procedure returns
};

int Run(int argc, char** argv, char** envp, std::span<const Unit> units, void (*main_procedure)());

} // namespace System::Startup
