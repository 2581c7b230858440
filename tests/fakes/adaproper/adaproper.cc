// adaproper: the stand-in Ada compiler proper of the tests. The compiler driver runs it as it
// would run the real one; it reads the small part of Ada that decides what the Ada tools see
// (units, context clauses, unit pragmas, subunit stubs), obeys comment directives for what a
// real compiler would decide (errors, delays, no object, P and R lines, invocation lines, a
// main's text, another library version), and writes the library information file and the
// object's assembly. Time stamps, checksums, file names and the split of switches come from
// the same units the Ada tools use, so both sides agree. Input language: tests/fakes/README.md.
#include "ada/frontend/ali.h"
#include "ada/frontend/ali_util.h"
#include "ada/frontend/fmap.h"
#include "ada/frontend/fname_sf.h"
#include "ada/frontend/fname_uf.h"
#include "ada/frontend/krunch.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/types.h"
#include "ada/make/switch_m.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/exceptions.h"
#include "tests/fakes/adaproper/ada_source.h"
#include "tests/fakes/adaproper/startup.h"
#include "tests/fakes/adaproper/writer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using fake_ada::compilation_unit;
using fake_ada::source_text;

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct options {
  std::vector<std::string> arguments; // all of them, for the log
  std::string input, output, dumpdir, dumpbase, dumpbase_ext, mapping_file;
  std::string runtime;               // --RTS=, which the driver passes as -fRTS=
  std::vector<std::string> recorded; // the switches the A lines come from
  bool syntax_only = false, list_units = false, check_only = false, dynamic_elab = false;
  int crunch = INT_MAX;
  int unit_index = 0;
};

std::string log_name() {
  const char* n = std::getenv("FAKE_NAME");
  if (n && *n)
    return n;
  std::string self(Ada::Command_Line::Command_Name());
  std::string::size_type slash = self.rfind('/');
  return slash == std::string::npos ? self : self.substr(slash + 1);
}

// One line per call, appended, as the shell fakes log.
void log_line(const std::string& line) {
  const char* file = std::getenv("FAKE_LOG");
  if (!file || !*file)
    return;
  std::ofstream out(file, std::ios::app);
  out << line << '\n';
}

// "--! meet: N DIR": waits, however long it takes, until N compilations have reached this
// point, each leaving a file named after its source in DIR, so that a test sees them run at
// once whatever the load.
void meet(const std::string& text, const std::string& name) {
  std::istringstream words(text);
  size_t count = 0;
  std::string dir;
  words >> count >> dir;
  mkdir(dir.c_str(), 0755);
  std::ofstream(dir + "/" + name).put('\n');
  for (;;) {
    size_t here = 0;
    if (DIR* d = opendir(dir.c_str())) {
      while (const dirent* e = readdir(d))
        here += e->d_name[0] != '.';
      closedir(d);
    }
    if (here >= count)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void log_start(const options& o) {
  std::string name = log_name();
  std::string line = name + ":";
  for (const std::string& a : o.arguments)
    line += " " + a;
  log_line(line);
  for (const char* v : {"COLLECT_KOB", "COLLECT_KOB_OPTIONS", "COMPILER_PATH", "LIBRARY_PATH"})
    if (const char* value = std::getenv(v))
      log_line(name + " env " + v + "=" + value);
  char cwd[4096];
  log_line(name + " cwd " + (getcwd(cwd, sizeof cwd) ? cwd : "?"));
  log_line(name + " start " + std::to_string(now_ms()));
}

[[noreturn]] void finish(int status) {
  log_line(log_name() + " end " + std::to_string(now_ms()));
  std::fflush(stdout);
  std::exit(status);
}

bool starts_with(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

std::string simple_name(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directory_of(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string without_extension(const std::string& name) {
  std::string::size_type dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The words of COLLECT_KOB_OPTIONS: each in single quotes, a quote written '\''.
std::vector<std::string> collect_words(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  bool have = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'') {
      std::size_t close = text.find('\'', i + 1);
      if (close == std::string::npos)
        close = text.size();
      word += text.substr(i + 1, close - i - 1);
      have = true;
      i = close;
    } else if (c == '\\' && i + 1 < text.size()) {
      word += text[++i];
      have = true;
    } else if (c == ' ') {
      if (have)
        out.push_back(word);
      word.clear();
      have = false;
    } else {
      word += c;
      have = true;
    }
  }
  if (have)
    out.push_back(word);
  return out;
}

// The switches the A lines record. The build driver brackets the compiler arguments of a
// compilation with -voleea and -voleez; between them everything but what names the
// compilation itself (the switches the build driver leaves out of its own comparison: -I,
// -c, -o and their kin, -x with its language, the unit index, the mapping file, the -voleg
// of an internal unit, the source) is recorded, in the driver's command-line order. Without
// the brackets only the switches that reach this program and that no driver adds are.
std::vector<std::string> recorded_switches(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = arguments;
  if (const char* collected = std::getenv("COLLECT_KOB_OPTIONS")) {
    std::vector<std::string> all = collect_words(collected);
    if (std::find(all.begin(), all.end(), "-voleea") != all.end())
      words = all;
  }
  auto open = std::find(words.begin(), words.end(), "-voleea");
  bool bracketed = open != words.end();
  auto begin = bracketed ? open + 1 : words.begin();
  auto end = bracketed ? std::find(begin, words.end(), "-voleez") : words.end();
  std::vector<std::string> out;
  for (auto it = begin; it != end; ++it) {
    const std::string& a = *it;
    if (a == "-x" || a == "-o" || a == "-B" || a == "-dumpdir" || a == "-dumpbase" ||
        a == "-dumpbase-ext" || a == "-I") {
      if (it + 1 != end)
        ++it;
      continue;
    }
    if (a.size() < 2 || a[0] != '-' || a[1] == 'I' || a[1] == 'c' || a[1] == 'o' || a[1] == 'B' ||
        starts_with(a, "-voleeI") || starts_with(a, "-voleem=") ||
        (a == "-voleg" && bracketed && it == begin))
      continue;
    // Without the brackets, the -m switches the compiler driver adds for the target and its
    // own bookkeeping are not the user's.
    if (!bracketed && (!(starts_with(a, "-vole") || starts_with(a, "-O") || starts_with(a, "-g") ||
                         starts_with(a, "-f") || starts_with(a, "-W")) ||
                       a == "-fverify" || a == "-fdump-scil"))
      continue;
    // The build driver gave --RTS=, which the compiler driver spells -fRTS=.
    out.push_back(starts_with(a, "-fRTS=") ? "--RTS=" + a.substr(6) : a);
  }
  return out;
}

options parse_arguments() {
  options o;
  int count = Ada::Command_Line::Argument_Count();
  for (int i = 1; i <= count; ++i)
    o.arguments.emplace_back(Ada::Command_Line::Argument(i));
  for (std::size_t i = 0; i < o.arguments.size(); ++i) {
    const std::string& a = o.arguments[i];
    auto value = [&]() -> std::string {
      return i + 1 < o.arguments.size() ? o.arguments[++i] : std::string();
    };
    if (a == "-o") {
      o.output = value();
    } else if (a == "-dumpdir") {
      o.dumpdir = value();
    } else if (a == "-dumpbase") {
      o.dumpbase = value();
    } else if (a == "-dumpbase-ext") {
      o.dumpbase_ext = value();
    } else if (a == "-I") {
      Osint::Add_Source_Search_Dir(value());
    } else if (a == "-I-") {
      Opt::Search_Primary_Dir = false;
    } else if (starts_with(a, "-I")) {
      Osint::Add_Source_Search_Dir(a.substr(2));
    } else if (starts_with(a, "-fRTS=")) {
      o.runtime = a.substr(6);
    } else if (a.empty() || a[0] != '-') {
      o.input = a;
    } else {
      if (a == "-nostdinc")
        Opt::No_Default_Source_Dirs = true;
      else if (a == "-voles")
        o.syntax_only = true;
      else if (a == "-volec")
        o.check_only = true;
      else if (a == "-voleu")
        o.list_units = true;
      else if (a == "-voleE")
        o.dynamic_elab = true;
      else if (starts_with(a, "-volek"))
        o.crunch = a.size() > 6 ? std::atoi(a.c_str() + 6) : 8;
      else if (starts_with(a, "-voleeI"))
        o.unit_index = std::atoi(a.c_str() + 7);
      else if (starts_with(a, "-voleem="))
        o.mapping_file = a.substr(8);
    }
  }
  if (o.crunch == 0)
    o.crunch = INT_MAX;
  o.recorded = recorded_switches(o.arguments);
  return o;
}

std::string read_file(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The default file name of a unit, crunched to LENGTH.
std::string default_file_name(const std::string& unit, bool is_body, int length) {
  std::string name = unit;
  std::replace(name.begin(), name.end(), '.', '-');
  std::vector<char> buffer(name.begin(), name.end());
  buffer.resize(name.size() + 16);
  Types::Nat len = static_cast<Types::Nat>(name.size());
  Krunch::Crunch_File_Name(std::span<char>(buffer.data(), buffer.size()), len, length, false);
  return std::string(buffer.data(), static_cast<std::size_t>(len)) + (is_body ? ".adb" : ".ads");
}

const char* kind_word(const compilation_unit& u) {
  return u.is_body ? "body" : "spec";
}

// The unit listing of -voles -voleu.
void list_units(const source_text& s, const options& o) {
  if (!s.source_reference_file.empty())
    std::printf("Source_Reference pragma for file \"%s\"\n", s.source_reference_file.c_str());
  std::size_t c = 0;
  for (const compilation_unit& u : s.units) {
    for (; c < s.configuration.size() && s.configuration[c].offset <= u.offset; ++c)
      std::printf("Configuration pragmas at line %d, file offset %zu\n", s.configuration[c].line,
                  s.configuration[c].offset);
    std::printf("Unit %s (%s) line %d, file offset %zu, %sfile name %s\n", u.written_name.c_str(),
                kind_word(u), u.line, u.offset, u.source_reference ? "SR, " : "",
                default_file_name(u.name, u.is_body, o.crunch).c_str());
  }
  for (; c < s.configuration.size(); ++c)
    std::printf("Configuration pragmas at line %d, file offset %zu\n", s.configuration[c].line,
                s.configuration[c].offset);
}

[[noreturn]] void report_error(const std::string& file, int line, int column,
                               const std::string& message) {
  std::fprintf(stderr, "%s:%d:%d: %s\n", file.c_str(), line, column, message.c_str());
  finish(1);
}

Types::Name_Id name_of(const std::string& s) {
  return Namet::Lookup_Or_Enter_Name_From_String(s);
}

// A source found along the source path: its simple name and full path.
struct located {
  std::string file, path;
};

bool locate(const std::string& file, located& where) {
  Types::Name_Id full = Osint::Locate_Source_File(name_of(file));
  if (full == Types::No_Name)
    return false;
  where.file = file;
  where.path = Namet::Name_As_String(full);
  return true;
}

// The file of UNIT through the naming scheme ("vole.adc", mapping file, defaults).
std::string file_of_unit(const std::string& unit, char suffix) {
  return Namet::Name_As_String(Fname::UF::Unit_To_File_Name(name_of(unit + "%" + suffix)));
}

std::string lowercase(std::string s) {
  for (char& ch : s)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

struct compilation {
  // Every source read, in order of reading, with the unit recorded on its D line.
  std::vector<std::pair<located, std::string>> read;
  std::set<std::string> seen;

  void note_read(const located& l, const std::string& unit) {
    if (seen.insert(l.file).second)
      read.push_back({l, unit});
  }

  // Reads the spec (or the lone body) of UNIT and, transitively, what it withs and its
  // parents: a work list, so a long chain of withs takes no stack. False when no source of
  // the unit exists.
  bool read_unit_closure(const std::string& first) {
    std::vector<std::string> pending{first};
    bool found_first = true;
    while (!pending.empty()) {
      std::string unit = pending.back();
      pending.pop_back();
      located where;
      std::string recorded = unit + "%s";
      if (!locate(file_of_unit(unit, 's'), where)) {
        if (!locate(file_of_unit(unit, 'b'), where)) {
          if (unit == first)
            found_first = false;
          continue;
        }
        recorded = unit + "%b";
      }
      if (seen.count(where.file))
        continue;
      note_read(where, recorded);
      bool ok = false;
      source_text s = fake_ada::read_source(read_file(where.path, ok));
      for (const compilation_unit& u : s.units) {
        for (const std::string& parent : parents_of(u.name))
          pending.push_back(parent);
        for (const fake_ada::context_with& w : u.withs)
          pending.push_back(w.unit);
      }
    }
    return found_first;
  }

  // "a.b.c" gives "a.b" and "a".
  static std::vector<std::string> parents_of(const std::string& unit) {
    std::vector<std::string> out;
    for (std::string::size_type dot = unit.rfind('.'); dot != std::string::npos && dot > 0;
         dot = unit.rfind('.', dot - 1))
      out.push_back(unit.substr(0, dot));
    return out;
  }

  void read_parents(const std::string& unit) {
    for (const std::string& parent : parents_of(unit))
      read_unit_closure(parent);
  }

  // The subunits of a body, transitively.
  void read_subunits(const std::string& parent, const std::vector<std::string>& stubs) {
    for (const std::string& stub : stubs) {
      std::string unit = parent + "." + stub;
      located where;
      std::string file =
          Namet::Name_As_String(Fname::UF::Unit_To_File_Name(name_of(unit + "%b"), true));
      if (!locate(file, where) || seen.count(where.file))
        continue;
      note_read(where, unit);
      bool ok = false;
      source_text s = fake_ada::read_source(read_file(where.path, ok));
      for (const compilation_unit& u : s.units) {
        for (const fake_ada::context_with& w : u.withs)
          read_unit_closure(w.unit);
        read_subunits(u.name, u.stubs);
      }
    }
  }
};

std::vector<std::string> recorded_components(const options& o) {
  std::vector<std::string> out;
  for (const std::string& s : o.recorded)
    for (const std::string* c : Switch::M::Compiler_Switch_Components(s))
      out.push_back(*c);
  return out;
}

// The with line of UNIT: its body file and library file when it has a body, else its
// spec's; false when neither exists (the line then names the unit alone).
bool with_line_for(const std::string& unit, char key, fake_ada::with_line& line) {
  line.key = key;
  located body, spec;
  bool has_spec = locate(file_of_unit(unit, 's'), spec);
  bool has_body = locate(file_of_unit(unit, 'b'), body);
  line.unit = unit + (has_spec || !has_body ? "%s" : "%b");
  if (!has_spec && !has_body)
    return false;
  line.source = has_body ? body.file : spec.file;
  // A unit of a multi-unit source has its own library file, named with its index.
  const Types::Nat index = Fname::UF::Unit_Index_Of(name_of(unit + (has_body ? "%b" : "%s")));
  line.ali =
      without_extension(line.source) + (index != 0 ? "~" + std::to_string(index) : "") + ".ali";
  return true;
}

// The W, Y lines of U; fails the compilation when a withed unit has no source. A child's
// declaration (its spec, or a body that has none) withs its parent as well, as the language
// makes it: the binder elaborates the parent first.
void add_withs(fake_ada::unit_record& record, const compilation_unit& u,
               const std::string& source_file, bool declaration) {
  const std::string::size_type dot = u.name.rfind('.');
  if (declaration && dot != std::string::npos) {
    const std::string parent = u.name.substr(0, dot);
    bool explicit_with = false;
    for (const fake_ada::context_with& w : u.withs)
      explicit_with = explicit_with || (w.unit == parent && !w.limited);
    fake_ada::with_line line;
    if (!explicit_with) {
      if (!with_line_for(parent, 'W', line))
        report_error(source_file, u.line, 1,
                     "file \"" + file_of_unit(parent, 's') + "\" not found");
      record.withs.push_back(line);
    }
  }
  for (const fake_ada::context_with& w : u.withs) {
    fake_ada::with_line line;
    if (!with_line_for(w.unit, w.limited ? 'Y' : 'W', line))
      report_error(source_file, w.line, w.column,
                   "file \"" + file_of_unit(w.unit, 's') + "\" not found");
    line.elaborate = w.elaborate;
    line.elaborate_all = w.elaborate_all;
    record.withs.push_back(line);
  }
}

std::vector<std::string> unit_attributes(const compilation_unit& u, const options& o) {
  std::vector<std::string> a;
  if (o.dynamic_elab)
    a.push_back("DE");
  if (u.elaborate_body)
    a.push_back("EB");
  if (!u.pure && !u.preelaborate && !u.is_generic)
    a.push_back("EE");
  if (u.is_generic)
    a.push_back("GE");
  a.push_back(u.is_subprogram ? "SU" : "PK");
  if (u.pure || u.preelaborate)
    a.push_back("PR");
  if (u.pure)
    a.push_back("PU");
  std::sort(a.begin(), a.end());
  return a;
}

void Compile() {
  Osint::Set_Program(Osint::Compiler);
  options o = parse_arguments();
  log_start(o);
  if (o.input.empty()) {
    std::fprintf(stderr, "adaproper: no input file\n");
    finish(1);
  }
  bool ok = false;
  std::string text = read_file(o.input, ok);
  const std::string file = simple_name(o.input);
  if (!ok) {
    std::fprintf(stderr, "%s: cannot open\n", o.input.c_str());
    finish(1);
  }
  source_text s = fake_ada::read_source(text);

  // Directives that act before anything is written.
  std::string version = "VOLE Lib v16", main_text, restrictions;
  std::vector<std::string> parameters, invocation, implicit;
  bool no_object = false;
  const fake_ada::directive* error = nullptr;
  for (const fake_ada::directive& d : s.directives) {
    if (d.word == "sleep")
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(d.text.c_str())));
    else if (d.word == "meet")
      meet(d.text, file);
    else if (d.word == "error" && !error)
      error = &d;
    else if (d.word == "no object")
      no_object = true;
    else if (d.word == "main text")
      main_text = d.text;
    else if (d.word == "version")
      version = d.text;
    else if (d.word == "restrictions")
      restrictions = d.text;
    else if (d.word == "p") {
      std::istringstream words(d.text);
      for (std::string w; words >> w;)
        parameters.push_back(w);
    } else if (d.word == "invocation")
      invocation.push_back(d.text);
    else if (d.word == "implicit with")
      implicit.push_back(lowercase(d.text));
  }

  if (o.syntax_only) {
    if (o.list_units)
      list_units(s, o);
    if (!s.error.empty())
      report_error(file, s.error_line, s.error_column, s.error);
    if (error)
      report_error(file, error->line, error->column, error->text);
    finish(0);
  }

  // The search path: the input's directory first, then -I, then the run time.
  Osint::Set_Primary_Directory(directory_of(o.input));
  if (!o.runtime.empty()) {
    Opt::Runtime_Source_Dir = Osint::Locate_Runtime_Dir(o.runtime, Osint::Include);
    Opt::Runtime_Library_Dir = Osint::Locate_Runtime_Dir(o.runtime, Osint::Objects);
    if (!Opt::Runtime_Source_Dir || !Opt::Runtime_Library_Dir) {
      std::fprintf(stderr, "adaproper: RTS path \"%s\" not valid\n", o.runtime.c_str());
      finish(1);
    }
  }
  Osint::Add_Default_Search_Dirs();
  try {
    Fname::SF::Read_Pragmas_File();
  } catch (const Ada::Exceptions::Occurrence&) {
    // A broken "vole.adc" leaves the pragmas read before the error.
  }
  if (!o.mapping_file.empty())
    Fmap::Initialize_From_File(o.mapping_file);

  fake_ada::ali_file ali;
  ali.version = version;
  ali.restrictions = restrictions;
  ali.arguments = recorded_components(o);
  ali.invocation_lines = invocation;
  std::string ali_name = o.dumpdir + without_extension(o.dumpbase.empty() ? file : o.dumpbase);
  if (!o.dumpbase_ext.empty() && o.dumpbase.size() > o.dumpbase_ext.size() &&
      o.dumpbase.compare(o.dumpbase.size() - o.dumpbase_ext.size(), std::string::npos,
                         o.dumpbase_ext) == 0)
    ali_name = o.dumpdir + o.dumpbase.substr(0, o.dumpbase.size() - o.dumpbase_ext.size());
  ali_name += ".ali";

  // A failed compilation still leaves its library file, with CE on the P line and no main.
  ali.parameters = parameters;
  auto fail_compilation = [&](int line, int column, const std::string& message) {
    std::fprintf(stderr, "%s:%d:%d: %s\n", file.c_str(), line, column, message.c_str());
    ali.main_kind = 0;
    ali.parameters.insert(ali.parameters.begin(), "CE");
    if (!fake_ada::write_file(ali_name, fake_ada::ali_text(ali)))
      std::fprintf(stderr, "adaproper: cannot write %s\n", ali_name.c_str());
    finish(1);
  };
  if (!s.error.empty())
    fail_compilation(s.error_line, s.error_column, s.error);
  if (s.units.empty())
    fail_compilation(1, 1, "compilation unit expected");
  if (o.unit_index > static_cast<int>(s.units.size()) || o.unit_index < 0)
    fail_compilation(1, 1, "unit index " + std::to_string(o.unit_index) + " not found");
  if (o.unit_index == 0 && s.units.size() > 1)
    fail_compilation(1, 1, "more than one unit in the file: give the unit index");
  const compilation_unit& unit = s.units[o.unit_index == 0 ? 0 : o.unit_index - 1];
  if (!unit.separate_parent.empty())
    fail_compilation(unit.line, 1, "a subunit is compiled with its parent");

  compilation c;
  located self{file, o.input};
  c.note_read(self, unit.name + (unit.is_body ? "%b" : "%s"));

  // The units of the ALI: the body first, then its spec.
  std::vector<const compilation_unit*> units{&unit};
  compilation_unit spec_unit;
  located spec_where;
  bool separate_spec = false;
  if (unit.is_body) {
    if (locate(file_of_unit(unit.name, 's'), spec_where) && spec_where.file != file) {
      bool read_ok = false;
      source_text spec_text = fake_ada::read_source(read_file(spec_where.path, read_ok));
      for (const compilation_unit& u : spec_text.units)
        if (u.name == unit.name && !u.is_body) {
          spec_unit = u;
          separate_spec = true;
        }
      if (separate_spec)
        c.note_read(spec_where, unit.name + "%s");
    }
    for (const compilation_unit& u : s.units)
      if (!separate_spec && &u != &unit && u.name == unit.name && !u.is_body) {
        spec_unit = u;
        separate_spec = true;
      }
    if (separate_spec)
      units.push_back(&spec_unit);
  }

  const std::string source_of_spec = spec_where.file.empty() ? file : spec_where.file;
  for (const compilation_unit* u : units) {
    fake_ada::unit_record r;
    r.name = u->name + (u->is_body ? "%b" : "%s");
    r.source = u == &unit ? file : source_of_spec;
    r.version = ALI::Util::Compute_Source_Checksum(name_of(r.source));
    r.attributes = unit_attributes(*u, o);
    add_withs(r, *u, u == &unit ? file : source_of_spec, !u->is_body || !separate_spec);
    // Units a compiler withs on its own: Z lines of the compiled unit, read like the others.
    for (const std::string& name : u == &unit ? implicit : std::vector<std::string>()) {
      fake_ada::with_line z;
      if (with_line_for(name, 'Z', z))
        c.read_unit_closure(name);
      r.withs.push_back(z);
    }
    r.linker_options = u->linker_options;
    ali.units.push_back(r);
    c.read_parents(u->name);
    for (const fake_ada::context_with& w : u->withs)
      c.read_unit_closure(w.unit);
  }
  c.read_subunits(unit.name, unit.stubs);

  if (unit.is_subprogram && unit.is_body && !unit.is_generic && !unit.has_parameters &&
      units.size() == 1)
    ali.main_kind = unit.is_function ? 'F' : 'P';
  if (no_object)
    ali.parameters.push_back("NO");
  if (std::find(ali.parameters.begin(), ali.parameters.end(), "ZX") == ali.parameters.end())
    ali.parameters.push_back("ZX");

  std::sort(c.read.begin(), c.read.end(),
            [](const auto& a, const auto& b) { return a.first.file < b.first.file; });
  for (const auto& [where, recorded_unit] : c.read) {
    fake_ada::dependency d;
    d.source = where.file;
    Types::Time_Stamp stamp = Osint::File_Time_Stamp(name_of(where.path));
    d.stamp.assign(stamp.data(), stamp.size());
    d.checksum = ALI::Util::Compute_Source_Checksum(name_of(where.file));
    d.unit = recorded_unit;
    ali.dependencies.push_back(d);
  }

  // An error directive fails the compilation after everything was read: the library file
  // records the units with the errors.
  if (error)
    fail_compilation(error->line, error->column, error->text);
  if (!fake_ada::write_file(ali_name, fake_ada::ali_text(ali))) {
    std::fprintf(stderr, "adaproper: cannot write %s\n", ali_name.c_str());
    finish(4);
  }

  if (!o.mapping_file.empty()) {
    char cwd[4096];
    std::string here = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : std::string();
    for (const auto& [where, recorded_unit] : c.read)
      if (recorded_unit.find('%') != std::string::npos)
        Fmap::Record_Mapping(name_of(recorded_unit), name_of(where.file),
                             name_of(where.path[0] == '/' ? where.path : here + where.path));
    Fmap::Append_New_Mappings(o.mapping_file);
  }

  if (o.check_only || o.output.empty())
    finish(0);
  fake_ada::object_contents object;
  if (!no_object) {
    bool any_entity = false;
    for (const fake_ada::unit_record& r : ali.units)
      any_entity = any_entity ||
                   std::find(r.attributes.begin(), r.attributes.end(), "EE") != r.attributes.end();
    if (any_entity)
      object.elaboration_entities.push_back(fake_ada::link_name(unit.name) + "_E");
    if (ali.main_kind) {
      object.main_symbol = "_ada_" + fake_ada::link_name(unit.name);
      object.main_text = main_text;
    }
    if (starts_with(file, "b~") && unit.is_body) {
      for (const auto& [entity, link] : s.imports) {
        if (entity == "ada_main_program")
          object.binder_main_program = link;
        else if (link.size() > 2 && link.compare(link.size() - 2, 2, "_E") == 0)
          object.binder_references.push_back(link);
      }
    }
  }
  if (!fake_ada::write_file(o.output, fake_ada::assembly_text(object))) {
    std::fprintf(stderr, "adaproper: cannot write %s\n", o.output.c_str());
    finish(4);
  }
  finish(0);
}

// A source line too long for the checksum scanner ends the compilation as a compiler's error
// would: its place on standard error, status 1, and nothing written (every output is written
// after the sources were read).
void Main() {
  try {
    Compile();
  } catch (const Ada::Exceptions::Occurrence& e) {
    if (e.Id != Types::Unrecoverable_Error)
      throw;
    std::fprintf(stderr, "%s\n", ALI::Util::Long_Line_Message().c_str());
    finish(1);
  }
}

} // namespace

int main(int argc, char** argv, char** envp) {
  return fake_ada::run_with_ada_units(argc, argv, envp, Main, Switch::M::Initialize);
}
