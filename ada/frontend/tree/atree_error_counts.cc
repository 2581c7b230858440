// The error counts the node store reads. Error reporting keeps them; until its counters are
// linked here, this unit holds the two counts it increments.
#include "ada/frontend/tree/atree.h"

namespace Atree {

Error_Counts Posted_Error_Counts() {
  return {Pending_Serious_Errors, Pending_Configuration_Violations};
}

} // namespace Atree
