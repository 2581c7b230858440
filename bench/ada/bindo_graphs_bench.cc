// bindo-graphs-bench: the elaboration engine's graphs over a closure written by gen-closure:
// reads every library file of the directory (main.ali, then u00001.ali, u00002.ali, ... until
// one is missing) once, then several times over builds the library graph (unit collection,
// vertices, spec-before-body and with edges), the invocation graph, the invocation edges of
// the augmentation (a walk from every elaboration root) and the components, and prints the best
// time of each step with the graphs' sizes.
//
// Usage: bindo-graphs-bench DIR [RUNS]   (RUNS defaults to 5)
#include "ada/bind/bindo_augment.h"
#include "ada/bind/bindo_builders.h"
#include "ada/bind/bindo_graphs.h"
#include "ada/bind/bindo_units.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/types.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/startup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

namespace {

using namespace Bindo::Graphs;
namespace LG = Library_Graphs;
namespace IG = Invocation_Graphs;
using Clock = std::chrono::steady_clock;

// False means only that the file could not be opened, which Main takes as the end of the closure;
// a file that opens but does not scan ends the program instead.
bool Read_Library_File(const std::string& dir, const std::string& file) {
  std::ifstream in(dir + "/" + file, std::ios::binary);
  if (!in)
    return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text += Osint::EOF_Character;
  if (ALI::Scan_ALI(Namet::Lookup_Or_Enter_Name_From_String(file), text, true) == 0) {
    std::fprintf(stderr, "bindo-graphs-bench: %s is not a library file\n", file.c_str());
    std::exit(1);
  }
  return true;
}

// Converting to a double count keeps the fraction: 1500 microseconds give 1.5.
double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void Main() {
  const int argc = Ada::Command_Line::Argument_Count();
  if (argc < 1 || argc > 2) {
    std::fprintf(stderr, "usage: bindo-graphs-bench DIR [RUNS]\n");
    std::exit(2);
  }
  const std::string dir(Ada::Command_Line::Argument(1));
  // atoi gives 0 for text that is not a number, so such a RUNS, like zero or a negative one, means
  // a single run.
  const int runs =
      argc == 2 ? std::max(1, std::atoi(std::string(Ada::Command_Line::Argument(2)).c_str())) : 5;

  Namet::Initialize();
  ALI::Reset_ALI_Tables();
  if (!Read_Library_File(dir, "main.ali")) {
    std::fprintf(stderr, "bindo-graphs-bench: no main.ali in %s\n", dir.c_str());
    std::exit(1);
  }
  // Numbers are padded to five digits, so 1 gives u00001.ali. The first gap ends the reading, and
  // files numbered beyond it are left out.
  for (int i = 1;; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "u%05d.ali", i);
    if (!Read_Library_File(dir, file))
      break;
  }

  // Starting from the largest double lets the first run replace every value without a special
  // case.
  constexpr double Never = std::numeric_limits<double>::max();
  double library = Never, invocation = Never, invocation_edges = Never, components = Never;
  double total = Never;
  std::ostringstream sizes;
  // The library files stay loaded across runs, while the unit collection and both graphs are
  // rebuilt and released each time, so that every run times the same work.
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point t0 = Clock::now();
    Bindo::Units::Initialize_Units();
    Bindo::Units::Collect_Elaborable_Units();
    LG::Library_Graph g = Bindo::Builders::Build_Library_Graph();
    const Clock::time_point t1 = Clock::now();
    IG::Invocation_Graph ig = Bindo::Builders::Build_Invocation_Graph(g);
    const Clock::time_point t2 = Clock::now();
    // Must come before Find_Components, so that the components are computed with the invocation
    // edges in the library graph.
    Bindo::Augmentation::Augment_Library_Graph(ig);
    const Clock::time_point t3 = Clock::now();
    LG::Find_Components(g);
    const Clock::time_point t4 = Clock::now();
    // Each minimum is taken on its own, so the best steps may come from different runs. Two steps
    // taking 10 and 5 ms, then 8 and 9 ms, report 8 and 5 with a total of 15, not 13.
    library = std::min(library, Milliseconds(t1 - t0));
    invocation = std::min(invocation, Milliseconds(t2 - t1));
    invocation_edges = std::min(invocation_edges, Milliseconds(t3 - t2));
    components = std::min(components, Milliseconds(t4 - t3));
    total = std::min(total, Milliseconds(t4 - t0));
    // Taken after t4, so the counting is not timed, and before the graphs are destroyed; the first
    // run's sizes stand for all runs.
    if (run == 0)
      sizes << Bindo::Units::Number_Of_Elaborable_Units() << " units: library graph "
            << LG::Number_Of_Vertices(g) << " vertices, " << LG::Number_Of_Edges(g) << " edges ("
            << LG::Library_Graph_Edge_Count(g, Invocation_Edge) << " invocation), "
            << LG::Number_Of_Components(g) << " components; invocation graph "
            << IG::Number_Of_Vertices(ig) << " vertices, " << IG::Number_Of_Edges(ig) << " edges, "
            << IG::Number_Of_Elaboration_Roots(ig) << " roots";
    // The invocation graph was built from the library graph, so it goes first, and the unit
    // collection behind both goes last.
    IG::Destroy(ig);
    LG::Destroy(g);
    Bindo::Units::Finalize_Units();
  }
  std::printf("%s\n", sizes.str().c_str());
  std::printf("best of %d: library graph %.1f ms, invocation graph %.1f ms, invocation edges "
              "%.1f ms, components %.1f ms, total %.1f ms\n",
              runs, library, invocation, invocation_edges, components, total);
}

} // namespace

int main(int argc, char** argv, char** envp) {
  // Run calls these in the order listed, before Main. None has a finalisation routine, so the
  // std::exit calls on bad input skip none.
  static const System::Startup::Unit units[] = {
      {Types::Initialize, nullptr},
      {Namet::Start, nullptr},
      {Osint::Initialize, nullptr},
      {ALI::Initialize, nullptr},
  };
  return System::Startup::Run(argc, argv, envp, units, Main);
}
