// Unit Errout, posting on syntax nodes: the message is placed at the node's span, dropped when
// the node (or what it denotes) already carries an error, and an error marks the node and the
// enclosing expressions so that later messages on them are not repeated. With them the
// sequences posted on nodes (the run-time configuration, interface overridings) and the one
// style check of the tools' scanner that reads a tree (redundant parentheses).
#include "ada/frontend/errout.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/errout_spans.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/errutil.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stylesw.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/einfo_queries.h"
#include "ada/frontend/tree/einfo_utils.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/rtl/exceptions.h"

#include <algorithm>
#include <string>

namespace Errout {

namespace {

using namespace Erroutc;
using namespace Sinfo::Nodes;
using Kind = Error_Msg_Type;
using Types::Empty;

bool Is_Entity(Node_Id n) {
  return n != Empty && Atree::Is_Defining_Node(n);
}

// Both ends count. The test relies on the declaration order of Node_Kind, so a kind moved or added
// between two bounds changes the answer for the callers.
bool In_Range(Node_Id n, Node_Kind first, Node_Kind last) {
  const Node_Kind k = Nkind(n);
  return k >= first && k <= last;
}

// An entity the size clause of a message may be about.
bool Has_Size_Clause(Node_Id e) {
  using Einfo::Utils::Attribute_Definition_Clause_Of;
  return Attribute_Definition_Clause_Of(e, Snames::Attribute_Size) != Empty ||
         Attribute_Definition_Clause_Of(e, Snames::Attribute_Object_Size) != Empty ||
         Attribute_Definition_Clause_Of(e, Snames::Attribute_Value_Size) != Empty;
}

// What a node denotes already carries an error.
bool Already_Flagged(Node_Id n) {
  // The node's own flag comes first, then that of its type, then that of the entity it names. The
  // kind is tested before Etype or the entity is read, and Empty is ruled out before the flag is
  // read; keep that order.
  if (Error_Posted(n))
    return true;
  if (In_Range(n, N_Error, N_Subtype_Indication) && Etype(n) != Empty && Error_Posted(Etype(n)))
    return true;
  return In_Range(n, N_Expanded_Name, N_Attribute_Reference) &&
         Entity_Or_Associated_Node(n) != Empty && Error_Posted(Entity_Or_Associated_Node(n));
}

// Marks n and climbs through the enclosing expressions. The first ancestor outside the expression
// range is marked too and ends the climb: for a name inside an operator inside a statement, all
// three are marked, but not what encloses the statement. If the tree ends earlier, the function
// returns without reaching the switch.
void Mark_Error_Posted(Node_Id n) {
  Set_Error_Posted(n, true);
  Node_Id p = n;
  for (;;) {
    const Node_Id parent = Atree::Parent_Of(p);
    if (parent == Empty)
      return;
    p = parent;
    Set_Error_Posted(p, true);
    if (!In_Range(p, N_Expanded_Name, N_Unchecked_Type_Conversion))
      break;
  }
  switch (Nkind(p)) {
  case N_Pragma_Argument_Association:
  case N_Component_Association:
  case N_Discriminant_Association:
  case N_Generic_Association:
  case N_Parameter_Association:
    // The climb stopped at the association, so the construct that holds it is marked by hand: an
    // error in an actual passed by name also marks the call.
    if (Atree::Parent_Of(p) != Empty)
      Set_Error_Posted(Atree::Parent_Of(p), true);
    break;
  case N_Attribute_Definition_Clause:
    // Marking the entity whose attribute is being defined lets Already_Flagged drop later errors
    // on names that denote it.
    if (Einfo::Utils::Is_Entity_Name_Node(Name(p)) && Entity_Or_Associated_Node(Name(p)) != Empty)
      Set_Error_Posted(Entity_Or_Associated_Node(Name(p)), true);
    break;
  default:
    break;
  }
}

void Post_Node_Message(std::string_view templ, Node_Id n, Node_Id e, Source_Span span,
                       const Message_Options& options) {
  // Both returns in this block come before anything is classified or marked, so a size message
  // dropped here leaves Previous_Message_Killed and the nodes' error flags as they were.
  if (!Debug::Debug_Flag_OO && Is_Size_Message(templ)) {
    if (Opt::Suppress_Size_Messages)
      return;
    if (Is_Entity(n) && Einfo::Entities::Is_Frozen(e) && Serious_Error_Count > 0 &&
        Nkind(n) != N_Component_Clause &&
        (Atree::Parent_Of(n) == Empty || Nkind(Atree::Parent_Of(n)) != N_Component_Clause) &&
        !Has_Size_Clause(e))
      return;
  }
  // Has to precede the tests below, which read Msg_Kind and Msg_Is_Unconditional.
  Classify_Template(templ);
  // Turning the warning off for either n or e is enough. The killed flag makes the continuations
  // of this warning disappear with it.
  if (Msg_Kind == Kind::Warning && (Warnings_Off_For_Node(n) || Warnings_Off_For_Node(e))) {
    Previous_Message_Killed = true;
    return;
  }
  // A continuation is dropped only along with its main message. Example: the first error on n is
  // stored and marks n; a following template that begins with a backslash finds n flagged but
  // still goes out, whereas a second main message on n is dropped.
  const bool redundant = !Opt::Report_All_Errors && !Msg_Is_Unconditional &&
                         Msg_Kind != Kind::Warning && Already_Flagged(n) &&
                         (templ.empty() || templ.front() != '\\' || Previous_Message_Killed);
  if (redundant) {
    Previous_Message_Killed = true;
  } else {
    Report_Node_Id(n);
    // An '&' in the template is expanded from slot 1, so the slot must be filled before Error_Msg
    // builds the text.
    Msg_Insert_Node[1] = e;
    Error_Msg(templ, span, n, options);
  }
  // Also runs for an error just dropped as redundant: if only the type of n was flagged, n and its
  // enclosing expressions become marked now.
  if (!Ignore_All_Messages && Msg_Kind == Kind::Error)
    Mark_Error_Posted(n);
}

} // namespace

bool Is_Function_Entity(Node_Id e) {
  return Is_Entity(e) && Einfo::Entities::Ekind(e) == Einfo::Entities::E_Function;
}

bool Warnings_Off_For_Node(Node_Id n) {
  if (n == Empty)
    return false;
  // A node that already carries an error gets no warnings, whatever the settings of its entity.
  if (Error_Posted(n))
    return true;
  if (Is_Entity(n))
    return Einfo::Utils::Test_And_Set_Entity_Flag(n);
  if (Einfo::Utils::Is_Entity_Name_Node(n)) {
    const Node_Id e = Entity_Or_Associated_Node(n);
    return e != Empty && Einfo::Utils::Test_And_Set_Entity_Flag(e);
  }
  return false;
}

void Error_Msg_At_Node(std::string_view templ, Node_Id n, const Message_Options& options) {
  Post_Node_Message(templ, n, n, Node_Span(n), options);
}

void Error_Msg_At_Node_With_Entity(std::string_view templ, Node_Id n, Node_Id e,
                                   const Message_Options& options) {
  Post_Node_Message(templ, n, e, Node_Span(n), options);
}

void Error_Msg_On_Node(std::string_view templ, Node_Id n) {
  Error_Msg_At_Node(templ, n, {});
}

void Error_Msg_On_Node_With_Entity(std::string_view templ, Node_Id n, Node_Id e) {
  Error_Msg_At_Node_With_Entity(templ, n, e, {});
}

void Error_Msg_On_First_Node(std::string_view templ, Node_Id n) {
  Post_Node_Message(templ, n, n, First_Node_Span(n), {});
}

void Error_Msg_On_First_Node_With_Entity(std::string_view templ, Node_Id n, Node_Id e) {
  Post_Node_Message(templ, n, e, First_Node_Span(n), {});
}

void Error_Msg_At_Location_For_Node(std::string_view templ, Node_Id n, Node_Id e, Source_Ptr loc) {
  const Source_Span node = Node_Span(n);
  // Stretches the node's span to take in loc, which stays the point of the message: for a node at
  // 60 to 80, loc 50 gives 50 to 80, and loc 70 leaves 60 to 80.
  Post_Node_Message(templ, n, e, {loc, std::min(loc, node.First), std::max(loc, node.Last)}, {});
}

void Error_Msg_On_Source_Node_If(bool condition, std::string_view templ, Node_Id n) {
  if (condition && Lib::Within_Extended_Main_Source_Node(n) && Comes_From_Source(n))
    Error_Msg_On_Node(templ, n);
}

bool Prism_Messages_Disabled() {
  return Namet::Get_Flag_Bit_3(Snames::Name_Prism_Mode);
}

void Prism_Error_Msg_On_Node(std::string_view templ, Node_Id n) {
  if (Opt::Prism_Mode != Opt::Prism_Off && !Prism_Messages_Disabled())
    Error_Msg_On_Node(templ, n);
}

void Prism_Error_Msg_On_Node_With_Entity(std::string_view templ, Node_Id n, Node_Id e) {
  if (Opt::Prism_Mode != Opt::Prism_Off && !Prism_Messages_Disabled())
    Error_Msg_On_Node_With_Entity(templ, n, e);
}

// --- The run-time configuration and interface overridings

void Error_Msg_Run_Time_Configuration(std::string_view feature, Node_Id n) {
  std::string text = "|" + std::string(feature);
  // When both modes are on, the wording for no run time wins. For the feature "X" the template is
  // then "|X not allowed in no run time mode".
  if (Opt::No_Run_Time_Library)
    text += " not allowed in no run time mode";
  else if (Opt::Configurable_Run_Time)
    text += " not supported by configuration>";
  else
    Ada::Assertions::Raise_Assert_Failure("errout:1051");
  Error_Msg_On_Node(text, n);
  // Counts the violation even when the message was dropped because the node already carried an
  // error.
  ++Run_Time_Configuration_Violations;
}

void Error_Msg_Interface_Overriding(Node_Id e, Node_Id iface_prim) {
  Error_Msg_On_Node("illegal overriding of subprogram inherited from interface", e);
  // The '#' in the continuation refers to this location, so it is set before that posting. The
  // first message marks e as erroneous; the continuation still appears because its template begins
  // with a backslash.
  Msg_Insert_Location = Node_Location(iface_prim);
  Error_Msg_On_Node(Is_Function_Entity(e)
                        ? "\\first formal of & declared # must be of mode `IN` or "
                          "access-to-constant"
                        : "\\first formal of & declared # must be of mode `OUT`, `IN OUT` or "
                          "access-to-variable",
                    e);
}

} // namespace Errout

namespace Errutil::Style_Checks {

// The style check that reads a syntax tree: it lives with the node routines it needs.
void Check_Redundant_Parentheses(Types::Node_Id n) {
  using namespace Sinfo::Nodes;
  if (!Stylesw::Style_Check_Xtra_Parens)
    return;
  // The kinds listed here may carry one pair of parentheses without a message: an if expression is
  // reported from a count of 2, other nodes from a count of 1.
  Types::Int allowed = 0;
  switch (Nkind(n)) {
  case N_Expression_With_Actions:
  case N_If_Expression:
  case N_Quantified_Expression:
  case N_Case_Expression:
  case N_Raise_Expression:
    allowed = 1;
    break;
  default:
    break;
  }
  if (Atree::Paren_Count_Of(n) > allowed)
    Post_Tool_Message("(style) redundant parentheses?x?", Errout::Node_Source_Span_Start(n));
}

} // namespace Errutil::Style_Checks
