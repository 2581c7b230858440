// Unit SCIL_LL: links from syntax-tree nodes to companion SCIL nodes, kept outside the nodes in
// a hash table of 4096 chains keyed by the node (bucket = node mod 4096). Links are stored
// and read only while Opt::SCIL_Option is on; once Initialize has run, every node the store
// copies takes the link of its source through the store's reporting hook. Checks raise
// Assertion_Error "scil_ll.adb:LINE" and store nothing.
#pragma once

#include "ada/frontend/types.h"

namespace SCIL_LL {

using Types::Int;
using Types::Node_Id;

// Empties the table and installs Copy_SCIL_Link as the node store's reporting hook
// ("atree.adb:2396" when one is installed already). Call it only with the option on: with it
// off, the next node made or copied fails "scil_ll.adb:104".
void Initialize();
// Empty with the option off or for Empty; else the stored link, Empty when none.
Node_Id Get_SCIL_Link(Node_Id n);
// "scil_ll.adb:104" with the option off; a present V must fit N's kind ("scil_ll.adb:109",
// 113, 118, 123). One element per node: a second link replaces the first.
void Set_SCIL_Link(Node_Id n, Node_Id v);
void Copy_SCIL_Link(Node_Id target, Node_Id source);
// The number of nodes with a stored link (Empty links included).
Int Count_Of_Links();

} // namespace SCIL_LL
