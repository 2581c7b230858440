/*
 * Builds an elaboration order by repeated picking from a library graph. The outer loop picks a
 * vertex among all the candidates, and its component is then worked through by an inner loop that
 * makes its own picks. Placing a vertex lowers the pending counts of its successors, which moves
 * those that become elaborable from the waiting sets to the elaborable ones. When a pick finds no
 * elaborable vertex, it falls back to a weakly elaborable one, and a run ends when that fails too.
 * The graph's components must be found before the run, because both loops and the counts depend on
 * them.
 */
#include "ada/bind/bindo_elaborators.h"

#include "ada/bind/bindo.h"
#include "ada/bind/bindo_augment.h"
#include "ada/bind/bindo_builders.h"
#include "ada/bind/bindo_diagnostics.h"
#include "ada/bind/bindo_units.h"
#include "ada/bind/bindo_validators.h"
#include "ada/bind/bindo_writers.h"
#include "ada/frontend/butil.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/output.h"
#include "ada/rtl/exceptions.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Bindo::Elaborators {

using namespace Graphs;
namespace LG = Library_Graphs;
namespace IG = Invocation_Graphs;

namespace {

// --- The -d_T trace

Types::Int Step = 0;

bool Tracing() {
  return Debug::Debug_Flag_Underscore_TT;
}

// Run resets Step to 0 and raises it once per pass of its outer loop. The initial fill of the sets
// is therefore traced as step 0, and all vertices placed during one visit to a component share one
// number.
void Trace_Line(Types::Int indent, std::string_view text) {
  Output::Write_String(Right_Aligned(Step, 4) + ": " + std::string(indent, ' ') +
                       std::string(text));
  Output::Write_End_Of_Line();
}

void Trace_Vertex(LG::Library_Graph g, LGV_Id v, std::string_view text, Types::Int indent) {
  if (!Tracing())
    return;
  const Comp_Id comp = LG::Component(g, v);
  Trace_Line(indent, std::string(text) + " (LGV_Id_" + std::to_string(Number(v)) + ")");
  const Types::Int in = indent + 2;
  Trace_Line(in, "name = " + Namet::Name_As_String(LG::Name(g, v)));
  Trace_Line(in, "Component (Comp_Id_" + std::to_string(Number(comp)) + ")");
  Trace_Line(in, "pending strong predecessors: " +
                     Right_Aligned(LG::Pending_Strong_Predecessors(g, v), 6));
  Trace_Line(in, "pending weak predecessors  : " +
                     Right_Aligned(LG::Pending_Weak_Predecessors(g, v), 6));
  Trace_Line(in, "pending strong components  : " +
                     Right_Aligned(LG::Pending_Strong_Predecessors(g, comp), 6));
  Trace_Line(in, "pending weak components    : " +
                     Right_Aligned(LG::Pending_Weak_Predecessors(g, comp), 6));
}

void Trace_Set(LG::Library_Graph g, LGV_Sets& set, std::string_view set_text,
               std::string_view member_text, Types::Int indent) {
  if (!Tracing())
    return;
  Trace_Line(indent, std::string(set_text) + ": " + std::to_string(set.Size()));
  for (LGV_Sets::Iterator it = set.Iterate(); it.Has_Next();)
    Trace_Vertex(g, it.Next(), member_text, indent + 2);
}

void Trace_Component(LG::Library_Graph g, Comp_Id comp, std::string_view text) {
  if (!Tracing())
    return;
  Trace_Line(0, std::string(text) + " (Comp_Id_" + std::to_string(Number(comp)) + ")");
  Trace_Line(2, "pending strong predecessors: " +
                    Right_Aligned(LG::Pending_Strong_Predecessors(g, comp), 6));
  Trace_Line(2, "pending weak predecessors  : " +
                    Right_Aligned(LG::Pending_Weak_Predecessors(g, comp), 6));
}

// --- The choice of a vertex

// Whether V goes before the current best C among elaborable vertices.
bool Takes_Precedence(LG::Library_Graph g, LGV_Id v, LGV_Id c) {
  // The pair test depends on the order of its arguments, so it is asked both ways. It comes before
  // the properties and the name, which could otherwise rank the two halves of a pair the wrong way
  // round.
  if (LG::Is_Elaborate_Body_Pair(g, v, c))
    return true;
  if (LG::Is_Elaborate_Body_Pair(g, c, v))
    return false;
  // The first property on which the two differ decides. If v is only internal and c only
  // preelaborated, both fail the predefined test, then the internal test differs and v wins;
  // preelaboration is never looked at.
  for (bool (*property)(LG::Library_Graph, LGV_Id) :
       {LG::Is_Predefined_Unit, LG::Is_Internal_Unit, LG::Is_Preelaborated_Unit}) {
    const bool in_v = property(g, v);
    if (in_v != property(g, c))
      return in_v;
  }
  return Butil::Uname_Less(LG::Name(g, v), LG::Name(g, c));
}

// Membership of the set does not prove that a vertex is elaborable: Move also inserts the
// complement of a vertex without testing it. Each member is therefore tested again here. The
// result is No_LGV_Id for an empty set or one without an elaborable member.
LGV_Id Best_Elaborable_Vertex(LG::Library_Graph g, LGV_Sets& set, Types::Int indent) {
  LGV_Id best = No_LGV_Id;
  for (LGV_Sets::Iterator it = set.Iterate(); it.Has_Next();) {
    const LGV_Id v = it.Next();
    if (!LG::Is_Elaborable_Vertex(g, v))
      continue;
    if (!Present(best)) {
      Trace_Vertex(g, v, "initial best elaborable vertex", indent);
      best = v;
    } else if (Takes_Precedence(g, v, best)) {
      Trace_Vertex(g, v, "better elaborable vertex", indent);
      best = v;
    }
  }
  return best;
}

// Picks the vertex with the fewest pending weak predecessors, and the smaller unit name on a tie.
// With c waiting on 2, b on 1 and a on 1, visited in that order, b replaces c by count and a
// replaces b by name.
LGV_Id Best_Weakly_Elaborable_Vertex(LG::Library_Graph g, LGV_Sets& set, Types::Int indent) {
  LGV_Id best = No_LGV_Id;
  // Read only once best is present, so this initial value never takes part in a comparison.
  Types::Int best_weak = 0;
  for (LGV_Sets::Iterator it = set.Iterate(); it.Has_Next();) {
    const LGV_Id v = it.Next();
    if (!LG::Is_Dynamically_Elaborated(g, v) || !LG::Is_Weakly_Elaborable_Vertex(g, v))
      continue;
    const Types::Int weak = LG::Pending_Predecessors_For_Elaboration(g, v).Weak;
    if (!Present(best)) {
      Trace_Vertex(g, v, "initial best weakly elaborable vertex", indent);
    } else if (weak < best_weak ||
               (weak == best_weak && Butil::Uname_Less(LG::Name(g, v), LG::Name(g, best)))) {
      Trace_Vertex(g, v, "better weakly elaborable vertex", indent);
    } else {
      continue;
    }
    best = v;
    best_weak = weak;
  }
  return best;
}

// The members of a vertex set kept in the order of the choice rules, so that the best
// elaborable one is found without walking the set. Without the pair rules of Elaborate_Body
// the rules are a total order of the vertices (by the three properties, then by unit name),
// and the walk's choice is the first elaborable member in that order; while a member is half
// of an Elaborate_Body pair, the walk decides.
class Ordered_Candidates {
public:
  explicit Ordered_Candidates(LG::Library_Graph g) : G(g) {}

  // Pair_Members changes only when the key was really added, so inserting a vertex twice counts it
  // once.
  void Insert(LGV_Id v) {
    if (Members.insert(Key_Of(v)).second && LG::Is_Vertex_With_Elaborate_Body(G, v))
      ++Pair_Members;
  }
  // Deleting an absent vertex changes nothing, which Elaborate_Vertex relies on. The key is
  // computed afresh, so a vertex's name and three properties must stay the same while it is in the
  // set, or its entry would not be found.
  void Delete(LGV_Id v) {
    if (Members.erase(Key_Of(v)) && LG::Is_Vertex_With_Elaborate_Body(G, v))
      --Pair_Members;
  }

  // Whether Best gives the walk's choice.
  bool Decides() const { return Pair_Members == 0; }

  // Members that are not elaborable are skipped but kept. The result matches the walk's choice
  // only while Decides is true.
  LGV_Id Best() const {
    for (const Key& k : Members)
      if (LG::Is_Elaborable_Vertex(G, k.Vertex))
        return k.Vertex;
    return No_LGV_Id;
  }

private:
  struct Key {
    uint8_t Properties; // a clear bit for each of predefined, internal, preelaborated
    // A view into Namet::Name_Chars, not a copy: that storage must stay in place as long as the
    // key is in the set.
    std::string_view Name;
    LGV_Id Vertex;
    // Names compare as Butil.Uname_Less does: byte by byte, a proper prefix first.
    bool operator<(const Key& other) const {
      if (Properties != other.Properties)
        return Properties < other.Properties;
      if (Name != other.Name)
        return Name < other.Name;
      // Keeps two vertices with equal properties and names apart; without it std::set would take
      // them for one and drop the second.
      return Number(Vertex) < Number(other.Vertex);
    }
  };

  Key Key_Of(LGV_Id v) const {
    // The bits are inverted so that having a property sorts first, and the weights 4, 2 and 1 give
    // the order of the tests in Takes_Precedence. A unit that is only internal gets 4 + 0 + 1 = 5,
    // one that is only preelaborated 4 + 2 + 0 = 6, and one with none of the three 7.
    return {static_cast<uint8_t>(!LG::Is_Predefined_Unit(G, v) << 2 |
                                 !LG::Is_Internal_Unit(G, v) << 1 |
                                 !LG::Is_Preelaborated_Unit(G, v)),
            Stored_Chars(LG::Name(G, v)), v};
  }

  // The text of a name starts one past Chars_Index. An invalid name gives an empty view, which
  // sorts before every other name with the same properties.
  static std::string_view Stored_Chars(Types::Name_Id name) {
    if (!Namet::Is_Valid_Name(name))
      return {};
    const Namet::Name_Entry& e = Namet::Name_Entries[name];
    return {&Namet::Name_Chars[e.Chars_Index + 1], static_cast<std::size_t>(e.Len)};
  }

  LG::Library_Graph G;
  std::set<Key> Members;
  std::size_t Pair_Members = 0;
};

// --- The elaboration

class Elaborator {
public:
  Elaborator(LG::Library_Graph g, Elaboration_Order& order)
      : G(g), Order(order), All_Elaborable(Size(LG::Number_Of_Vertices(g))),
        All_Waiting(Size(LG::Number_Of_Vertices(g))) {
    // The trace shows the walk of the set, so a traced run walks it.
    if (!Tracing())
      Ordered.emplace(g);
  }

  // Destroys its sets before returning, so an Elaborator serves for a single run.
  Elaboration_Order_Status Run() {
    Step = 0;
    for (LG::Vertex_Iterator it = LG::Iterate_All_Vertices(G); it.Has_Next();) {
      const LGV_Id v = it.Next();
      if (LG::Is_Elaborable_Vertex(G, v))
        Insert(All_Elaborable, v, "add elaborable vertex", 0);
      else
        Insert(All_Waiting, v, "add waiting vertex", 0);
    }
    for (;;) {
      ++Step;
      Trace_Set(G, All_Elaborable, "elaborable vertices", "elaborable vertex", 0);
      Trace_Set(G, All_Waiting, "waiting vertices", "waiting vertex", 0);
      // Decides is asked again at each step, because placing or adding half of an Elaborate_Body
      // pair can change the answer.
      LGV_Id v = Ordered && Ordered->Decides() ? Ordered->Best()
                                               : Best_Elaborable_Vertex(G, All_Elaborable, 0);
      if (!Present(v))
        v = Best_Weakly_Elaborable_Vertex(G, All_Waiting, 0);
      if (!Present(v))
        break;
      // The pick only selects the component; which of its vertices goes first is decided again
      // inside.
      Elaborate_Component(LG::Component(G, v));
    }
    // An Elaborate_All cycle is reported even when every vertex was placed, so it is tested before
    // the leftovers. A graph without vertices leaves both sets empty and gives Order_OK.
    Elaboration_Order_Status status = Order_OK;
    if (LG::Has_Elaborate_All_Cycle(G))
      status = Order_Has_Elaborate_All_Circularity;
    else if (!All_Waiting.Is_Empty())
      status = Order_Has_Circularity;
    All_Elaborable.Destroy();
    All_Waiting.Destroy();
    Comp_Elaborable_Vertices.Destroy();
    Comp_Waiting_Vertices.Destroy();
    return status;
  }

private:
  static std::size_t Size(Types::Int n) { return static_cast<std::size_t>(n); }

  // Ordered must hold the same members as All_Elaborable, so additions to that set have to come
  // through here. The address comparison keeps the other three sets out of the mirror.
  void Insert(LGV_Sets& set, LGV_Id v, std::string_view text, Types::Int indent) {
    if (!set.Insert(v))
      return;
    Trace_Vertex(G, v, text, indent);
    if (Ordered && &set == &All_Elaborable)
      Ordered->Insert(v);
  }

  void Elaborate_Component(Comp_Id comp) {
    Trace_Component(G, comp, "elaborating component");
    // The sets of one component serve every component, emptied in between.
    LGV_Sets& elaborable = Comp_Elaborable_Vertices;
    LGV_Sets& waiting = Comp_Waiting_Vertices;
    Comp_Elaborable = &elaborable;
    Comp_Waiting = &waiting;
    for (LG::Component_Vertex_Iterator it = LG::Iterate_Component_Vertices(G, comp);
         it.Has_Next();) {
      const LGV_Id v = it.Next();
      if (LG::Is_Elaborable_Vertex(G, v))
        Insert(elaborable, v, "add elaborable component vertex", 0);
      else
        Insert(waiting, v, "add waiting component vertex", 0);
    }
    for (;;) {
      Trace_Set(G, elaborable, "elaborable component vertices", "elaborable component vertex", 2);
      Trace_Set(G, waiting, "waiting component vertices", "waiting component vertex", 2);
      LGV_Id v = Best_Elaborable_Vertex(G, elaborable, 2);
      if (!Present(v))
        v = Best_Weakly_Elaborable_Vertex(G, waiting, 2);
      if (!Present(v))
        break;
      Elaborate_Vertex(v, 2);
    }
    // Only the component's own sets are emptied. Members left waiting are still in All_Waiting,
    // where Run may pick them in a later step or count them as a circularity.
    elaborable.Clear();
    waiting.Clear();
    Comp_Elaborable = nullptr;
    Comp_Waiting = nullptr;
  }

  // Places v and then, where possible, its body directly after it, without going back to the
  // choice rules.
  void Elaborate_Vertex(LGV_Id v, Types::Int indent) {
    for (;;) {
      Trace_Vertex(G, v, "elaborating vertex", indent);
      // A body reached through its spec was not picked from a set, so it may be in any of them; v
      // is removed from all of them.
      All_Elaborable.Delete(v);
      if (Ordered)
        Ordered->Delete(v);
      Comp_Elaborable->Delete(v);
      All_Waiting.Delete(v);
      Comp_Waiting->Delete(v);
      LG::Set_In_Elaboration_Order(G, v, true);
      Order.push_back(LG::Unit(G, v));
      Update_Successors(v, indent + 2);
      // The body of an Elaborate_Body spec follows untested, while another body follows only if it
      // is elaborable by now. That test has to come after Update_Successors, which lowers the
      // counts it depends on.
      if (LG::Is_Spec_With_Elaborate_Body(G, v) ||
          (LG::Is_Spec_With_Body(G, v) && LG::Is_Elaborable_Vertex(G, LG::Proper_Body(G, v))))
        v = LG::Proper_Body(G, v);
      else
        return;
    }
  }

  void Update_Successors(LGV_Id v, Types::Int indent) {
    for (LG::Edge_Iterator it = LG::Iterate_Edges_To_Successors(G, v); it.Has_Next();) {
      const LGE_Id e = it.Next();
      const LGV_Id pred = LG::Predecessor(G, e);
      const LGV_Id succ = LG::Successor(G, e);
      const Comp_Id succ_comp = LG::Component(G, succ);
      Trace_Vertex(G, succ, "updating successor", indent);
      LG::Decrement_Pending_Predecessors(G, succ, e);
      // The component's counts cover only edges that come from outside it, so an edge within a
      // component lowers the count of the vertex alone.
      if (!LG::In_Same_Component(G, pred, succ)) {
        LG::Decrement_Pending_Predecessors(G, succ_comp, e);
        if (LG::Is_Elaborable_Vertex(G, succ))
          Move(succ, All_Elaborable, "add elaborable successor", indent + 2);
        // Members that are not successors of v may have been held back by the component's count
        // alone. Their own counts do not change here, so no edge would lead to them, and the whole
        // component is looked through.
        if (LG::Is_Elaborable_Component(G, succ_comp)) {
          for (LG::Component_Vertex_Iterator w = LG::Iterate_Component_Vertices(G, succ_comp);
               w.Has_Next();) {
            const LGV_Id member = w.Next();
            if (LG::Is_Elaborable_Vertex(G, member))
              Move(member, All_Elaborable, "add elaborable vertex", indent + 2);
          }
        }
      } else if (LG::Is_Elaborable_Vertex(G, succ)) {
        // Goes to the current component's set, which the loop in Elaborate_Component reads for its
        // next pick.
        Move(succ, *Comp_Elaborable, "add elaborable component successor", indent + 2);
      }
    }
  }

  // Moves x together with its complementary vertex, if it has one, so that both are candidates in
  // the same set.
  void Move(LGV_Id x, LGV_Sets& set, std::string_view text, Types::Int indent) {
    const LGV_Id complement = LG::Complementary_Vertex(G, x, false);
    for (LGV_Id v : {x, complement}) {
      if (!Present(v))
        continue;
      All_Waiting.Delete(v);
      Comp_Waiting->Delete(v);
      Insert(set, v, text, indent);
    }
  }

  LG::Library_Graph G;
  Elaboration_Order& Order;
  LGV_Sets All_Elaborable, All_Waiting;
  std::optional<Ordered_Candidates> Ordered; // the members of All_Elaborable
  LGV_Sets Comp_Elaborable_Vertices{Sets::Minimum_Buckets},
      Comp_Waiting_Vertices{Sets::Minimum_Buckets};
  // Both are null outside Elaborate_Component. Elaborate_Vertex, Update_Successors and Move
  // dereference them untested and may run only while it is active.
  LGV_Sets* Comp_Elaborable = nullptr;
  LGV_Sets* Comp_Waiting = nullptr;
};

} // namespace

// Units are appended, so order should be empty on entry. When the status is not Order_OK, it still
// holds the units placed before the run got stuck.
Elaboration_Order_Status Elaborate_Library_Graph(LG::Library_Graph g, Elaboration_Order& order) {
  Elaborator elaborator(g, order);
  return elaborator.Run();
}

void Elaborate_Units(Elaboration_Order& order) {
  Start_Phase(Unit_Elaboration);
  Units::Initialize_Units();
  Units::Collect_Elaborable_Units();
  LG::Library_Graph g = Builders::Build_Library_Graph();
  IG::Invocation_Graph ig = Builders::Build_Invocation_Graph(g);
  // Has to precede Find_Components: the invocation edges added here can close cycles and so change
  // which vertices share a component.
  Augmentation::Augment_Library_Graph(ig);
  LG::Find_Components(g);
  Writers::Write_ALI_Tables();
  Writers::Write_Invocation_Graph(ig);
  Writers::Write_Library_Graph(g);
  const Elaboration_Order_Status status = Elaborate_Library_Graph(g, order);
  if (status == Order_OK) {
    Validators::Elaboration_Order_Validators::Validate_Elaboration_Order(order);
    // Positions count from 1: the unit at order[2] gets 3. They are set only for a complete order.
    for (std::size_t p = 0; p < order.size(); ++p)
      ALI::Unit[order[p]].Elab_Position = static_cast<Types::Int>(p + 1);
    Writers::Write_Dependencies(g);
    Writers::Write_Elaboration_Order(order);
    Writers::Write_Unit_Closure(order);
  } else {
    Circularity_Diagnostics::Diagnose_Circularities(ig);
  }
  IG::Destroy(ig);
  LG::Destroy(g);
  Units::Finalize_Units();
  End_Phase(Unit_Elaboration);
  // Raised last, so that the graphs and unit tables are released and the phase is closed on
  // failure too.
  if (status != Order_OK)
    Ada::Exceptions::Raise_Exception(Types::Unrecoverable_Error);
}

} // namespace Bindo::Elaborators
