// Sinfo.Nodes is constant data and inline code; this file keeps the unit a translation unit of
// its own, where the generated accessors will live.
#include "ada/frontend/tree/sinfo_nodes.h"

namespace Sinfo::Nodes {

static_assert(Node_Kind_Count == 242 && Tree_Field_Count == 901);
static_assert(Node_Size_In_Slots[N_Aspect_Specification] == 12);

} // namespace Sinfo::Nodes
