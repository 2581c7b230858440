// Unit Volels: the library lister. For each library (ALI) file named on the command line it
// prints the object file, the units and their sources, each source with whether it is still
// the one that was compiled; -v adds the search paths and a record per unit, -d the sources
// each unit depends on, -V a structured dump of what the library file says.
#pragma once

namespace Volels {

// The whole run: the command line of Ada::Command_Line, output to standard output.
void Main();

} // namespace Volels
