// Sinput.Subtree_Location_Range: the lowest and highest location of the nodes below a node
// that lie in the node's own source file. It walks the tree, so it lives with the tree units
// rather than with the rest of the source table.
#pragma once

#include "ada/frontend/types.h"

namespace Sinput {

struct Location_Range {
  Types::Source_Ptr Lowest, Highest;
};

// Starts from (Sloc (N), Sloc (N)); each node of the syntactic subtree counts with the
// location of its original node. A node whose original lies in another source file is
// skipped with its subtree; negative locations change nothing.
Location_Range Subtree_Location_Range(Types::Node_Id n);

} // namespace Sinput
