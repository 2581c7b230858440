// Unit Clean: the build-products cleaner. It deletes the library files, objects and companion
// files of the closure of the named mains, and unless -c their executables and binder files.
#pragma once

namespace Clean {

// The whole run: the command line of Ada::Command_Line.
void Main();

} // namespace Clean
