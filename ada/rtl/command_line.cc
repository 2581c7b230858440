// Argument vector and exit status as the start-up code stored them.
#include "ada/rtl/command_line.h"

#include "ada/rtl/exceptions.h"

namespace Ada::Command_Line {

namespace {

// Keeps the argument vector, the environment and the exit status in variables that Store fills and
// the readers share. Only the pointers are kept, so the strings must outlive the views handed out.
int Stored_Argc = 0;
char** Stored_Argv = nullptr;
char** Stored_Envp = nullptr;
int Status = 0;

} // namespace

void Store(int argc, char** argv, char** envp) {
  Stored_Argc = argc;
  Stored_Argv = argv;
  Stored_Envp = envp;
}

int Argument_Count() {
  // The count excludes the command name; an argc of 0 gives 0, not -1.
  return Stored_Argc > 0 ? Stored_Argc - 1 : 0;
}

std::string_view Argument(int number) {
  if (number < 1 || number > Argument_Count())
    Standard::Raise_Constraint_Error("command_line.cc", __LINE__);
  return Stored_Argv[number];
}

std::string_view Command_Name() {
  if (Stored_Argc < 1 || Stored_Argv[0] == nullptr)
    return {};
  return Stored_Argv[0];
}

char** Environment() {
  return Stored_Envp;
}

void Set_Exit_Status(int status) {
  Status = status;
}

int Exit_Status() {
  return Status;
}

} // namespace Ada::Command_Line
