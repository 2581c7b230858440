// Unit Binder_Files: the binder's own files. It walks the main library files named on the
// command line, names and creates the binder spec and body (one open at a time, every line
// written with a check for a full disk), and sends the current output to a list file (-A=,
// -O=) and back.
#pragma once

#include "ada/frontend/types.h"

#include <string_view>

namespace Binder_Files {

using Types::Name_Id;

bool More_Library_Files();
// The next main library file in command-line order; it becomes the current one.
Name_Id Next_Library_File();
// Chooses the main file (counted from 1 among those taken) the default names come from.
void Set_Current_File_Index(Types::Nat index);

// "b~" BASE ".ads" / ".adb" by default (BASE: the current main file without its directory
// and last extension); NAME as given for the body and with its last character 's' for the
// spec. Creates the file, fatal "Cannot create: " and the name when it cannot be.
Name_Id Create_Binder_File(std::string_view name, char kind);
// The name Create_Binder_File would use, without creating anything.
std::string Binder_File_Name_For(std::string_view name, char kind);
void Close_Binder_File();

// Fatal "cannot create list file: " and the name when it cannot be created.
void Redirect_To_List_File(std::string_view name);
// Closes the list file, when one is open, and makes standard output current again.
void Restore_Standard_Output();

} // namespace Binder_Files

// TEXT and a line feed to the binder output file; a short write deletes the file and ends
// the run with "error: disk full writing " and its name.
void Write_Line(std::string_view text);
