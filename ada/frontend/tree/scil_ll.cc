// SCIL node links.
#include "ada/frontend/tree/scil_ll.h"

#include "ada/frontend/opt.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/htable.h"

namespace SCIL_LL {

using Ada::Assertions::Assert;
using namespace Sinfo::Nodes;

namespace {

struct Node_Hash {
  int64_t operator()(Node_Id n) const { return n; }
};

// Empty is what Get returns for a missing key, so only Present can tell a stored Empty from no
// element.
Vole::HTable::Simple_HTable<Node_Id, Node_Id, 4096, Node_Hash> SCIL_Links{Types::Empty};
Int Links = 0;

// Whether SCIL node V may be linked to N, else the check text.
const char* Misfit(Node_Id n, Node_Id v) {
  // The kind of V selects the rule and the kind of N is then tested against it; nullptr means that
  // they fit.
  Node_Kind k = Nkind(n);
  switch (Nkind(v)) {
  case N_Scil_Dispatch_Table_Tag_Init:
    return k == N_Object_Declaration ? nullptr : "scil_ll.adb:109";
  case N_Scil_Dispatching_Call:
    return k == N_Function_Call || k == N_Procedure_Call_Statement ? nullptr : "scil_ll.adb:113";
  case N_Scil_Membership_Test:
    return k == N_Identifier || k == N_And_Then || k == N_Or_Else || k == N_Function_Call ||
                   k == N_Expression_With_Actions
               ? nullptr
               : "scil_ll.adb:118";
  default:
    return "scil_ll.adb:123";
  }
}

} // namespace

void Initialize() {
  SCIL_Links.Reset();
  Links = 0;
  // Installed last, so when another hook is present the refusal comes after the table has been
  // emptied.
  Atree::Install_Reporting_Hook(Copy_SCIL_Link);
}

Node_Id Get_SCIL_Link(Node_Id n) {
  if (!Opt::SCIL_Option || n == Types::Empty)
    return Types::Empty;
  return SCIL_Links.Get(n);
}

void Set_SCIL_Link(Node_Id n, Node_Id v) {
  Assert(Opt::SCIL_Option, "scil_ll.adb:104");
  // Empty skips the kind test, which lets a copy of an unlinked node pass.
  if (v != Types::Empty)
    if (const char* misfit = Misfit(n, v))
      Ada::Assertions::Raise_Assert_Failure(misfit);
  // Tested before Set, which makes the key present; replacing a link must not count twice.
  if (!SCIL_Links.Present(n))
    ++Links;
  SCIL_Links.Set(n, v);
}

void Copy_SCIL_Link(Node_Id target, Node_Id source) {
  // A source without a link still gives the target an element, holding Empty.
  Set_SCIL_Link(target, Get_SCIL_Link(source));
}

Int Count_Of_Links() {
  return Links;
}

} // namespace SCIL_LL
