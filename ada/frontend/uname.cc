// Unit Uname: unit names and their display form.
#include "ada/frontend/uname.h"

#include "ada/frontend/casing.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/tree/einfo_chains.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/rtl/exceptions.h"

#include <string>

namespace Uname {

using Ada::Assertions::Assert;
using Types::Int;

namespace {

// The stored characters of N.
std::string Text_Of(Name_Id n) {
  Namet::Bounded_String<4096> b;
  Namet::Append_Name(b, n);
  return std::string(b.View());
}
// Asks for at least one character before the '%' and does not look at the last letter: "a%x"
// passes, "%s" and "abc" fail. A name with another letter is neither body nor spec to the two
// tests below.
bool Has_Suffix(const std::string& s) {
  return s.size() > 2 && s[s.size() - 2] == '%';
}
Name_Id Enter(std::string_view s) {
  return Namet::Lookup_Or_Enter_Name_From_String(s);
}
// N's text without its suffix (its last two characters).
std::string Expanded(Name_Id n) {
  // The two characters are dropped unchecked: "p.q%s" gives "p.q", but "abc" gives "a". Callers
  // must pass a name that still has its suffix.
  std::string s = Text_Of(n);
  return s.size() >= 2 ? s.substr(0, s.size() - 2) : std::string();
}

} // namespace

bool Is_Body_Unit_Name(Name_Id n) {
  std::string s = Text_Of(n);
  Assert(Has_Suffix(s), "uname:477");
  return s.back() == 'b';
}
bool Is_Spec_Unit_Name(Name_Id n) {
  std::string s = Text_Of(n);
  Assert(Has_Suffix(s), "uname:583");
  return s.back() == 's';
}
Name_Id Spec_To_Body_Name(Name_Id n) {
  Assert(Is_Spec_Unit_Name(n), "uname:60");
  return Enter(Expanded(n) + "%b");
}
Name_Id Body_To_Spec_Name(Name_Id n) {
  Assert(Is_Body_Unit_Name(n), "uname:172");
  return Enter(Expanded(n) + "%s");
}
// M must not have a suffix yet, since "%s" is appended unchecked: "q%s" would turn into "q%s%s".
Name_Id Name_To_Spec_Unit_Name(Name_Id m) {
  return Enter(Text_Of(m) + "%s");
}

bool Is_Child_Unit_Name(Name_Id n) {
  return Text_Of(n).find('.') != std::string::npos;
}
Name_Id Parent_Spec_Name(Name_Id n) {
  std::string s = Text_Of(n);
  // The cut at the last '.' takes the suffix off together with the last component, so N may be a
  // spec or a body: "a.b.c%b" gives "a.b", then "a.b%s".
  std::size_t dot = s.rfind('.');
  return dot == std::string::npos ? Types::No_Name : Enter(s.substr(0, dot) + "%s");
}
Name_Id Parent_Body_Name(Name_Id n) {
  std::string s = Text_Of(n);
  std::size_t dot = s.rfind('.');
  Assert(dot != std::string::npos, "uname:131");
  return Enter(s.substr(0, dot) + "%b");
}
Name_Id Reparent_Child_Name(Name_Id old_name, Name_Id new_parent) {
  std::string old_text = Text_Of(old_name);
  std::size_t dot = old_text.rfind('.');
  // With a '.', the child part keeps its dot and its suffix: "a.b.c%s" under "x.y%s" is "x.y" +
  // ".c%s". Without one, the whole old text is the child and the next line supplies the dot.
  std::string child = dot == std::string::npos ? old_text : old_text.substr(dot);
  std::string whole = Expanded(new_parent) + (dot == std::string::npos ? "." : "") + child;
  Namet::Name_Buffer.Length = 0;
  for (char c : whole)
    Namet::Append_Char(Namet::Name_Buffer, c);
  return Namet::Lookup_Or_Enter_Name(Namet::Name_Buffer);
}

namespace {
[[noreturn]] void Explicit_Raise(int line) {
  Ada::Exceptions::Raise_Exception_At(Standard::Program_Error, "uname", line, "explicit raise");
}
} // namespace

// Walks down from NODE by recursion until it reaches an identifier or operator symbol, whose
// characters it appends. B is neither cleared nor given a suffix here; the caller sees to both.
void Append_Node_Name(Namet::Bounded_Name_String& b, Types::Node_Id node) {
  using namespace Sinfo::Nodes;
  // A stub names its unit after the compilation unit around it.
  auto enclosing_unit = [](Types::Node_Id n) {
    // The climb starts at the parent and has no other end than an N_Compilation_Unit, so N must
    // lie inside one.
    do
      n = Atree::Parent_Of(n);
    while (Nkind(n) != N_Compilation_Unit);
    return n;
  };
  auto pair = [&b](Types::Node_Id left, Types::Node_Id right) {
    Append_Node_Name(b, left);
    Namet::Append_Char(b, '.');
    Append_Node_Name(b, right);
  };
  if (node == Atree::Error_Node)
    return;
  switch (Nkind(node)) {
  case N_Defining_Identifier:
  case N_Defining_Operator_Symbol:
  case N_Identifier:
    Namet::Append_Name(b, Chars(node));
    return;
  case N_Defining_Program_Unit_Name:
    return pair(Name(node), Defining_Identifier(node));
  case N_Expanded_Name:
  case N_Selected_Component:
    return pair(Prefix(node), Selector_Name(node));
  case N_Package_Specification:
  case N_Function_Specification:
  case N_Procedure_Specification:
  case N_Package_Body:
  case N_Package_Instantiation:
  case N_Function_Instantiation:
  case N_Procedure_Instantiation:
  case N_Package_Renaming_Declaration:
  case N_Generic_Function_Renaming_Declaration:
  case N_Generic_Package_Renaming_Declaration:
  case N_Generic_Procedure_Renaming_Declaration:
    return Append_Node_Name(b, Defining_Unit_Name(node));
  case N_Package_Declaration:
  case N_Subprogram_Declaration:
  case N_Subprogram_Body:
  case N_Generic_Package_Declaration:
  case N_Generic_Subprogram_Declaration:
  case N_Subprogram_Renaming_Declaration:
    return Append_Node_Name(b, Specification(node));
  case N_Task_Body:
  case N_Protected_Body:
  case N_Task_Type_Declaration:
  case N_Protected_Type_Declaration:
  case N_Single_Task_Declaration:
  case N_Single_Protected_Declaration:
    return Append_Node_Name(b, Defining_Identifier(node));
  case N_Package_Body_Stub:
  case N_Task_Body_Stub:
  case N_Protected_Body_Stub:
    // The enclosing compilation unit may itself hold a subunit. Its N_Subunit case then yields the
    // full "p.s", and a stub t inside it becomes "p.s.t".
    return pair(enclosing_unit(node), Defining_Identifier(node));
  case N_Subprogram_Body_Stub:
    return pair(enclosing_unit(node), Specification(node));
  case N_Compilation_Unit:
    return Append_Node_Name(b, Unit(node));
  case N_Subunit:
    return pair(Name(node), Proper_Body(node));
  case N_With_Clause:
    return Append_Node_Name(b, Name(node));
  case N_Pragma:
    return Append_Node_Name(b,
                            Expression(Nlists::First_Of_List(Pragma_Argument_Associations(node))));
  default:
    Explicit_Raise(329);
  }
}

Name_Id Unit_Name_Of_Node(Types::Node_Id n) {
  using namespace Sinfo::Nodes;
  Types::Node_Id node = n;
  // An N_Identifier is not resolved this way: it keeps its own characters and gets 'b' below.
  if (Nkind(node) == N_Defining_Identifier)
    node = Einfo::Utils::Declaration_Node(node);
  else if (Nkind(node) == N_Expanded_Name)
    node = Einfo::Utils::Declaration_Node(Entity_Or_Associated_Node(node));
  // A specification has no case in the suffix switch. Its parent tells spec from body: an
  // N_Procedure_Specification under N_Subprogram_Declaration leads to 's', under N_Subprogram_Body
  // to 'b'. The name stays the same, because both parents lead back to the specification.
  Node_Kind k = Nkind(node);
  if (k == N_Package_Specification || k == N_Function_Specification ||
      k == N_Procedure_Specification)
    node = Atree::Parent_Of(node);

  Namet::Bounded_String<4096> b;
  // The name is built before the suffix is chosen, so a node that names nothing raises at 329. A
  // compilation unit does have a name and gets as far as 406.
  Append_Node_Name(b, node);
  Namet::Append_Char(b, '%');
  char suffix;
  switch (Nkind(node)) {
  case N_Package_Declaration:
  case N_Subprogram_Declaration:
  case N_Generic_Package_Declaration:
  case N_Generic_Subprogram_Declaration:
  case N_Package_Instantiation:
  case N_Function_Instantiation:
  case N_Procedure_Instantiation:
  case N_Package_Renaming_Declaration:
  case N_Subprogram_Renaming_Declaration:
  case N_Generic_Function_Renaming_Declaration:
  case N_Generic_Package_Renaming_Declaration:
  case N_Generic_Procedure_Renaming_Declaration:
  case N_Task_Type_Declaration:
  case N_Protected_Type_Declaration:
  case N_Single_Task_Declaration:
  case N_Single_Protected_Declaration:
  case N_Pragma:
  case N_With_Clause:
    suffix = 's';
    break;
  case N_Package_Body:
  case N_Subprogram_Body:
  case N_Task_Body:
  case N_Protected_Body:
  case N_Package_Body_Stub:
  case N_Subprogram_Body_Stub:
  case N_Task_Body_Stub:
  case N_Protected_Body_Stub:
  case N_Subunit:
  case N_Identifier:
  case N_Selected_Component:
    suffix = 'b';
    break;
  default:
    Explicit_Raise(406);
  }
  Namet::Append_Char(b, suffix);
  return Namet::Lookup_Or_Enter_Name(b);
}

void External_Name_To_Name_Buffer(Name_Id n) {
  // The result stays in the global buffer and is not entered as a name, so it has to be read
  // before the buffer is used again.
  Namet::Name_Buffer.Length = 0;
  for (char c : Expanded(n))
    if (c == '.') {
      Namet::Append_Char(Namet::Name_Buffer, '_');
      Namet::Append_Char(Namet::Name_Buffer, '_');
    } else {
      Namet::Append_Char(Namet::Name_Buffer, c);
    }
}

bool Starts_With(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool Is_Language_Unit_String(std::string_view s, bool renamings_included) {
  // The character after the root must be '.', which lets "ada.text_io" in and keeps "adax" out. S
  // must come without its suffix: "ada%s" would match nothing.
  for (std::string_view root : {"ada", "interfaces", "system"})
    if (s == root || (Starts_With(s, root) && s.size() > root.size() && s[root.size()] == '.'))
      return true;
  // These names match as a whole, without children: "text_io.x" is not one of them.
  if (renamings_included)
    for (std::string_view r : {"text_io", "calendar", "direct_io", "machine_code", "io_exceptions",
                               "sequential_io", "unchecked_conversion", "unchecked_deallocation"})
      if (s == r)
        return true;
  return false;
}
bool Is_Language_Unit_Name(Name_Id n, bool renamings_included) {
  return Is_Language_Unit_String(Expanded(n), renamings_included);
}
bool Is_System_Unit_Name(Name_Id n, bool renamings_included) {
  std::string s = Expanded(n);
  if (s == "vole" || Starts_With(s, "vole."))
    return true;
  return Is_Language_Unit_String(s, renamings_included);
}

// A name that ends sorts before one that goes on, and a spec before its body: "p%s", "p%b",
// "p.q%s". Plain character order would put 'b' before 's'.
bool Unit_Name_Less(Name_Id l, Name_Id r) {
  if (l == r)
    return false;
  std::string a = Text_Of(l), b = Text_Of(r);
  for (std::size_t k = 0;; ++k) {
    // The names must differ or reach a '%' before either runs out; "ab" against "abc%s" fails here
    // instead of reading past the end.
    Assert(k < a.size() && k < b.size(), "uname:693");
    if (a[k] == '%') {
      if (b[k] != '%')
        return true;
      return k + 1 < a.size() && a[k + 1] == 's';
    }
    if (b[k] == '%')
      return false;
    // Compared as unsigned, so a character above 127 sorts after the ASCII ones even where char is
    // signed.
    if (a[k] != b[k])
      return static_cast<unsigned char>(a[k]) < static_cast<unsigned char>(b[k]);
  }
}
bool Unit_Name_Less_Equal(Name_Id l, Name_Id r) {
  return l == r || Unit_Name_Less(l, r);
}
bool Unit_Name_Greater(Name_Id l, Name_Id r) {
  // Unit_Name_Less is false for equal names too, hence the separate test; without it a name would
  // be greater than itself.
  return l != r && !Unit_Name_Less(l, r);
}
bool Unit_Name_Greater_Equal(Name_Id l, Name_Id r) {
  return l == r || !Unit_Name_Less(l, r);
}

void Unit_Name_To_Buffer(Namet::Bounded_Name_String& b, Name_Id n, bool suffix) {
  b.Length = 0;
  Namet::Append_Decoded(b, n);
  Assert(b.Length == 0 || b.Chars[0] != '"', "uname:424");
  // This call also asserts the '%', and the next line rules out a letter other than 's' and 'b'.
  // After that the last two characters can be cut as the suffix.
  bool is_body = Is_Body_Unit_Name(n);
  Assert(is_body || Is_Spec_Unit_Name(n), "uname:425");
  const char* suffix_text = is_body ? " (body)" : " (spec)";
  b.Length -= 2;
  // The table is empty in the tools: no main source, so the default casing.
  Sinput::Source_File_Index main = Lib::Source_Index_Of(Lib::Main_Unit);
  Casing::Casing_Type casing = Casing::Unknown;
  if (Lib::Is_Loaded_Source(main))
    casing = static_cast<Casing::Casing_Type>(Sinput::Identifier_Casing_Of(main));
  // Casing follows the cut and comes before the new ending, so neither "%s" nor " (spec)" is
  // recased.
  Casing::Apply_Casing(b, casing == Casing::Unknown ? Casing::Mixed_Case : casing);
  if (suffix)
    for (const char* c = suffix_text; *c; ++c)
      Namet::Append_Char(b, *c);
  for (Int k = 0; k < b.Length; ++k)
    if (b.Chars[k] == '-')
      b.Chars[k] = '.';
}

void Write_Unit_Name(Name_Id n) {
  Namet::Bounded_String<4096> b;
  Unit_Name_To_Buffer(b, n, true);
  Output::Write_String(b.View());
}

void Debug_Write_Unit_Name(Name_Id n) {
  if (Namet::Is_Valid_Name(n))
    Write_Unit_Name(n);
  else
    Namet::Write_Name_For_Debug(n, "");
}

} // namespace Uname
