// The raise point of the entity precondition.
#include "ada/frontend/tree/einfo_entities.h"

#include "ada/rtl/exceptions.h"

namespace Einfo::Entities {

void Raise_Ekind_Precondition() {
  Ada::Assertions::Raise_Assert_Failure(Ekind_Precondition_Message);
}

} // namespace Einfo::Entities
