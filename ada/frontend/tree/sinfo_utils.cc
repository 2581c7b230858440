// The node-change trace.
#include "ada/frontend/tree/sinfo_utils.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/sinfo_nodes.h"

namespace Sinfo::Utils {

void Write_Node_Line(std::string_view prefix, Node_Id n) {
  Output::Write_String(prefix);
  Output::Write_String(Atree::Is_Defining_Node(n) ? " entity" : " node");
  Output::Write_String(" Id = ");
  Output::Write_Integer(n);
  Output::Write_String("  ");
  Sinput::Write_Location(Sinfo::Nodes::Sloc(n));
  Output::Write_String("  ");
  Output::Write_String(Sinfo::Nodes::Node_Kind_Image(Sinfo::Nodes::Nkind(n)));
  Output::Write_End_Of_Line();
}

void Report_Node_Change(Node_Id n) {
  bool watched = n == Watched_Node;
  if (Debug::Debug_Flag_N || watched)
    Write_Node_Line("Node", n);
  if (watched)
    Watched_Node_Report();
}

void Watched_Node_Report() {
  Output::Write_String("Watched node ");
  Output::Write_Integer(Watched_Node);
  Output::Write_End_Of_Line();
}

} // namespace Sinfo::Utils
