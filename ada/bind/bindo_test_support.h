// Test helpers of the elaboration engine's graphs: closures read from small library-file
// texts by the project's reader, and the graphs the builder makes from them.
#pragma once

#include "ada/bind/bindo_builders.h"
#include "ada/bind/bindo_graphs.h"
#include "ada/bind/bindo_units.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/types.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Bindo_Test {

using namespace Bindo::Graphs;
namespace LG = Bindo::Graphs::Library_Graphs;
namespace IG = Bindo::Graphs::Invocation_Graphs;
namespace Units = Bindo::Units;

inline Types::Name_Id N(std::string_view s) {
  return Namet::Lookup_Or_Enter_Name_From_String(std::string(s));
}

// TEXT with every number that follows one of PREFIXES (the longest that fits) replaced by
// what NUMBERED gives for the prefix and the number; a prefix without digits stays as it is.
// The graphs number their vertices, edges and components process-wide, so texts that name
// them are compared through this.
inline std::string Replace_Numbers_After(
    std::string_view text, std::initializer_list<std::string_view> prefixes,
    const std::function<std::string(std::string_view prefix, long number)>& numbered) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    std::string_view found;
    for (std::string_view p : prefixes)
      if (p.size() > found.size() && text.substr(at, p.size()) == p)
        found = p;
    size_t end = at + found.size();
    while (!found.empty() && end < text.size() && text[end] >= '0' && text[end] <= '9')
      ++end;
    if (found.empty() || end == at + found.size()) {
      out += text[at++];
      continue;
    }
    const std::string digits(text.substr(at + found.size(), end - at - found.size()));
    out += numbered(found, std::stol(digits));
    at = end;
  }
  return out;
}

// The name of the exception a call raised, or empty.
template <typename F> std::string Raised_By(F&& f) {
  try {
    f();
  } catch (const Ada::Exceptions::Occurrence& e) {
    return Ada::Exceptions::Exception_Name(e);
  }
  return "";
}

class Closure : public ::testing::Test {
protected:
  void SetUp() override {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    ALI::Initialize();
    ALI::Reset_ALI_Tables();
    for (bool* flag : Flags())
      *flag = false;
  }

  void TearDown() override {
    if (IG::Present(Inv))
      IG::Destroy(Inv);
    if (LG::Present(G))
      LG::Destroy(G);
    Units::Finalize_Units();
    for (bool* flag : Flags())
      *flag = false;
  }

  static std::array<bool*, 3> Flags() {
    return {&Debug::Debug_Flag_Underscore_B, &Debug::Debug_Flag_Underscore_T,
            &Debug::Debug_Flag_Underscore_SS};
  }

  // Reads one library file made of LINES (U, W, D and G lines) after the V, P and R lines;
  // SAL makes it the file of a stand-alone library's interface.
  void Read(std::string_view lines, bool sal = false) {
    std::string text = "V \"VOLE Lib v16\"\nP";
    text += sal ? " SL\n" : "\n";
    text += "RN\n";
    text += lines;
    text += Osint::EOF_Character;
    const std::string file = "f" + std::to_string(++Files) + ".ali";
    ASSERT_NE(ALI::Scan_ALI(N(file), text, true), ALI::No_ALI_Id) << text;
  }

  // A package with a spec and a body, each with its with clauses (W lines).
  void Package(std::string_view name, std::string_view body_withs = "",
               std::string_view spec_withs = "", std::string_view spec_flags = "") {
    const std::string n(name);
    std::string spec = "U " + n + "%s " + n + ".ads 00000000";
    if (!spec_flags.empty())
      spec += " " + std::string(spec_flags);
    Read("U " + n + "%b " + n + ".adb 00000000\n" + std::string(body_withs) + spec + "\n" +
         std::string(spec_withs));
  }

  // A spec without body.
  void Spec(std::string_view name, std::string_view withs = "") {
    const std::string n(name);
    Read("U " + n + "%s " + n + ".ads 00000000\n" + std::string(withs));
  }

  static std::string With(std::string_view unit, std::string_view pragma = "") {
    const std::string u(unit);
    std::string line = "W " + u + "%s " + u + ".ads " + u + ".ali";
    if (!pragma.empty())
      line += " " + std::string(pragma);
    return line + "\n";
  }

  // Collects the units and builds the graphs from the tables.
  void Build() {
    Units::Initialize_Units();
    Units::Collect_Elaborable_Units();
    G = Bindo::Builders::Build_Library_Graph();
  }
  void Build_Invocation_Graph() { Inv = Bindo::Builders::Build_Invocation_Graph(G); }

  LGV_Id V(std::string_view unit_name) const {
    return LG::Corresponding_Vertex(G, Units::Corresponding_Unit(N(unit_name)));
  }
  LGE_Id E(std::string_view pred, std::string_view succ) const {
    return LG::Find_Edge(G, V(pred), V(succ));
  }

  LG::Library_Graph G = nullptr;
  IG::Invocation_Graph Inv = nullptr;
  int Files = 0;
};

} // namespace Bindo_Test
