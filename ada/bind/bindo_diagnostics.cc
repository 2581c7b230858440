/*
 * Finds the cycles of the library graph and explains them to the user as binder messages.
 * Diagnose_Circularities searches, validates and writes out the cycles, then hands either all of
 * them or the one of highest precedence to a Diagnoser. For a cycle, that class writes a reason,
 * one explanation per edge and a list of suggestions; for invocation edges it also searches the
 * invocation graph for the paths behind them. Texts go through the shared insertion variables of
 * Binderr, which must be filled just before the message that uses them is posted.
 */
#include "ada/bind/bindo_diagnostics.h"
#include "ada/bind/bindo_validators.h"
#include "ada/bind/bindo_writers.h"

#include "ada/bind/bindo.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/binderr.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/restrict.h"

#include <string_view>
#include <vector>

namespace Bindo::Circularity_Diagnostics {

using namespace Graphs;
namespace LG = Library_Graphs;
namespace IG = Invocation_Graphs;

namespace {

void Info(std::string_view msg) {
  Binderr::Post_Binder_Info(msg);
}

// The first $ of MSG takes UNIT_1 and the second UNIT_2. Without a second unit its variable keeps
// its old value, so such a message must hold a single $.
void Info(std::string_view msg, LGV_Id unit_1, LGV_Id unit_2, LG::Library_Graph g) {
  Binderr::Msg_Insert_Unit_1 = LG::Name(g, unit_1);
  if (Present(unit_2))
    Binderr::Msg_Insert_Unit_2 = LG::Name(g, unit_2);
  Info(msg);
}

void Info(std::string_view msg, LGV_Id unit, LG::Library_Graph g) {
  Info(msg, unit, No_LGV_Id, g);
}

// The line of one step of an invocation path, by the relation's kind; empty for none.
struct Step_Text {
  std::string_view Line;
  enum { Construct_Name, Extra_Name, No_Name } Name;
};

// Write_Path fills the % from the target construct's own name or, for Extra_Name, from the
// relation's Extra, where the line speaks of a type or of the subprogram whose postcondition is
// verified. A line marked No_Name must not contain a %. The closing {:#:# takes the file, line and
// column.
Step_Text Text_Of(ALI::Invocation_Kind kind) {
  switch (kind) {
  case ALI::Accept_Alternative:
    return {"        selection of entry % declared at {:#:#", Step_Text::Construct_Name};
  case ALI::Access_Taken:
    return {"        aliasing of subprogram % declared at {:#:#", Step_Text::Construct_Name};
  case ALI::Call:
    return {"        call to subprogram % declared at {:#:#", Step_Text::Construct_Name};
  case ALI::Controlled_Adjustment:
  case ALI::Internal_Controlled_Adjustment:
    return {"        adjustment actions for type % declared at {:#:#", Step_Text::Extra_Name};
  case ALI::Controlled_Finalization:
  case ALI::Internal_Controlled_Finalization:
    return {"        finalization actions for type % declared at {:#:#", Step_Text::Extra_Name};
  case ALI::Controlled_Initialization:
  case ALI::Internal_Controlled_Initialization:
  case ALI::Type_Initialization:
    return {"        initialization actions for type % declared at {:#:#", Step_Text::Extra_Name};
  case ALI::Default_Initial_Condition_Verification:
    return {"        verification of Default_Initial_Condition for type % declared at {:#:#",
            Step_Text::Extra_Name};
  case ALI::Initial_Condition_Verification:
    return {"        verification of Initial_Condition declared at {:#:#", Step_Text::No_Name};
  case ALI::Instantiation:
    return {"        instantiation % declared at {:#:#", Step_Text::Construct_Name};
  case ALI::Invariant_Verification:
    return {"        verification of invariant for type % declared at {:#:#",
            Step_Text::Extra_Name};
  case ALI::Postcondition_Verification:
    return {"        verification of postcondition for subprogram % declared at {:#:#",
            Step_Text::Extra_Name};
  case ALI::Protected_Entry_Call:
    return {"        call to protected entry % declared at {:#:#", Step_Text::Construct_Name};
  case ALI::Protected_Subprogram_Call:
    return {"        call to protected subprogram % declared at {:#:#", Step_Text::Construct_Name};
  case ALI::Task_Activation:
    return {"        activation of local task declared at {:#:#", Step_Text::No_Name};
  case ALI::Task_Entry_Call:
    return {"        call to task entry % declared at {:#:#", Step_Text::Construct_Name};
  case ALI::No_Invocation:
    break;
  }
  // An empty line tells Write_Path to leave the step out of the path.
  return {"", Step_Text::No_Name};
}

class Diagnoser {
public:
  explicit Diagnoser(IG::Invocation_Graph ig) : Ig(ig), G(IG::Lib_Graph(ig)) {}

  // An edge can be explained only together with the one after it, so the loop lags one edge behind
  // and the last edge is paired with the first. Edges e1, e2, e3 give the header from e1, then the
  // transitions (e1, e2), (e2, e3) and (e3, e1). A cycle without edges writes nothing but the
  // phase lines.
  void Diagnose_Cycle(LGC_Id cycle) {
    // Set anew for each cycle and before any transition, since Write_With_Closure chooses its
    // wording by it.
    Elaborate_All_Active = LG::Contains_Elaborate_All_Edge(G, cycle);
    Start_Phase(Cycle_Diagnostics);
    LGE_Id first = No_LGE_Id, current = No_LGE_Id;
    for (LG::Edges_Of_Cycle_Iterator it = LG::Iterate_Edges_Of_Cycle(G, cycle); it.Has_Next();) {
      const LGE_Id edge = it.Next();
      if (!Present(first)) {
        first = edge;
        Write_Header(first);
      } else {
        Write_Transition(current, edge);
      }
      current = edge;
    }
    if (Present(first)) {
      Write_Transition(current, first);
      Write_Suggestions(cycle, first);
    }
    End_Phase(Cycle_Diagnostics);
  }

private:
  void Write_Header(LGE_Id first) {
    Binderr::Post_Binder_Message("Elaboration circularity detected");
    Info("");
    Info("  Reason:");
    Info("");
    Info("    unit $ depends on its own elaboration", LG::Successor(G, first), G);
    Info("");
    Info("  Circularity:");
    Info("");
  }

  // Bridges the gap when the next step goes on from another vertex than the one just named. Take
  // the edges q%s -> p%b and p%s -> q%s, without Elaborate_All. The second names p%s as ACTUAL,
  // but the first, which follows it round the cycle, has p%b as successor, so p%s is said to be
  // subject to Elaborate_Body and p%b to be in its closure.
  void Write_With_Closure(LGV_Id actual, LGV_Id expected) {
    if (actual == expected)
      return;
    if (Elaborate_All_Active) {
      Info("    unit $ is in the closure of pragma Elaborate_All", expected, G);
    } else {
      Info("    unit $ is subject to pragma Elaborate_Body", actual, G);
      Info("    unit $ is in the closure of pragma Elaborate_Body", expected, G);
    }
  }

  // An edge leads from the unit elaborated first to the unit that needs it, so the text reads
  // against the arrow: SOURCE needs ACTUAL. EXPECTED is the unit the next transition will have as
  // its SOURCE.
  void Write_Transition(LGE_Id current, LGE_Id next) {
    const LGV_Id source = LG::Successor(G, current);
    const LGV_Id actual = LG::Predecessor(G, current);
    const LGV_Id expected = LG::Successor(G, next);
    if (LG::Is_Elaborate_All_Edge(G, current)) {
      Info("    unit $ has with clause and pragma Elaborate_All for unit $", source, actual, G);
      if (actual != expected)
        Info("    unit $ is in the closure of pragma Elaborate_All", expected, G);
    } else if (LG::Is_Elaborate_Body_Edge(G, current)) {
      Info("    unit $ has with clause for unit $", source, actual, G);
      Write_With_Closure(actual, expected);
    } else if (LG::Is_Elaborate_Edge(G, current)) {
      if (actual == expected) {
        const LGV_Id withed =
            LG::Is_Body_With_Spec(G, actual) ? LG::Proper_Spec(G, actual) : actual;
        Info("    unit $ has with clause and pragma Elaborate for unit $", source, withed, G);
        if (withed != actual)
          Info("    unit $ is in the closure of pragma Elaborate", actual, G);
      } else {
        Info("    unit $ has with clause and pragma Elaborate for unit $", source, actual, G);
        Info("    unit $ is in the closure of pragma Elaborate", expected, G);
      }
    } else if (LG::Is_Forced_Edge(G, current)) {
      Info("    unit $ has a dependency on unit $ forced by -f switch", source, actual, G);
      Write_With_Closure(actual, expected);
    } else if (LG::Is_Invocation_Edge(G, current)) {
      // Names EXPECTED rather than ACTUAL, because the paths written next are those that end in
      // EXPECTED.
      Info("    unit $ invokes a construct of unit $ at elaboration time", source, expected, G);
      Write_Invocation_Paths(source, expected);
    } else {
      Info("    unit $ has with clause for unit $", source, actual, G);
      Write_With_Closure(actual, expected);
    }
  }

  // Every simple invocation path from the elaboration of SOURCE into DESTINATION, when
  // SOURCE's unit was compiled with full paths. The walk keeps its frames on a stack; a
  // vertex is excluded only while it lies on the current path.
  void Write_Invocation_Paths(LGV_Id source, LGV_Id destination) {
    if (LG::Invocation_Graph_Encoding(G, source) != ALI::Full_Path_Encoding)
      return;
    IGV_Id root = No_IGV_Id;
    // Keeps the first root whose body lies in SOURCE. Augmentation directs its edges at the root's
    // vertex, which is why the successor of an invocation edge is the place to start from.
    for (IG::Root_Iterator roots = IG::Iterate_Elaboration_Roots(Ig); roots.Has_Next();) {
      const IGV_Id r = roots.Next();
      if (!Present(root) && IG::Body_Vertex(Ig, r) == source)
        root = r;
    }
    if (!Present(root))
      return;
    struct Frame {
      IGV_Id Invoker;
      LGV_Id Invoker_Vertex;
      IG::Edge_Iterator Edges;
    };
    IGV_Sets visited(static_cast<std::size_t>(IG::Number_Of_Vertices(Ig)));
    // Holds the edges from the root to the top frame. At the head of the loop it has one entry
    // fewer than the stack, as the root was reached by no edge: with frames for the root, x and y,
    // it holds two edges.
    std::vector<IGE_Id> path;
    std::vector<Frame> stack;
    Types::Int path_id = 1;
    // Whether INVOKER ends a path (written) or is already on it; otherwise its frame is pushed.
    const auto enter = [&](IGV_Id invoker, LGV_Id invoker_vertex, LGV_Id last_vertex) {
      // This test comes before the visited test and marks nothing, so two paths that reach the
      // same construct of the destination are both written. A path ends where it enters the
      // destination from another unit.
      if (IG::Body_Vertex(Ig, invoker) == destination && invoker_vertex != last_vertex) {
        Write_Path(source, path, path_id++);
        return false;
      }
      if (visited.Contains(invoker))
        return false;
      visited.Insert(invoker);
      stack.push_back(Frame{invoker, invoker_vertex, IG::Iterate_Edges_To_Targets(Ig, invoker)});
      return true;
    };
    // Passing SOURCE as the last vertex too keeps the root from ending a path at once, even when
    // SOURCE is also the destination.
    enter(root, source, source);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (!top.Edges.Has_Next()) {
        // Unmarking the vertex lets other paths run through it; while marked, it keeps the walk
        // from going round a loop.
        visited.Delete(top.Invoker);
        stack.pop_back();
        // Drops the edge that led to the popped frame. For the root there is none, and the path is
        // already empty.
        if (!path.empty() && !stack.empty())
          path.pop_back();
        continue;
      }
      const IGE_Id edge = top.Edges.Next();
      const IGV_Id target = IG::Target(Ig, edge);
      const LGV_Id last = top.Invoker_Vertex;
      // The edge goes on before the call because a path written by ENTER must include it. ENTER
      // may move the frames, so TOP must not be used after it.
      path.push_back(edge);
      if (!enter(target, IG::Body_Vertex(Ig, target), last))
        path.pop_back();
    }
    visited.Destroy();
  }

  void Write_Path(LGV_Id source, const std::vector<IGE_Id>& path, Types::Int path_id) {
    // The same variable carries the path number here and the line number in the steps below, so
    // the path's heading has to be posted before the loop.
    Binderr::Msg_Insert_Nat_1 = path_id;
    Info("      path #:");
    Info("        elaboration of unit $", source, G);
    for (IGE_Id edge : path) {
      const Step_Text text = Text_Of(IG::Kind(Ig, edge));
      if (text.Line.empty())
        continue;
      const IGV_Id target = IG::Target(Ig, edge);
      if (text.Name == Step_Text::Construct_Name)
        Binderr::Msg_Insert_Name = IG::Name(Ig, target);
      else if (text.Name == Step_Text::Extra_Name)
        Binderr::Msg_Insert_Name = ALI::Invocation_Relation[IG::Relation(Ig, edge)].Extra;
      // A step is located by the target's declaration: the file comes from the vertex of its spec,
      // not of its body.
      Binderr::Msg_Insert_File_1 = LG::File_Name(G, IG::Spec_Vertex(Ig, target));
      Binderr::Msg_Insert_Nat_1 = IG::Line(Ig, target);
      Binderr::Msg_Insert_Nat_2 = IG::Column(Ig, target);
      Info(text.Line);
    }
  }

  void Write_Suggestions(LGC_Id cycle, LGE_Id first) {
    const LGV_Id pred = LG::Predecessor(G, first);
    const LGV_Id succ = LG::Successor(G, first);
    Info("");
    Info("  Suggestions:");
    Info("");
    if (LG::Is_Elaborate_All_Edge(G, first)) {
      Info("    change pragma Elaborate_All for unit $ to Elaborate in unit $", pred, succ, G);
      Info("    remove pragma Elaborate_All for unit $ in unit $", pred, succ, G);
    } else if (LG::Is_Elaborate_Body_Edge(G, first)) {
      const LGV_Id spec = LG::Is_Body_With_Spec(G, succ) ? LG::Proper_Spec(G, succ) : succ;
      Info("    remove pragma Elaborate_Body in unit $", spec, G);
    } else if (LG::Is_Elaborate_Edge(G, first)) {
      Info("    remove pragma Elaborate for unit $ in unit $", pred, succ, G);
    } else if (LG::Is_Forced_Edge(G, first)) {
      Info("    remove the dependency of unit $ on unit $ from the argument of switch -f", succ,
           pred, G);
      Info("    remove switch -f");
    }
    if (LG::Invocation_Edge_Count(G, cycle) != 0) {
      // The restriction is not proposed when it is already in force, nor when no edge of the cycle
      // activates a task.
      if (!ALI::Cumulative_Restrictions.Set[Restrict::No_Entry_Calls_In_Elaboration_Code] &&
          LG::Contains_Task_Activation(G, cycle))
        Info("    use pragma Restrictions (No_Entry_Calls_In_Elaboration_Code)");
      if (LG::Contains_Static_Successor_Edge(G, cycle))
        Info("    use the dynamic elaboration model (compiler switch -voleE)");
    }
    // Given under the same encoding test that makes Write_Invocation_Paths return without writing
    // paths for this edge.
    if (LG::Is_Invocation_Edge(G, first) &&
        LG::Invocation_Graph_Encoding(G, succ) != ALI::Full_Path_Encoding)
      Info("    use detailed invocation information (compiler switch -voled_F)");
    // With the flag set, all the cycles are being diagnosed already, so the hint would be
    // pointless.
    if (LG::Number_Of_Cycles(G) > 1 && !Debug::Debug_Flag_Underscore_CC)
      Info("    diagnose all circularities (binder switch -d_C)");
    Info("");
  }

  IG::Invocation_Graph Ig;
  LG::Library_Graph G;
  bool Elaborate_All_Active = false;
};

} // namespace

void Diagnose_Circularities(IG::Invocation_Graph ig) {
  LG::Library_Graph g = IG::Lib_Graph(ig);
  LG::Find_Cycles(g);
  Validators::Validate_Cycles(g);
  Writers::Write_Cycles(g);
  Diagnoser diagnoser(ig);
  if (Debug::Debug_Flag_Underscore_CC) {
    std::vector<LGC_Id> cycles;
    for (LG::Cycle_Iterator it = LG::Iterate_All_Cycles(g); it.Has_Next();)
      cycles.push_back(it.Next());
    for (LGC_Id cycle : cycles)
      diagnoser.Diagnose_Cycle(cycle);
  } else if (const LGC_Id cycle = LG::Highest_Precedence_Cycle(g); Present(cycle)) {
    // Reached only when a cycle was recorded; otherwise no diagnosis is written.
    diagnoser.Diagnose_Cycle(cycle);
  }
}

} // namespace Bindo::Circularity_Diagnostics
