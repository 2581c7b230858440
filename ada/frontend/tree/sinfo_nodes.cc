// Sinfo.Nodes is constant data and inline code; this file holds its raise point.
#include "ada/frontend/tree/sinfo_nodes.h"

#include "ada/rtl/exceptions.h"

#include <string>

namespace Sinfo::Nodes {

static_assert(Node_Kind_Count == 242 && Tree_Field_Count == 901);
static_assert(Node_Size_In_Slots[N_Aspect_Specification] == 12);

void Raise_Precondition(Types::Int line) {
  Ada::Assertions::Raise_Assert_Failure("failed precondition from sinfo-nodes:" +
                                        std::to_string(line));
}

} // namespace Sinfo::Nodes
