// Unit Binder_Files: the binder's own files. It walks the main library files named on the
// command line, names and creates the binder spec and body (one open at a time, every line
// written with a check for a full disk), and sends the current output to a list file (-A=,
// -O=) and back.
//
// A binder file is what the user keeps: the spec and the body are written to temporary
// files beside their final names, through one buffer, and renamed into place together once
// both are complete. A run that ends before that (a full disk, a fatal message) removes the
// temporary files, so an earlier binder file stays as it was.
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
// spec. Creates the file's temporary stand-in, fatal "Cannot create: " and the name when it
// cannot be.
Name_Id Create_Binder_File(std::string_view name, char kind);
// The name Create_Binder_File would use, without creating anything.
std::string Binder_File_Name_For(std::string_view name, char kind);
// Writes what is buffered and closes the file; it keeps its temporary name.
void Close_Binder_File();
// Renames the closed files into place in the order they were created (the spec, then the
// body); fatal "Cannot create: " and the name when a rename fails.
void Commit_Binder_Files();
// The line writer behind Write_Line.
void Append_Line(std::string_view text);

// Fatal "cannot create list file: " and the name when it cannot be created.
void Redirect_To_List_File(std::string_view name);
// Closes the list file, when one is open, and makes standard output current again.
void Restore_Standard_Output();

} // namespace Binder_Files

// TEXT and a line feed to the binder output file, through its buffer; a short write ends the
// run with "error: disk full writing " and the file's name, status 4.
void Write_Line(std::string_view text);
