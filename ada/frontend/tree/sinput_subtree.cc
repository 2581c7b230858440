// The location range of a subtree.
#include "ada/frontend/tree/sinput_subtree.h"

#include "ada/frontend/sinput.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/sinfo_nodes.h"

namespace Sinput {

Location_Range Subtree_Location_Range(Types::Node_Id n) {
  // The file comes from N's own Sloc, but the walk uses original nodes, N's included. If N's
  // original lies in another file, everything is skipped and the result is just this starting
  // location.
  Types::Source_Ptr home = Sinfo::Nodes::Sloc(n);
  Source_File_Index file = Source_File_Index_Of(home);
  Location_Range range{home, home};
  Atree::Traverse_Func(n, [&](Types::Node_Id node) {
    Types::Source_Ptr l = Sinfo::Nodes::Sloc(Atree::Original_Node(node));
    if (Source_File_Index_Of(l) != file)
      return Atree::Traverse_Result::Skip;
    if (l >= 0) {
      if (l < range.Lowest)
        range.Lowest = l;
      else if (l > range.Highest)
        range.Highest = l;
    }
    return Atree::Traverse_Result::OK;
  });
  return range;
}

} // namespace Sinput
