/*
 * Two separate jobs are done here: reading the build driver's own switches into global options,
 * and cutting compiler switches into components. Scan_Make_Switch sorts by length and then by
 * second character, handing two-character switches to Scan_Letter; False passes the switch on,
 * while a malformed one ends the run. Split_Compiler_Switch sends a switch to one of two parsers,
 * which gather pieces through a Splitter into the caller's list. The texts are interned in
 * Normalized_Switches, so equal components share one pointer and can be compared by address.
 * Initialize empties that table, so pointers compared by address should come from after the same
 * call.
 */
#include "ada/make/switch_m.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/make/make.h"
#include "ada/make/make_util.h"
#include "ada/make/switch.h"

#include <algorithm>
#include <thread>

namespace Switch::M {

namespace {

bool Is_Letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool Is_Digit(char c) {
  return c >= '0' && c <= '9';
}
bool In(char c, std::string_view set) {
  return set.find(c) != std::string_view::npos;
}

// The one shared string equal to TEXT, made and recorded when it is new.
const std::string* Normalized(std::string_view text) {
  // A linear search from index 1, the table's first. Finding an equal text here is what keeps one
  // pointer per component.
  for (Types::Int j = 1; j <= Normalized_Switches.Last(); ++j) {
    const std::string* s = Normalized_Switches[j];
    if (s->size() == text.size() && *s == text)
      return s;
  }
  const std::string* made = Makeutl::Permanent_String(text);
  // Recording the new string lets the next request for the same text return this pointer.
  Normalized_Switches.Append(made);
  return made;
}

// Gathers the components of one switch.
class Splitter {
public:
  Splitter(Component_List& list) : List(list) {}

  void Add(std::string_view text) {
    // The list may arrive already sized from an earlier split, so growth depends on Count reaching
    // its size, not on the list being new. Sizes run 10, 20, 40.
    if (List.empty())
      List.resize(10);
    else if (Count == List.size())
      List.resize(List.size() * 2);
    List[Count++] = Normalized(text);
  }
  void Add_Vole(std::string_view text) { Add("-vole" + std::string(text)); }

  // Held by reference: the list belongs to the caller and must outlive the Splitter.
  Component_List& List;
  size_t Count = 0;
};

// The letters after "-vole", from index 5 of S. False when the switch must not be split.
bool Split_Vole_Letters(std::string_view s, Splitter& out) {
  const size_t l = s.size();
  // Index 5 is the first character after "-vole". Each branch below either moves ptr past what it
  // consumed or returns, so the loop ends.
  size_t ptr = 5;
  auto digits_from = [&](size_t p) {
    while (p < l && Is_Digit(s[p]))
      ++p;
    return p;
  };
  // From may equal the length, where substr gives an empty text; the callers pass next, which is
  // at most l.
  auto exactly_rest = [&](size_t from, std::string_view rest) { return s.substr(from) == rest; };

  while (ptr < l) {
    const char c = s[ptr];
    const size_t next = ptr + 1;
    if (In(c, "ABCEFHILNPQSUXZabcfghlpqrstuvx")) {
      out.Add_Vole(std::string(1, c));
      ptr = next;
    } else if (In(c, "DGTjkm")) {
      // The digits are optional: "j4" gives "-volej4" and a bare "j" gives "-volej".
      const size_t end = digits_from(next);
      out.Add_Vole(s.substr(ptr, end - ptr));
      ptr = end;
    } else if (c == 'n') {
      size_t end = next;
      if (end < l && (s[end] == '1' || s[end] == '2'))
        ++end;
      out.Add_Vole(s.substr(ptr, end - ptr));
      ptr = end;
    } else if (c == 'o') {
      size_t end = next;
      // Takes at most two digits from 0 to 3, so "o13n2" gives "-voleo13" and leaves "n2" for the
      // next round.
      while (end < l && end < next + 2 && s[end] >= '0' && s[end] <= '3')
        ++end;
      out.Add_Vole(s.substr(ptr, end - ptr));
      ptr = end;
    } else if (c == 'i') {
      if (next >= l || !In(s[next], "123458fnpw"))
        return false;
      out.Add_Vole(s.substr(ptr, 2));
      ptr = next + 1;
    } else if (c == 'W') {
      // A final 'W' adds nothing but keeps what came before it; "-voleW" alone thus ends with a
      // count of 0, which callers see as not split.
      if (next >= l)
        return true;
      if (!In(s[next], "8behsu"))
        return false;
      out.Add_Vole(s.substr(ptr, 2));
      ptr = next + 1;
    } else if (c == 'd') {
      // The rest of the switch belongs to 'd', each character becoming its own component: "dab"
      // gives "-voleda" and "-voledb". A NUL, '-' or '/' ends the list early, and a '0' refuses
      // the whole switch.
      for (size_t p = next; p < l; ++p) {
        const char k = s[p];
        if (k == '\0' || k == '-' || k == '/')
          return true;
        if (!Is_Letter(k) && !(k >= '1' && k <= '9'))
          return false;
        out.Add_Vole(std::string("d") + k);
      }
      return true;
    } else if (c == 'e') {
      if (next >= l)
        return false;
      const char e = s[next];
      const size_t after = next + 1;
      if (In(e, "AEFGLSVYlu")) {
        out.Add_Vole(s.substr(ptr, 2));
        ptr = after;
      } else if (e == 'I' || e == 'i') {
        // An '=' stays in the component, so "eI=4" and "eI4" remain different texts. Scanning
        // resumes after the digits: "eI=4a" gives "-voleeI=4" and then "-volea".
        size_t end = after;
        if (end < l && s[end] == '=')
          ++end;
        end = digits_from(end);
        out.Add_Vole(s.substr(ptr, end - ptr));
        ptr = end;
      } else if (e == 'D') {
        // Everything after "eD" is one value, so no later letters are looked for in it.
        out.Add_Vole(s.substr(ptr));
        return true;
      } else if (e == 'p') {
        std::string_view file = s.substr(after);
        if (file.size() == 1)
          return false;
        // Dropping the '=' and adding it back below gives "-voleepdefs" and "-voleep=defs" the
        // same component, "-voleep=defs".
        if (!file.empty() && file[0] == '=')
          file.remove_prefix(1);
        out.Add_Vole("ep=" + std::string(file));
        return true;
      } else {
        return false;
      }
    } else if (c == 'R') {
      // The whole tail is checked before anything is added, and it stays together: "R2s" is one
      // component, "-voleR2s".
      for (size_t p = next; p < l; ++p)
        if (!In(s[p], "01234ejms"))
          return false;
      out.Add_Vole(s.substr(ptr));
      return true;
    } else if (c == 'V' || c == 'w') {
      if (next >= l)
        return false;
      for (size_t p = next; p < l; ++p) {
        std::string component(1, c);
        component += s[p];
        // A dot joins the character after it: "wa.eb" gives "-volewa", "-volew.e" and "-volewb". A
        // dot at the very end stands alone as "-volew.".
        if (s[p] == '.' && p + 1 < l)
          component += s[++p];
        out.Add_Vole(component);
      }
      return true;
    } else if (c == 'y') {
      if (next >= l) {
        out.Add_Vole("y");
        return true;
      }
      for (size_t p = next; p < l; ++p) {
        std::string component = "y";
        component += s[p];
        if (s[p] == 'M') {
          const size_t end = digits_from(p + 1);
          // 'M' must have at least one digit after it; otherwise the whole switch is refused.
          if (end == p + 1)
            return false;
          component += s.substr(p + 1, end - p - 1);
          // Stops on the last digit because the loop's own ++p steps past it: "y3M80b" gives
          // "-voley3", "-voleyM80" and "-voleyb".
          p = end - 1;
        } else if (s[p] == '.' && p + 1 < l) {
          component += s[++p];
        }
        out.Add_Vole(component);
      }
      return true;
    } else if (c == '8' || c == '9' || c == '0' || c == '1') {
      // The accepted pairs are 83, 95, 05 and 12. Since rest must equal the whole tail, the pair
      // has to end the switch: "834" is refused.
      const std::string_view rest = c == '8' ? "3" : c == '1' ? "2" : "5";
      if (!exactly_rest(next, rest))
        return false;
      out.Add_Vole(s.substr(ptr));
      return true;
    } else if (c == '2') {
      if (!exactly_rest(next, "005") && !exactly_rest(next, "012"))
        return false;
      out.Add_Vole(s.substr(ptr));
      return true;
    } else {
      return false;
    }
  }
  return true;
}

// The switches other than -vole ones. False when the switch is not split.
bool Split_Other(std::string_view s, Splitter& out) {
  // The exact spellings come before the letter test at the end, which would otherwise take "-w",
  // "-Wall" and "-fstack-check" and add them unchanged.
  if (s == "-p" || s == "-pg") {
    out.Add("-p");
  } else if (s == "-w") {
    out.Add("-volews");
    out.Add("-w");
  } else if (s == "-k8") {
    out.Add("-volek8");
  } else if (s == "-Wall") {
    out.Add("-volewa");
    out.Add("-Wall");
  } else if (s.size() >= 7 && s.starts_with("--RTS=")) {
    out.Add(s);
    if (s == "--RTS=mtp")
      out.Add("-mrtp");
  } else if (s == "-fstack-check") {
    out.Add("-fstack-check=specific");
  } else if (s.size() >= 2 && In(s[1], "OWdfgmw")) {
    out.Add(s);
  } else {
    return false;
  }
  return true;
}

// Applies a two-character switch; False for a character that is not one of the driver's.
bool Scan_Letter(std::string_view s) {
  switch (s[1]) {
  case 'B':
    Opt::Build_Full_Project = true;
    break;
  case 'C':
    Opt::Use_Mapping_File = true;
    break;
  case 'D':
    // The flag doubles as the record of an earlier -D, so a second one is fatal; -o below works
    // the same way.
    if (Opt::Object_Dir_Given)
      Osint::Fail_With_Message("duplicate -D switch");
    Opt::Object_Dir_Given = true;
    break;
  case 'F':
    Opt::Full_Path_In_Messages = true;
    break;
  case 'M':
    Opt::List_Dependencies = true;
    break;
  case 'R':
    Opt::Use_Run_Path = false;
    break;
  case 'a':
    Opt::Consider_Readonly_ALIs = true;
    break;
  case 'b':
    Opt::Bind_Only = Opt::Steps_Given = true;
    break;
  case 'c':
    Opt::Compile_Only = Opt::Steps_Given = true;
    break;
  case 'f':
    Opt::Force_Recompile = true;
    break;
  case 'h':
    Opt::Help_Requested = true;
    break;
  case 'i':
    Opt::In_Place = true;
    break;
  case 'k':
    Opt::Continue_After_Errors = true;
    break;
  case 'l':
    Opt::Link_Only = Opt::Steps_Given = true;
    break;
  case 'n':
    Opt::Dry_Run = true;
    break;
  case 'o':
    if (Opt::Output_Name_Given)
      Osint::Fail_With_Message("duplicate -o switch");
    Opt::Output_Name_Given = true;
    break;
  case 'q':
    Opt::Quiet = true;
    break;
  case 's':
    Opt::Check_Switches = true;
    break;
  case 'v':
    Opt::Verbose = true;
    Opt::Verbose_Level = Opt::Verbosity_High;
    break;
  case 'z':
    Opt::No_Main_Program = true;
    break;
  case 'p': // directories are created anyway
  case 'x': // accepted for compatibility, without effect
    break;
  default:
    // An unknown lower-case letter is fatal, so "-w" ends the run, whereas "-I" or "-5" is
    // answered False and left to the compiler.
    if (s[1] >= 'a' && s[1] <= 'z')
      Switch::Bad_Switch(s);
    return false;
  }
  return true;
}

} // namespace

void Initialize() {
  Normalized_Switches.Init();
}

bool Scan_Make_Switch(std::string_view s) {
  const size_t l = s.size();
  if (l <= 1)
    Switch::Bad_Switch(s);
  if (l >= 5 && s.substr(1, 4) == "vole")
    return false;

  // Accepted without setting an option.
  if (s == "--create-missing-dirs" || s == "--unchecked-shared-lib-imports" ||
      s == "--single-compile-per-obj-dir")
    return true;
  // The length test requires a name after '='; a bare "--subdirs=" falls through to the '-' case
  // below and is fatal.
  if (s.size() > 10 && s.starts_with("--subdirs=")) {
    Make::Subdirectory = std::string(s.substr(10));
    return true;
  }
  if (s == "--no-exit-message") {
    Opt::Silent_Exit = true;
    return true;
  }
  if (s == "--keep-temp-files") {
    Opt::Keep_Temporary_Files = true;
    return true;
  }

  if (l == 2)
    return Scan_Letter(s);

  // At least three characters remain from here on, so s[2] can be read in each case.
  const Types::Int max = static_cast<Types::Int>(l) - 1;
  switch (s[1]) {
  case '-':
    // Bad_Switch does not return, so control cannot run on into the next case. Long switches not
    // matched above end here.
    Switch::Bad_Switch(s);
  case 'a':
    // "-aPdir" is claimed as the driver's but nothing is stored; "-aP" alone is not claimed.
    return s[2] == 'P' && l >= 4;
  case 'v':
    if (l > 3)
      return false;
    // Set before the third character is examined, so "-vx" turns Verbose on and is still passed to
    // the compiler.
    Opt::Verbose = true;
    switch (s[2]) {
    case 'l':
      Opt::Verbose_Level = Opt::Verbosity_Low;
      return true;
    case 'm':
      Opt::Verbose_Level = Opt::Verbosity_Medium;
      return true;
    case 'h':
      Opt::Verbose_Level = Opt::Verbosity_High;
      return true;
    default:
      return false;
    }
  case 'd':
    for (size_t j = 2; j < l; ++j) {
      if (!Is_Letter(s[j]))
        Switch::Bad_Switch(s);
      // Flags are set as the letters are read: "-da1" has set the flag for 'a' by the time '1'
      // ends the run.
      Debug::Set_Flag(s[j]);
    }
    return true;
  case 'e':
    if (s == "-eL") {
      Opt::Resolve_Dir_Links = Opt::Resolve_File_Links = true;
    } else if (s == "-eS") {
      Opt::Commands_To_Stdout = true;
    } else if (s[2] == 'I') {
      Types::Int ptr = 3;
      const Types::Pos index = Switch::Scan_Positive(s, max, ptr, 'e');
      // Scan_Positive leaves ptr after the last digit, so anything still within max is trailing
      // text and makes the switch invalid.
      if (ptr <= max)
        Switch::Bad_Switch(s);
      Opt::Main_Unit_Index = index;
    } else {
      Switch::Bad_Switch(s);
    }
    return true;
  case 'j': {
    Types::Int ptr = 2;
    Types::Nat jobs = Switch::Scan_Natural(s, max, ptr, 'j');
    if (ptr <= max)
      Switch::Bad_Switch(s);
    // "-j0" asks for one job per hardware thread. hardware_concurrency may answer 0 when it cannot
    // tell, hence the minimum of 1.
    if (jobs == 0)
      jobs = static_cast<Types::Nat>(std::max(1u, std::thread::hardware_concurrency()));
    Opt::Max_Compile_Jobs = jobs;
    return true;
  }
  case 'w':
    if (l > 3)
      return false;
    switch (s[2]) {
    case 'e':
      Opt::Warning_Handling = Opt::Treat_As_Error;
      return true;
    case 'n':
      Opt::Warning_Handling = Opt::Normal;
      return true;
    case 's':
      Opt::Warning_Handling = Opt::Suppress;
      return true;
    default:
      return false;
    }
  default:
    return false;
  }
}

void Split_Compiler_Switch(std::string_view s, Component_List& list, Nat& last) {
  Splitter out(list);
  bool split = false;
  if (!s.empty() && s[0] == '-') {
    // A bare "-vole" has no letters to split and gives 0, without being offered to Split_Other.
    if (s.size() >= 5 && s.substr(1, 4) == "vole")
      split = s.size() > 5 && Split_Vole_Letters(s, out);
    else
      split = Split_Other(s, out);
  }
  // A refusal can come after components were added: "-voleaz" stores "-volea" before 'z' fails.
  // Setting last to 0 discards them for the caller, though the list and the interned table keep
  // their entries.
  last = split ? static_cast<Nat>(out.Count) : 0;
}

std::vector<const std::string*> Compiler_Switch_Components(std::string_view s) {
  // Kept between calls to reuse its storage. The result below copies the first last pointers, so a
  // later call does not disturb an earlier result.
  static Component_List list;
  Nat last = 0;
  Split_Compiler_Switch(s, list, last);
  return {list.begin(), list.begin() + last};
}

} // namespace Switch::M
