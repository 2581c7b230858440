// Unit Sinfo.Utils, its node-change trace: the node store reports every node it gives a new
// kind; with the debug flag n set, or for the one watched node, the report writes the node's
// line to the current output.
#pragma once

#include "ada/frontend/types.h"

#include <string_view>

namespace Sinfo::Utils {

using Types::Node_Id;

// -1, a value no node has, unless a debugging session sets it.
inline Node_Id Watched_Node = -1;

// prefix, " entity" or " node", " Id = ", the id, two blanks, the location of Sloc as the
// source table writes it, two blanks and the kind's image; then the end of the line.
void Write_Node_Line(std::string_view prefix, Node_Id n);
// The node line with prefix "Node" when flag n is set or N is watched (once), then the
// watched-node line when N is watched.
void Report_Node_Change(Node_Id n);
// "Watched node " and the watched node.
void Watched_Node_Report();

} // namespace Sinfo::Utils
