/*
 * Prints what the graph-based binder worked out: reports for the user, gated by Opt switches, and
 * dumps of the ALI tables and both graphs, gated by debug flags. The public writers walk a table,
 * graph or order and hand single items to the local helpers, which build each line from a lead
 * text, an id number and a name. Nearly all text goes straight to Output; the dependency report
 * instead posts its lines through Binderr, whose global insertion names must be set before each
 * message. The writers leave the graphs and tables as they are, so the dumps can be switched on
 * without changing the result. Blank lines are part of the layout, and empty lists get one too.
 */
#include "ada/bind/bindo_writers.h"

#include "ada/bind/bindo_units.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/binderr.h"
#include "ada/frontend/butil.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/fname.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"

#include <string_view>
#include <unordered_set>

namespace Bindo::Writers {

namespace {

using namespace Graphs;
namespace LG = Graphs::Library_Graphs;
namespace IG = Graphs::Invocation_Graphs;
using Output::Write_End_Of_Line;
using Output::Write_String;
using Types::Name_Id;

// Text is passed by itself, without a number or name; lines that mix these are built piecewise and
// closed with Write_End_Of_Line.
void Line(std::string_view text) {
  Output::Write_Text_Line(text);
}

// TEXT, then NUMBER right-aligned in 6, then the end of the line.
void Stat_Line(std::string_view text, Int number) {
  Write_String(text);
  Write_Num(number, 6);
  Write_End_Of_Line();
}

// LEAD opens the parenthesis and TAIL closes it. With the default tail, an id numbered 5 and the
// lead "unit (U_Id_" give "unit (U_Id_5)"; callers that go on with a name pass ") name = "
// instead. The line is left open, so the caller must end it.
template <typename Id> void Write_Id(std::string_view lead, Id id, std::string_view tail = ")") {
  Write_String(lead);
  Output::Write_Integer(Number(id));
  Write_String(tail);
}

// No_Name is tested first so that an absent name reads as "none" and is not looked up. LEAD comes
// without " = ", which both branches add themselves.
void Write_Name_Or_None(std::string_view lead, Name_Id name) {
  Write_String(lead);
  if (name == Types::No_Name)
    Write_String(" = none");
  else {
    Write_String(" = ");
    Namet::Write_Name(name);
  }
  Write_End_Of_Line();
}

// Under Zero_Formatting the bare file name is all there is on the line, which suits output read by
// another program.
void Write_Unit_Closure_Line(Name_Id file) {
  if (!Opt::Zero_Formatting)
    Write_String("   ");
  Namet::Write_Name(file);
  Write_End_Of_Line();
}

// --- ALI tables

void Write_Signature(Int indent, ALI::IS_Id s) {
  const ALI::Invocation_Signature_Record& sig = ALI::Invocation_Signatures[s];
  Write_Spaces(indent);
  Write_Id("Signature (IS_Id_", s);
  Write_End_Of_Line();
  Write_Spaces(indent + 2);
  Write_String("Column = ");
  Output::Write_Integer(sig.Column);
  Write_End_Of_Line();
  Write_Spaces(indent + 2);
  Write_String("Line = ");
  Output::Write_Integer(sig.Line);
  Write_End_Of_Line();
  Write_Spaces(indent + 2);
  Write_Name_Or_None("Locations", sig.Locations);
  Write_Spaces(indent + 2);
  Write_String("Name = ");
  Namet::Write_Name(sig.Name);
  Write_End_Of_Line();
  Write_Spaces(indent + 2);
  Write_String("Scope = ");
  Namet::Write_Name(sig.Scope);
  Write_End_Of_Line();
}

void Write_Construct(ALI::IC_Id c) {
  const ALI::Invocation_Construct_Record& rec = ALI::Invocation_Constructs[c];
  Write_Id("  invocation construct (IC_Id_", c);
  Write_End_Of_Line();
  Write_String("    Body_Placement = ");
  Line(ALI::Image(rec.Body_Placement));
  Write_String("    Kind = ");
  Line(ALI::Image(rec.Kind));
  Write_String("    Spec_Placement = ");
  Line(ALI::Image(rec.Spec_Placement));
  Write_Signature(4, rec.Signature);
  Write_End_Of_Line();
}

// Invoker and target are both signatures, so each gets a heading at 4 blanks with its signature
// nested below at 6, to tell the two apart.
void Write_Relation(ALI::IR_Id r) {
  const ALI::Invocation_Relation_Record& rec = ALI::Invocation_Relation[r];
  Write_Id("  invocation relation (IR_Id_", r);
  Write_End_Of_Line();
  Write_Name_Or_None("    Extra", rec.Extra);
  Line("    Invoker");
  Write_Signature(6, rec.Invoker);
  Write_String("    Kind = ");
  Line(ALI::Image(rec.Kind));
  Line("    Target");
  Write_Signature(6, rec.Target);
  Write_End_Of_Line();
}

// --- Library graph

void Write_LG_Vertex_Line(std::string_view lead, Library_Graph g, LGV_Id v) {
  Write_Id(lead, v, ") name = ");
  Namet::Write_Name(LG::Name(g, v));
  Write_End_Of_Line();
}

void Write_LG_Vertex(Library_Graph g, LGV_Id v) {
  Write_LG_Vertex_Line("library graph vertex (LGV_Id_", g, v);
  // A vertex may have no corresponding item, for instance a spec without a body. The check comes
  // before the line is written because that line needs the item's name.
  const LGV_Id item = LG::Corresponding_Item(g, v);
  if (Present(item))
    Write_LG_Vertex_Line("  Corresponding_Item (LGV_Id_", g, item);
  else
    Line("  Corresponding_Item = none");
  Write_String("  In_Elaboration_Order = ");
  Line(LG::In_Elaboration_Order(g, v) ? "True" : "False");
  Write_String("  Pending_Strong_Predecessors = ");
  Output::Write_Integer(LG::Pending_Strong_Predecessors(g, v));
  Write_End_Of_Line();
  Write_String("  Pending_Weak_Predecessors   = ");
  Output::Write_Integer(LG::Pending_Weak_Predecessors(g, v));
  Write_End_Of_Line();
  Write_Id("  Component (Comp_Id_", LG::Component(g, v));
  Write_End_Of_Line();
  const Unit_Id u = LG::Unit(g, v);
  Write_Id("  Unit (U_Id_", u, ") name = ");
  Namet::Write_Name(ALI::Unit[u].Unit_Name);
  Write_End_Of_Line();
  Write_String("  Edges to successors: ");
  Output::Write_Integer(LG::Number_Of_Edges_To_Successors(g, v));
  Write_End_Of_Line();
  // Each edge block below ends with an empty line, which also separates this vertex from the next.
  // A vertex without edges has no such block, so it writes the empty line itself and returns.
  LG::Edge_Iterator edges = LG::Iterate_Edges_To_Successors(g, v);
  if (!edges.Has_Next()) {
    Write_End_Of_Line();
    return;
  }
  while (edges.Has_Next()) {
    const LGE_Id e = edges.Next();
    Write_Id("    library graph edge (LGE_Id_", e);
    Write_End_Of_Line();
    Write_String("      Kind = ");
    Line(Image(LG::Kind(g, e)));
    // The edges were reached through V's successors, so the predecessor is V itself on each of
    // them; it is printed again so that an edge block can be read alone.
    Write_LG_Vertex_Line("      Predecessor (LGV_Id_", g, LG::Predecessor(g, e));
    Write_LG_Vertex_Line("      Successor   (LGV_Id_", g, LG::Successor(g, e));
    Write_End_Of_Line();
  }
}

void Write_Components(Library_Graph g) {
  Line("Library Graph components");
  Write_End_Of_Line();
  const Int count = LG::Number_Of_Components(g);
  // Without components the count line is left out and an empty line takes its place; the heading
  // and the end line are written either way.
  if (count == 0) {
    Write_End_Of_Line();
  } else {
    Stat_Line("Components: ", count);
    for (LG::Component_Iterator comps = LG::Iterate_Components(g); comps.Has_Next();) {
      const Comp_Id c = comps.Next();
      Write_Id("component (Comp_", c);
      Write_End_Of_Line();
      Write_String("  Pending_Strong_Predecessors = ");
      Output::Write_Integer(LG::Pending_Strong_Predecessors(g, c));
      Write_End_Of_Line();
      Write_String("  Pending_Weak_Predecessors   = ");
      Output::Write_Integer(LG::Pending_Weak_Predecessors(g, c));
      Write_End_Of_Line();
      Write_String("  Vertices: ");
      Output::Write_Integer(LG::Number_Of_Component_Vertices(g, c));
      Write_End_Of_Line();
      LG::Component_Vertex_Iterator members = LG::Iterate_Component_Vertices(g, c);
      if (!members.Has_Next())
        Write_End_Of_Line();
      while (members.Has_Next())
        Write_LG_Vertex_Line("    library graph vertex (LGV_Id_", g, members.Next());
      Write_End_Of_Line();
    }
  }
  Line("Library Graph components end");
  Write_End_Of_Line();
}

// --- Invocation graph

void Write_IG_Vertex_Line(std::string_view lead, Invocation_Graph ig, IGV_Id v) {
  Write_Id(lead, v, ") name = ");
  Namet::Write_Name(IG::Name(ig, v));
  Write_End_Of_Line();
}

void Write_IG_Vertex(Invocation_Graph ig, IGV_Id v) {
  // The body and spec vertices are ids of the library graph under this invocation graph, so their
  // names must be looked up there and not in IG.
  const Library_Graph g = IG::Lib_Graph(ig);
  Write_IG_Vertex_Line("invocation graph vertex (IGV_Id_", ig, v);
  Write_LG_Vertex_Line("  Body_Vertex (LGV_Id_", g, IG::Body_Vertex(ig, v));
  Write_Id("  Construct (IC_Id_", IG::Construct(ig, v));
  Write_End_Of_Line();
  Write_LG_Vertex_Line("  Spec_Vertex (LGV_Id_", g, IG::Spec_Vertex(ig, v));
  Write_String("  Edges to targets: ");
  Output::Write_Integer(IG::Number_Of_Edges_To_Targets(ig, v));
  Write_End_Of_Line();
  // Same layout as for library graph vertices: one empty line closes each edge, and a vertex
  // without edges supplies its own.
  IG::Edge_Iterator edges = IG::Iterate_Edges_To_Targets(ig, v);
  if (!edges.Has_Next()) {
    Write_End_Of_Line();
    return;
  }
  while (edges.Has_Next()) {
    const IGE_Id e = edges.Next();
    Write_Id("    invocation graph edge (IGE_Id_", e);
    Write_End_Of_Line();
    Write_Id("      Relation (IR_Id_", IG::Relation(ig, e));
    Write_End_Of_Line();
    Write_IG_Vertex_Line("      Target (IGV_Id_", ig, IG::Target(ig, e));
    Write_End_Of_Line();
  }
}

// Gives the short label at the end of a line in Write_Cycle. An edge that none of the five tests
// claims is called a with edge, and that includes a spec-before-body edge, for which there is no
// test here.
std::string_view Cycle_Edge_Text(Library_Graph g, LGE_Id e) {
  if (LG::Is_Elaborate_All_Edge(g, e))
    return "Elaborate_All edge";
  if (LG::Is_Elaborate_Body_Edge(g, e))
    return "Elaborate_Body edge";
  if (LG::Is_Elaborate_Edge(g, e))
    return "Elaborate edge";
  if (LG::Is_Forced_Edge(g, e))
    return "forced edge";
  if (LG::Is_Invocation_Edge(g, e))
    return "invocation edge";
  return "with edge";
}

// Gives the second line of a pair in Write_Dependencies. The first $ is the dependent unit and the
// second the one it depends on, so the caller must swap its insertion names before posting this
// text. The spec-before-body text has no $ and ignores them.
std::string_view Reason_Text(Library_Graph g, LGE_Id e) {
  if (LG::Is_Elaborate_All_Edge(g, e))
    return "     reason: unit $ has with clause and pragma Elaborate_All for unit $";
  if (LG::Is_Elaborate_Body_Edge(g, e))
    return "     reason: unit $ has with clause for unit $";
  if (LG::Is_Elaborate_Edge(g, e))
    return "     reason: unit $ has with clause and pragma Elaborate for unit $";
  if (LG::Is_Forced_Edge(g, e))
    return "     reason: unit $ has a dependency on unit $ forced by -f switch";
  if (LG::Is_Invocation_Edge(g, e))
    return "     reason: unit $ invokes a construct of unit $ at elaboration time";
  if (LG::Is_Spec_Before_Body_Edge(g, e))
    return "     reason: spec must be elaborated before body";
  return "     reason: unit $ has with clause for unit $";
}

// One line per kind, first to last: two blanks, its count right-aligned in 6, " - " and the
// kind; then an empty line.
template <typename Kind, typename Count_Of> void Write_Kind_Counts(int kinds, Count_Of&& count_of) {
  using ALI::Image;
  using Graphs::Image;
  // The loop casts 0 to KINDS - 1 to the enumeration, so the enumerators must be numbered from 0
  // without gaps and KINDS must match their number. Kinds with a count of zero are printed as
  // well.
  for (int kind = 0; kind < kinds; ++kind) {
    Write_String("  ");
    Write_Num(count_of(Kind(kind)), 6);
    Write_String(" - ");
    Line(Image(Kind(kind)));
  }
  Write_End_Of_Line();
}

// Write_Dependencies applies this to both ends of an edge, so a dependency is left out as soon as
// one of its units belongs to the run time.
bool Is_Run_Time(Library_Graph g, LGV_Id v) {
  return LG::Is_Internal_Unit(g, v) || LG::Is_Predefined_Unit(g, v);
}

} // namespace

void Write_Num(Int value, Int width) {
  Int digits = 1;
  // Counts digits by dividing by ten: 123 goes to 12 and then 1, giving 3 digits and, for a width
  // of 6, three blanks. The value is widened to 64 bits first because negating the lowest Int
  // would overflow.
  for (int64_t rest = value < 0 ? -static_cast<int64_t>(value) : value; rest >= 10; rest /= 10)
    ++digits;
  // A number with more digits than WIDTH makes this count negative; Write_Spaces then writes
  // nothing and the number is printed whole, never cut.
  Write_Spaces(width - digits);
  Output::Write_Integer(value);
}

void Write_Spaces(Int count) {
  for (Int i = 0; i < count; ++i)
    Output::Write_Character(' ');
}

void Write_Elaboration_Order(const Elaboration_Order& order) {
  if (!Opt::Show_Elab_Order)
    return;
  // Zero_Formatting drops the heading, the indentation and the closing empty line, which leaves
  // one unit name per line.
  if (!Opt::Zero_Formatting) {
    Write_End_Of_Line();
    Line("ELABORATION ORDER");
  }
  for (ALI::Unit_Id u : order) {
    if (!Opt::Zero_Formatting)
      Write_String("   ");
    Butil::Write_Unit_Name(ALI::Unit[u].Unit_Name);
    Write_End_Of_Line();
  }
  if (!Opt::Zero_Formatting)
    Write_End_Of_Line();
}

void Write_Dependencies(Library_Graph g) {
  if (!Opt::Show_Elab_Dependencies)
    return;
  if (!Opt::Zero_Formatting) {
    Write_End_Of_Line();
    Line("ELABORATION ORDER DEPENDENCIES");
    Write_End_Of_Line();
  }
  // Held for the whole loop so that the posted lines appear without the info prefix. The flag is
  // global to Binderr, so any exit added between here and the reset below would leave later
  // messages without their prefix.
  Binderr::Info_Prefix_Suppressed = true;
  for (LG::Vertex_Iterator vertices = LG::Iterate_All_Vertices(g); vertices.Has_Next();) {
    const LGV_Id v = vertices.Next();
    if (Is_Run_Time(g, v))
      continue;
    for (LG::Edge_Iterator edges = LG::Iterate_Edges_To_Successors(g, v); edges.Has_Next();) {
      const LGE_Id e = edges.Next();
      const LGV_Id s = LG::Successor(g, e);
      if (Is_Run_Time(g, s))
        continue;
      // V is the predecessor of the edge and comes first in "must be elaborated before". If p has
      // a with clause for q, V is q and S is p.
      Binderr::Msg_Insert_Unit_1 = LG::Name(g, v);
      Binderr::Msg_Insert_Unit_2 = LG::Name(g, s);
      Binderr::Post_Binder_Info("   unit $ must be elaborated before unit $");
      // The names are swapped because the reason is told from the dependent unit's side: in the
      // same example, "unit p has with clause for unit q".
      Binderr::Msg_Insert_Unit_1 = LG::Name(g, s);
      Binderr::Msg_Insert_Unit_2 = LG::Name(g, v);
      Binderr::Post_Binder_Info(Reason_Text(g, e));
    }
  }
  Binderr::Info_Prefix_Suppressed = false;
  if (!Opt::Zero_Formatting)
    Write_End_Of_Line();
}

void Write_Unit_Closure(const Elaboration_Order& order) {
  if (!Opt::List_Closure)
    return;
  // Shared by both loops below, so that a source file is printed once even if several units or
  // dependency entries name it.
  std::unordered_set<Name_Id> listed;
  listed.reserve(static_cast<std::size_t>(Units::Number_Of_Elaborable_Units()));
  if (!Opt::Zero_Formatting) {
    Write_End_Of_Line();
    Line("REFERENCED SOURCES");
  }
  // The order is walked backwards, so the units elaborated last, which depend on the others, come
  // first in the list.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const Name_Id file = ALI::Unit[*it].Source_File;
    // Internal files are left out unless List_Closure_All is set. They are skipped before the
    // insertion, so the set holds only files that were printed.
    if (listed.contains(file) || (!Opt::List_Closure_All && Fname::Is_Internal_File(file, true)))
      continue;
    listed.insert(file);
    Write_Unit_Closure_Line(file);
  }
  // Subunits are not units of the elaboration order, so their files are found through the source
  // dependencies; entries without a subunit name are passed over. Internal files are dropped here
  // whatever List_Closure_All says.
  for (Int d = ALI::Sdep.First; d <= ALI::Sdep.Last(); ++d) {
    const ALI::Sdep_Record& dep = ALI::Sdep[d];
    if (dep.Subunit_Name == Types::No_Name || listed.contains(dep.Source_File) ||
        Fname::Is_Internal_File(dep.Source_File, true))
      continue;
    listed.insert(dep.Source_File);
    Write_Unit_Closure_Line(dep.Source_File);
  }
  if (!Opt::Zero_Formatting)
    Write_End_Of_Line();
}

void Write_ALI_Tables() {
  if (!Debug::Debug_Flag_Underscore_AA)
    return;
  Line("ALI Tables");
  Write_End_Of_Line();
  Stat_Line("Units             : ", ALI::Unit.Last());
  Stat_Line("Units to elaborate: ", Units::Number_Of_Elaborable_Units());
  Write_End_Of_Line();
  for (ALI::Unit_Id u = ALI::Unit.First; u <= ALI::Unit.Last(); ++u) {
    const ALI::Unit_Record& rec = ALI::Unit[u];
    Write_Id("unit (U_Id_", u, ") name = ");
    Namet::Write_Name(rec.Unit_Name);
    Write_End_Of_Line();
    // Written only when true, so a missing line means that the unit is not such an interface.
    if (rec.SAL_Interface)
      Line("  SAL_Interface = True");
    Write_Id("  First_Invocation_Construct (IC_Id_", rec.First_Invocation_Construct);
    Write_End_Of_Line();
    Write_Id("  Last_Invocation_Construct  (IC_Id_", rec.Last_Invocation_Construct);
    Write_End_Of_Line();
    Write_Id("  First_Invocation_Relation  (IR_Id_", rec.First_Invocation_Relation);
    Write_End_Of_Line();
    Write_Id("  Last_Invocation_Relation   (IR_Id_", rec.Last_Invocation_Relation);
    Write_End_Of_Line();
    Write_String("  Invocation_Graph_Encoding = ");
    // The encoding belongs to the library file and not to the unit, hence the step through
    // Owning_ALI; units from one file show the same value.
    Line(ALI::Image(ALI::ALIs[rec.Owning_ALI].Invocation_Graph_Encoding));
    Write_End_Of_Line();
    // First and last bound an inclusive range. A unit without constructs has its last id below its
    // first, so the loop does not run; the relations below work the same way.
    for (ALI::IC_Id c = rec.First_Invocation_Construct; c <= rec.Last_Invocation_Construct; ++c)
      Write_Construct(c);
    for (ALI::IR_Id r = rec.First_Invocation_Relation; r <= rec.Last_Invocation_Relation; ++r)
      Write_Relation(r);
  }
  Line("ALI Tables end");
  Write_End_Of_Line();
}

void Write_Invocation_Graph(Invocation_Graph ig) {
  if (!Debug::Debug_Flag_Underscore_II)
    return;
  Line("Invocation Graph");
  Write_End_Of_Line();
  Stat_Line("Edges   : ", IG::Number_Of_Edges(ig));
  Stat_Line("Roots   : ", IG::Number_Of_Elaboration_Roots(ig));
  Stat_Line("Vertices: ", IG::Number_Of_Vertices(ig));
  Write_End_Of_Line();
  // The helper knows nothing of graphs: the lambda ties the count to IG, as the one in
  // Write_Library_Graph does for G.
  Write_Kind_Counts<ALI::Invocation_Kind>(IG::Invocation_Kind_Count, [&](ALI::Invocation_Kind k) {
    return IG::Invocation_Graph_Edge_Count(ig, k);
  });
  for (IG::Vertex_Iterator vertices = IG::Iterate_All_Vertices(ig); vertices.Has_Next();)
    Write_IG_Vertex(ig, vertices.Next());
  Write_String("Elaboration roots: ");
  Output::Write_Integer(IG::Number_Of_Elaboration_Roots(ig));
  Write_End_Of_Line();
  IG::Root_Iterator roots = IG::Iterate_Elaboration_Roots(ig);
  if (!roots.Has_Next())
    Write_End_Of_Line();
  while (roots.Has_Next())
    Write_IG_Vertex_Line("elaboration root (IGV_Id_", ig, roots.Next());
  Line("Invocation Graph end");
  Write_End_Of_Line();
}

void Write_Library_Graph(Library_Graph g) {
  if (!Debug::Debug_Flag_Underscore_LL)
    return;
  Line("Library Graph");
  Write_End_Of_Line();
  Stat_Line("Components: ", LG::Number_Of_Components(g));
  Stat_Line("Edges     : ", LG::Number_Of_Edges(g));
  Stat_Line("Vertices  : ", LG::Number_Of_Vertices(g));
  Write_End_Of_Line();
  Write_Kind_Counts<Library_Graph_Edge_Kind>(Edge_Kind_Count, [&](Library_Graph_Edge_Kind k) {
    return LG::Library_Graph_Edge_Count(g, k);
  });
  for (LG::Vertex_Iterator vertices = LG::Iterate_All_Vertices(g); vertices.Has_Next();)
    Write_LG_Vertex(g, vertices.Next());
  // The components come after all vertices and repeat only ids and names, since the details of
  // each vertex already stand above.
  Write_Components(g);
  Line("Library Graph end");
  Write_End_Of_Line();
}

// There is no switch test here; Write_Cycle makes it for each cycle, so with the flag off this
// loop runs through without output.
void Write_Cycles(Library_Graph g) {
  for (LG::Cycle_Iterator cycles = LG::Iterate_All_Cycles(g); cycles.Has_Next();)
    Write_Cycle(g, cycles.Next());
}

void Write_Cycle(Library_Graph g, LGC_Id cycle) {
  if (!Debug::Debug_Flag_Underscore_PP)
    return;
  Write_Id("cycle (LGC_Id_", cycle);
  Write_End_Of_Line();
  for (LG::Edges_Of_Cycle_Iterator path = LG::Iterate_Edges_Of_Cycle(g, cycle); path.Has_Next();) {
    const LGE_Id e = path.Next();
    Write_String("  ");
    // Successor first, so the arrow reads "depends on": if p has a with clause for q, the line
    // shows p --> q. That is the reverse of the elaboration order, in which q comes before p.
    Namet::Write_Name(LG::Name(g, LG::Successor(g, e)));
    Write_String(" --> ");
    Namet::Write_Name(LG::Name(g, LG::Predecessor(g, e)));
    Write_String("   ");
    Line(Cycle_Edge_Text(g, e));
  }
  Write_End_Of_Line();
}

} // namespace Bindo::Writers
