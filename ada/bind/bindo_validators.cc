/*
 * Checks the library graph, the invocation graph, the elaboration order and the cycles, and raises
 * an exception when one of them is malformed. Each public routine hands Validate a phase, a flag,
 * an exception and a check that walks the whole structure. A check does not stop at its first
 * finding: it prints a report, sets the flag and goes on, so that one run lists all it finds
 * before the exception is raised. Without the debug switch that Validate tests, none of this runs.
 */
#include "ada/bind/bindo_validators.h"

#include "ada/bind/bindo.h"
#include "ada/bind/bindo_units.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/output.h"

#include <string_view>
#include <unordered_set>

namespace Bindo::Validators {

namespace {

using namespace Graphs;
namespace LG = Graphs::Library_Graphs;
namespace IG = Graphs::Invocation_Graphs;

// Marks the group's FLAG and starts the report of ROUTINE.
void Report_In(bool& flag, std::string_view routine) {
  // Setting the flag together with the heading ties each report to the exception, so a check that
  // reports cannot leave the validation passing. The caller writes the detail lines after it.
  flag = true;
  Output::Write_String("ERROR: ");
  Output::Write_Text_Line(routine);
}

// "  LEAD" N "TAIL", optionally followed by an empty line.
void Write_Message(std::string_view lead, Types::Int n, std::string_view tail,
                   bool empty_line = true) {
  // The lead "library graph edge (LGE_Id_", the number 7 and the tail ") lacks Successor" give "
  // library graph edge (LGE_Id_7) lacks Successor".
  Output::Write_String("  ");
  Output::Write_String(lead);
  Output::Write_Integer(n);
  Output::Write_Text_Line(tail);
  if (empty_line)
    Output::Write_End_Of_Line();
}

// For reports without a number. Unlike Write_Message it adds no indentation, so TEXT brings its
// own two spaces.
void Write_Plain(std::string_view text) {
  Output::Write_Text_Line(text);
  Output::Write_End_Of_Line();
}

// Runs CHECK inside PHASE and raises EXCEPTION when FLAG is set afterwards.
template <typename Check>
void Validate(Elaboration_Phase phase, bool& flag, Ada::Exceptions::Exception_Id exception,
              Check&& check) {
  // With the switch off the check is not run and the flag is not read, so even a flag that is
  // already set raises nothing.
  if (!Debug::Debug_Flag_Underscore_VV)
    return;
  Start_Phase(phase);
  check();
  End_Phase(phase);
  // Tested after End_Phase, so the phase is closed and the reports are written before the
  // exception leaves. The flag is not cleared here: one that was set on entry raises even if this
  // check reports nothing.
  if (flag)
    Ada::Exceptions::Raise_Exception(exception);
}

} // namespace

namespace Library_Graph_Validators {

namespace {

void Validate_Vertex(LG::Library_Graph g, LGV_Id v) {
  constexpr std::string_view routine = "Validate_Library_Graph_Vertex";
  // An absent vertex has no attributes to look up, so the remaining tests are skipped.
  if (!Present(v)) {
    Report_In(Has_Invalid_Data, routine);
    Write_Plain("  empty library graph vertex");
    return;
  }
  // Only a unit with both a spec and a body needs the link to its counterpart; a spec or a body on
  // its own passes without one.
  if ((LG::Is_Body_With_Spec(g, v) || LG::Is_Spec_With_Body(g, v)) &&
      !Present(LG::Corresponding_Item(g, v))) {
    Report_In(Has_Invalid_Data, routine);
    Write_Message("library graph vertex (LGV_Id_", Number(v), ") lacks Corresponding_Item");
  }
  if (LG::Unit(g, v) == ALI::No_Unit_Id) {
    Report_In(Has_Invalid_Data, routine);
    Write_Message("library graph vertex (LGV_Id_", Number(v), ") lacks Unit");
  }
}

void Validate_Edge(LG::Library_Graph g, LGE_Id e) {
  constexpr std::string_view routine = "Validate_Library_Graph_Edge";
  if (!Present(e)) {
    Report_In(Has_Invalid_Data, routine);
    Write_Plain("  empty library graph edge");
    return;
  }
  // An edge has one kind, so at most one of these two reports appears. The end points are tested
  // independently below, so a single edge can give up to three reports.
  if (LG::Kind(g, e) == No_Edge) {
    Report_In(Has_Invalid_Data, routine);
    Write_Message("library graph edge (LGE_Id_", Number(e), ") is not a valid edge");
  } else if (LG::Kind(g, e) == Body_Before_Spec_Edge) {
    Report_In(Has_Invalid_Data, routine);
    Write_Message("library graph edge (LGE_Id_", Number(e), ") is a Body_Before_Spec edge");
  }
  if (!Present(LG::Predecessor(g, e))) {
    Report_In(Has_Invalid_Data, routine);
    Write_Message("library graph edge (LGE_Id_", Number(e), ") lacks Predecessor");
  }
  if (!Present(LG::Successor(g, e))) {
    Report_In(Has_Invalid_Data, routine);
    Write_Message("library graph edge (LGE_Id_", Number(e), ") lacks Successor");
  }
}

} // namespace

void Validate_Library_Graph(LG::Library_Graph g) {
  Validate(Library_Graph_Validation, Has_Invalid_Data, Invalid_Library_Graph, [&] {
    // Vertices are walked before edges, so a fault in a vertex is printed ahead of those in the
    // edges.
    for (LG::Vertex_Iterator it = LG::Iterate_All_Vertices(g); it.Has_Next();)
      Validate_Vertex(g, it.Next());
    for (LG::Edge_Iterator it = LG::Iterate_All_Edges(g); it.Has_Next();)
      Validate_Edge(g, it.Next());
  });
}

} // namespace Library_Graph_Validators

namespace Invocation_Graph_Validators {

namespace {

// The three attributes are tested independently, so a vertex lacking all of them gives three
// reports. The tests only ask whether a value is there, not whether it is the right one.
void Validate_Vertex(IG::Invocation_Graph ig, IGV_Id v) {
  constexpr std::string_view routine = "Validate_Invocation_Graph_Vertex";
  if (!Present(v)) {
    Report_In(Has_Invalid_Data, routine);
    Write_Plain("  empty invocation graph vertex");
    return;
  }
  if (!Present(IG::Body_Vertex(ig, v))) {
    Report_In(Has_Invalid_Data, routine);
    Write_Message("invocation graph vertex (IGV_Id_", Number(v), ") lacks Body_Vertex");
  }
  if (IG::Construct(ig, v) == ALI::No_IC_Id) {
    Report_In(Has_Invalid_Data, routine);
    Write_Message("invocation graph vertex (IGV_Id_", Number(v), ") lacks Construct");
  }
  if (!Present(IG::Spec_Vertex(ig, v))) {
    Report_In(Has_Invalid_Data, routine);
    Write_Message("invocation graph vertex (IGV_Id_", Number(v), ") lacks Spec_Vertex");
  }
}

// As with vertices, only an absent edge ends the tests early; one that lacks both its relation and
// its target is reported twice.
void Validate_Edge(IG::Invocation_Graph ig, IGE_Id e) {
  constexpr std::string_view routine = "Validate_Invocation_Graph_Edge";
  if (!Present(e)) {
    Report_In(Has_Invalid_Data, routine);
    Write_Plain("  empty invocation graph edge");
    return;
  }
  if (IG::Relation(ig, e) == ALI::No_IR_Id) {
    Report_In(Has_Invalid_Data, routine);
    Write_Message("invocation graph edge (IGE_Id_", Number(e), ") lacks Relation");
  }
  if (!Present(IG::Target(ig, e))) {
    Report_In(Has_Invalid_Data, routine);
    Write_Message("invocation graph edge (IGE_Id_", Number(e), ") lacks Target");
  }
}

} // namespace

void Validate_Invocation_Graph(IG::Invocation_Graph ig) {
  Validate(Invocation_Graph_Validation, Has_Invalid_Data, Invalid_Invocation_Graph, [&] {
    for (IG::Vertex_Iterator it = IG::Iterate_All_Vertices(ig); it.Has_Next();)
      Validate_Vertex(ig, it.Next());
    for (IG::Edge_Iterator it = IG::Iterate_All_Edges(ig); it.Has_Next();)
      Validate_Edge(ig, it.Next());
  });
}

} // namespace Invocation_Graph_Validators

namespace Elaboration_Order_Validators {

namespace {

// ROUTINE is a parameter because one check makes two kinds of report. U must be a row of the Unit
// table, since its name is read straight from there.
void Report_Unit(std::string_view routine, ALI::Unit_Id u, std::string_view verdict) {
  Report_In(Has_Invalid_Data, routine);
  Output::Write_String("unit (U_Id_");
  Output::Write_Integer(u);
  Output::Write_String(") name = ");
  Namet::Write_Name(ALI::Unit[u].Unit_Name);
  Output::Write_Text_Line(verdict);
}

} // namespace

void Validate_Elaboration_Order(const Elaboration_Order& order) {
  Validate(Elaboration_Order_Validation, Has_Invalid_Data, Invalid_Elaboration_Order, [&] {
    // Units are struck off a copy, so the engine's own set stays whole. With units 1, 2 and 4
    // elaborable and the order 2, 1, 2, the first two entries are struck off, the second 2 is
    // reported as spurious because it is no longer there, and 4 is left over as missing. Only
    // membership is compared; the sequence of the units is not judged.
    std::unique_ptr<Units::Unit_Sets> left = Units::Copy_Elaborable_Units();
    for (ALI::Unit_Id u : order) {
      if (left->Contains(u))
        left->Delete(u);
      else
        Report_Unit("Report_Spurious_Elaboration", u, " must not be elaborated");
    }
    // What is left comes out in collection order, so missing units are reported by ascending row.
    for (Units::Unit_Sets::Iterator it = left->Iterate(); it.Has_Next();)
      Report_Unit("Report_Missing_Elaboration", it.Next(), " must be elaborated");
  });
}

} // namespace Elaboration_Order_Validators

namespace Cycle_Validators {

namespace {

void Validate_Cycle_Path(LG::Library_Graph g, LGC_Id cycle) {
  std::unordered_set<Types::Int> seen;
  // Validate_Cycle also sends cycles here whose length it has just reported as zero or negative.
  // The lower bound of 1 keeps a negative length from becoming an enormous size in the cast.
  seen.reserve(static_cast<std::size_t>(std::max<Types::Int>(LG::Length(g, cycle), 1)));
  for (LG::Edges_Of_Cycle_Iterator path = LG::Iterate_Edges_Of_Cycle(g, cycle); path.Has_Next();) {
    const LGE_Id e = path.Next();
    // The insertion fails for an edge seen before, so each repetition gives its own report: an
    // edge met three times is reported twice.
    if (seen.insert(Number(e)).second)
      continue;
    Report_In(Has_Invalid_Data, "Validate_Cycle_Path");
    Output::Write_String("  library graph edge (LGE_Id_");
    Output::Write_Integer(Number(e));
    Output::Write_String(") is repeated in cycle (LGC_Id_");
    Output::Write_Integer(Number(cycle));
    Output::Write_Text_Line(")");
  }
}

// Only an absent cycle ends the checks early. A wrong kind or length is reported and the path is
// walked all the same, so one cycle can give several reports.
void Validate_Cycle(LG::Library_Graph g, LGC_Id cycle) {
  constexpr std::string_view routine = "Validate_Cycle";
  if (!Present(cycle)) {
    Report_In(Has_Invalid_Data, routine);
    Write_Plain("  empty cycle");
    return;
  }
  if (LG::Kind(g, cycle) == No_Cycle_Kind) {
    Report_In(Has_Invalid_Data, routine);
    Write_Message("cycle (LGC_Id_", Number(cycle), ") is a No_Cycle");
  }
  if (LG::Length(g, cycle) <= 0) {
    Report_In(Has_Invalid_Data, routine);
    Write_Message("cycle (LGC_Id_", Number(cycle), ") does not contain enough edges");
  }
  Validate_Cycle_Path(g, cycle);
}

} // namespace

void Validate_Cycles(LG::Library_Graph g) {
  Validate(Cycle_Validation, Has_Invalid_Data, Invalid_Cycle, [&] {
    // A graph without recorded cycles gives the loop nothing to do and adds no report.
    for (LG::Cycle_Iterator it = LG::Iterate_All_Cycles(g); it.Has_Next();)
      Validate_Cycle(g, it.Next());
  });
}

} // namespace Cycle_Validators

} // namespace Bindo::Validators
