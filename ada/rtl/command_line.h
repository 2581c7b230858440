// The command line and the exit status of an Ada tool (unit Ada::Command_Line). The
// start-up code stores argc, argv and envp before any unit starts; everything here reads
// those. The exit status set here is what the process returns when the tool's main procedure
// returns normally.
#pragma once

#include <string>
#include <string_view>

namespace Ada::Command_Line {

// Called once by the start-up code.
void Store(int argc, char** argv, char** envp);

// Number of arguments after the command name.
int Argument_Count();
// Argument number (1 .. Argument_Count); outside that range Constraint_Error is raised.
std::string_view Argument(int number);
// Argument 0 exactly as the process received it ("" when there was none).
std::string_view Command_Name();
// The environment vector the process started with.
char** Environment();

void Set_Exit_Status(int status);
int Exit_Status();

} // namespace Ada::Command_Line
