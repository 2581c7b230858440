// gen-closure: writes a synthetic Ada closure for the Ada tools' benchmarks, with the library
// files and objects a compilation would have left, without running any compiler: N packages
// (spec and body), each withing about K packages of higher number, and a main withing the
// first ones. Library files and objects come from the stand-in compiler proper's writer; time
// stamps and checksums from the Ada tools' own units, so the closure is up to date for them.
//
// Usage: gen-closure DIR N [--withs=K] [--invocations] [--seed=S]
//   DIR is created when missing; K defaults to 5; --invocations adds invocation-graph lines
//   (one construct per unit and one call relation per with); S seeds the choice of withs.
// A library file lists its own two sources and the specs it withs directly (a compiler would
// list every spec read, transitively).
#include "ada/frontend/ali.h"
#include "ada/frontend/ali_util.h"
#include "ada/frontend/fmap.h"
#include "ada/frontend/fname_uf.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/types.h"
#include "ada/rtl/command_line.h"
#include "tests/fakes/adaproper/startup.h"
#include "tests/fakes/adaproper/writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct settings {
  std::string dir;
  int units = 0;
  int withs = 5;
  bool invocations = false;
  unsigned seed = 1;
};

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "gen-closure: %s\nusage: gen-closure DIR N [--withs=K] [--invocations] "
               "[--seed=S]\n",
               why);
  std::exit(2);
}

settings parse() {
  settings s;
  std::vector<std::string> positional;
  for (int i = 1; i <= Ada::Command_Line::Argument_Count(); ++i) {
    std::string a(Ada::Command_Line::Argument(i));
    if (a.rfind("--withs=", 0) == 0)
      s.withs = std::atoi(a.c_str() + 8);
    else if (a == "--invocations")
      s.invocations = true;
    else if (a.rfind("--seed=", 0) == 0)
      s.seed = static_cast<unsigned>(std::strtoul(a.c_str() + 7, nullptr, 10));
    else if (!a.empty() && a[0] == '-')
      usage(("unknown option " + a).c_str());
    else
      positional.push_back(a);
  }
  if (positional.size() != 2)
    usage("DIR and N expected");
  s.dir = positional[0];
  s.units = std::atoi(positional[1].c_str());
  if (s.units < 1 || s.withs < 0)
    usage("N must be positive and K not negative");
  if (s.dir.back() != '/')
    s.dir += '/';
  return s;
}

std::string unit_name(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "u%05d", i);
  return text;
}

std::string mixed(const std::string& name) {
  std::string out = name;
  out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// The closure's directory is the generator's own: files are written in place, without the
// temporary name and rename that protect a user's files.
void write_or_die(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f && std::fclose(f) != 0)
    ok = false;
  if (!ok) {
    std::fprintf(stderr, "gen-closure: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

Types::Name_Id name_of(const std::string& s) {
  return Namet::Lookup_Or_Enter_Name_From_String(s);
}

// The D line of FILE in the closure's directory; each file is stamped and summed once.
fake_ada::dependency dependency_of(const settings& s, const std::string& file,
                                   const std::string& unit) {
  static std::map<std::string, fake_ada::dependency> known;
  if (auto it = known.find(file); it != known.end())
    return it->second;
  fake_ada::dependency& d = known[file];
  d.source = file;
  Types::Time_Stamp stamp = Osint::File_Time_Stamp(name_of(s.dir + file));
  d.stamp.assign(stamp.data(), stamp.size());
  d.checksum = ALI::Util::Compute_Source_Checksum(name_of(file));
  d.unit = unit;
  return d;
}

std::string signature(const std::string& name, const std::string& scope, int line) {
  return "[" + name + " " + scope + " " + std::to_string(line) + " 4 none]";
}

void Main() {
  settings s = parse();
  mkdir(s.dir.c_str(), 0777);
  Osint::Set_Primary_Directory(s.dir);

  // withs[i]: the units unit i withs (0 is the main), all of higher number.
  std::mt19937 random(s.seed);
  std::vector<std::vector<int>> withs(static_cast<std::size_t>(s.units) + 1);
  for (int i = 0; i <= s.units; ++i) {
    int first = i + 1, candidates = s.units - i;
    int count = std::min(s.withs, candidates);
    std::set<int> chosen;
    while (static_cast<int>(chosen.size()) < count)
      chosen.insert(first + static_cast<int>(random() % static_cast<unsigned>(std::min(
                                                            candidates, 4 * s.withs + 1))));
    withs[static_cast<std::size_t>(i)].assign(chosen.begin(), chosen.end());
  }

  // The sources first, so that every stamp is final when the library files are written.
  for (int i = 0; i <= s.units; ++i) {
    const std::vector<int>& w = withs[static_cast<std::size_t>(i)];
    std::string context, calls;
    for (int j : w) {
      context += "with " + mixed(unit_name(j)) + ";\n";
      calls += "      " + mixed(unit_name(j)) + ".Run;\n";
    }
    if (calls.empty())
      calls = "      null;\n";
    if (i == 0) {
      write_or_die(s.dir + "main.adb",
                   context + "procedure Main is\nbegin\n" + calls + "end Main;\n");
      continue;
    }
    std::string u = mixed(unit_name(i));
    write_or_die(s.dir + unit_name(i) + ".ads",
                 context + "package " + u + " is\n   procedure Run;\nend " + u + ";\n");
    write_or_die(s.dir + unit_name(i) + ".adb", "package body " + u +
                                                    " is\n   procedure Run is\n   begin\n" + calls +
                                                    "   end Run;\nend " + u + ";\n");
  }

  const std::string object = fake_ada::empty_object();
  for (int i = 0; i <= s.units; ++i) {
    const std::vector<int>& w = withs[static_cast<std::size_t>(i)];
    std::string base = i == 0 ? "main" : unit_name(i);
    fake_ada::ali_file ali;
    ali.parameters.push_back("ZX");
    std::vector<fake_ada::with_line> with_lines;
    for (int j : w) {
      fake_ada::with_line line;
      line.unit = unit_name(j) + "%s";
      line.source = unit_name(j) + ".adb";
      line.ali = unit_name(j) + ".ali";
      with_lines.push_back(line);
    }
    fake_ada::dependency body = dependency_of(s, base + ".adb", base + "%b");
    if (i == 0) {
      ali.main_kind = 'P';
      fake_ada::unit_record main;
      main.name = "main%b";
      main.source = "main.adb";
      main.version = body.checksum;
      main.attributes = {"EE", "SU"};
      main.withs = with_lines;
      ali.units.push_back(main);
      ali.dependencies.push_back(body);
    } else {
      fake_ada::dependency spec = dependency_of(s, base + ".ads", base + "%s");
      fake_ada::unit_record b, sp;
      b.name = base + "%b";
      b.source = base + ".adb";
      b.version = body.checksum;
      b.attributes = {"EE", "PK"};
      sp.name = base + "%s";
      sp.source = base + ".ads";
      sp.version = spec.checksum;
      sp.attributes = {"EE", "PK"};
      sp.withs = with_lines;
      ali.units.push_back(b);
      ali.units.push_back(sp);
      ali.dependencies.push_back(body);
      ali.dependencies.push_back(spec);
    }
    for (int j : w)
      ali.dependencies.push_back(dependency_of(s, unit_name(j) + ".ads", unit_name(j) + "%s"));
    std::sort(ali.dependencies.begin(), ali.dependencies.end(),
              [](const fake_ada::dependency& a, const fake_ada::dependency& b) {
                return a.source < b.source;
              });
    if (s.invocations) {
      ali.invocation_lines.push_back("a e");
      std::string elaboration = signature(base, base, 1);
      ali.invocation_lines.push_back("c b s b " + elaboration);
      if (i != 0)
        ali.invocation_lines.push_back("c Z s b " + signature("run", base, 2));
      for (int j : w)
        ali.invocation_lines.push_back("r c none " + elaboration + " " +
                                       signature("run", unit_name(j), 2));
    }
    write_or_die(s.dir + base + ".ali", fake_ada::ali_text(ali));
    write_or_die(s.dir + base + ".o", object);
  }
}

} // namespace

int main(int argc, char** argv, char** envp) {
  return fake_ada::run_with_ada_units(argc, argv, envp, Main);
}
