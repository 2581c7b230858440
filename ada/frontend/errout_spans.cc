// Spans of nodes, and the constructors of labeled spans, edits and fixes.
#include "ada/frontend/errout_spans.h"

#include "ada/frontend/sinput.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/rtl/exceptions.h"

#include <deque>
#include <string>
#include <vector>

namespace Errout {

namespace {

using namespace Sinfo::Nodes;
using Types::Int;

// The copies of the texts given to the constructors; the records view them until the end.
std::deque<std::string> Texts;

std::string_view Keep(std::string_view text) {
  Texts.emplace_back(text);
  const std::string& kept = Texts.back();
  // Never a null view: an empty text stays present.
  return std::string_view(kept.c_str(), kept.size());
}

// The kinds whose subtree holds the construct's text.
bool Searched_Kind(Node_Kind k) {
  if (k >= N_Expanded_Name && k <= N_Generic_Procedure_Renaming_Declaration)
    return true;
  switch (k) {
  case N_Attribute_Definition_Clause:
  case N_Assignment_Statement:
  case N_Exit_Statement:
  case N_Raise_Statement:
  case N_Simple_Return_Statement:
  case N_Component_Association:
  case N_Iterated_Component_Association:
  case N_Pragma:
  case N_Use_Type_Clause:
  case N_With_Clause:
    return true;
  default:
    return false;
  }
}

bool Is_Node_Value(Int v) {
  return v >= 0 && v <= 1'999'999'999;
}
bool Is_List_Value(Int v) {
  return v >= Nlists::First_List_Id && v <= -1;
}

// The text of a source file, read at a location; '\0' outside it.
struct File_Text {
  Source_Ptr First = 0, Last = -1;
  Sinput::Source_Buffer Text;

  explicit File_Text(Source_Ptr at) {
    if (at < 0)
      return;
    Sinput::Source_File_Index x = Sinput::Source_File_Index_Of(at);
    First = Sinput::First_Source_Ptr(x);
    Last = Sinput::Last_Source_Ptr(x);
    Text = Sinput::Source_Text_Of(x);
  }
  bool Holds(Source_Ptr p) const { return Text.Present() && p >= First && p <= Last; }
  unsigned char At(Source_Ptr p) const {
    return Holds(p) ? static_cast<unsigned char>(Text[p]) : 0;
  }
};

constexpr int Paren_Search_Limit = 12;

// The parentheses a node's text carries: none for a node that is no expression.
Int Parens_Of(Node_Id p) {
  return Atree::Is_Expression_Kind(Nkind(p)) ? Atree::Paren_Count_Of(p) : 0;
}

// The parentheses around the operand of a qualified expression are the qualified
// expression's own.
bool Is_Qualified_Operand(Node_Id n) {
  Node_Id parent = Atree::Parent_Of(n);
  return parent != Atree::Empty && Nkind(parent) == N_Qualified_Expression &&
         Expression(parent) == n;
}

// The nodes from FIRST up to N whose parentheses count: FIRST, then its parents while they
// are expressions, stopping at N.
template <typename Visit> void For_Parenthesised(Node_Id first, Node_Id n, Visit visit) {
  for (Node_Id p = first;;) {
    if (p == n && Is_Qualified_Operand(n))
      return;
    if (!visit(Parens_Of(p)))
      return;
    if (p == n)
      return;
    p = Atree::Parent_Of(p);
    if (!Atree::Is_Expression_Kind(Nkind(p)))
      return;
  }
}

bool Is_Blank_Or_Control(unsigned char c) {
  return c <= ' ';
}
bool Is_Digit(unsigned char c) {
  return c >= '0' && c <= '9';
}
bool Is_Extended_Digit(unsigned char c) {
  return Is_Digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool Is_Identifier_Character(unsigned char c) {
  return Is_Digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

// Moves S onto the parenthesis that opens (DIRECTION -1) or closes (+1) the text at S when
// one is found within 12 characters, over blanks and control characters; blanks alone do not
// move it. Looking back stops at the file's first character; false when looking forward
// reached its last.
bool Take_Parenthesis(const File_Text& t, Source_Ptr& s, int direction) {
  unsigned char paren = direction < 0 ? '(' : ')';
  for (int step = 1; step <= Paren_Search_Limit; ++step) {
    Source_Ptr p = s + direction * step;
    if (direction < 0 ? p < t.First : p >= t.Last)
      return direction < 0;
    unsigned char c = t.At(p);
    if (c == paren) {
      s = p;
      return true;
    }
    if (!Is_Blank_Or_Control(c))
      return true;
  }
  return true;
}

// The last character of a numeric literal starting at S.
Source_Ptr Numeric_Literal_End(const File_Text& t, Source_Ptr s, bool real) {
  Source_Ptr p = s;
  auto skip = [&](auto accept) {
    while (accept(t.At(p)))
      ++p;
  };
  auto mantissa = [&](unsigned char c) { return Is_Digit(c) || c == '_' || (real && c == '.'); };
  skip(mantissa);
  if (t.At(p) == '#') {
    ++p;
    skip([&](unsigned char c) { return Is_Extended_Digit(c) || c == '_' || (real && c == '.'); });
    if (t.At(p) == '#')
      ++p;
  }
  if (t.At(p) == 'E' || t.At(p) == 'e') {
    Source_Ptr q = p + 1;
    if (t.At(q) == '+' || t.At(q) == '-')
      ++q;
    if (Is_Digit(t.At(q))) {
      p = q;
      skip([](unsigned char c) { return Is_Digit(c) || c == '_'; });
    }
  }
  return p > s ? p - 1 : s;
}

} // namespace

Node_Pair First_And_Last_Nodes(Node_Id c) {
  Node_Id o = Atree::Original_Node(c);
  Source_Ptr home = Sloc(o);
  Sinput::Source_File_Index file =
      home >= 0 ? Sinput::Source_File_Index_Of(home) : Sinput::No_Source_File;
  Node_Pair pair{o, o};
  if (!Searched_Kind(Nkind(o)))
    return pair;
  Source_Ptr lowest = home, highest = home;

  // Depth first in field order, with a stack of our own: a deep tree needs no deep stack.
  std::vector<Node_Id> pending{o};
  std::vector<Node_Id> children;
  while (!pending.empty()) {
    Node_Id x = pending.back();
    pending.pop_back();
    if (Nkind(x) == N_Parameter_Association && Is_Accessibility_Actual(x))
      continue;
    Node_Id y = Atree::Original_Node(x);
    Source_Ptr l = Sloc(y);
    if (l >= 0 && Sinput::Source_File_Index_Of(l) == file) {
      if (l < lowest) {
        pair.First = y;
        lowest = l;
      }
      if (l > highest) {
        pair.Last = y;
        highest = l;
      }
    }
    children.clear();
    for (uint16_t field : Node_Field_Table(Nkind(y))) {
      if (!Is_Syntactic_Field[field])
        continue;
      Int v = static_cast<Int>(Atree::Get_Field_Slot(y, Field_Descriptors[field].Offset));
      if (v == Atree::Empty)
        continue;
      if (Is_Node_Value(v))
        children.push_back(v);
      else if (Is_List_Value(v))
        for (Node_Id e = Nlists::First_Of_List(v); e != Atree::Empty; e = Nlists::Next_In_List(e))
          children.push_back(e);
      else
        Standard::Raise_Program_Error("atree.adb", 2652);
    }
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return pair;
}

Node_Id First_Node(Node_Id n) {
  return First_And_Last_Nodes(n).First;
}

Node_Id Last_Node(Node_Id n) {
  return First_And_Last_Nodes(n).Last;
}

Source_Ptr Node_Source_Span_Start(Node_Id n) {
  Node_Id first = First_Node(n);
  Source_Ptr s = Sloc(first);
  File_Text t(Sloc(n) >= 0 ? Sloc(n) : s);
  if (!t.Holds(s))
    return s;
  For_Parenthesised(first, n, [&](Int parens) {
    for (Int k = 0; k < parens; ++k)
      Take_Parenthesis(t, s, -1);
    return true;
  });
  return s;
}

Source_Ptr Node_Source_Span_End(Node_Id n) {
  Node_Id last = Last_Node(n);
  Source_Ptr s = Sloc(last);
  File_Text t(Sloc(n) >= 0 ? Sloc(n) : s);
  if (!t.Holds(s))
    return s;
  switch (Nkind(last)) {
  case N_Character_Literal:
    return s + 2;
  case N_String_Literal:
    return s + Stringt::String_Length(Strval(last)) + 1;
  case N_Integer_Literal:
    s = Numeric_Literal_End(t, s, false);
    break;
  case N_Real_Literal:
    s = Numeric_Literal_End(t, s, true);
    break;
  default:
    while (Is_Identifier_Character(t.At(s + 1)))
      ++s;
    break;
  }
  For_Parenthesised(last, n, [&](Int parens) {
    for (Int k = 0; k < parens; ++k)
      if (!Take_Parenthesis(t, s, +1))
        return false; // the file's end stops the whole search
    return true;
  });
  while (s > t.First && t.At(s) == ' ')
    --s;
  return s;
}

Source_Span Node_Span(Node_Id n) {
  Node_Pair pair = First_And_Last_Nodes(n);
  return {Sloc(n), Node_Source_Span_Start(pair.First), Node_Source_Span_End(pair.Last)};
}

Source_Span First_Node_Span(Node_Id n) {
  Node_Pair pair = First_And_Last_Nodes(n);
  return {Sloc(pair.First), Node_Source_Span_Start(pair.First), Node_Source_Span_End(pair.Last)};
}

Labeled_Span Make_Labeled_Span(Source_Span span, std::string_view label, bool is_primary,
                               bool is_region) {
  Labeled_Span s;
  if (!label.empty())
    s.Label = Keep(label);
  s.Span = span;
  s.Is_Primary = is_primary;
  s.Is_Region = is_region;
  s.Next = 0;
  return s;
}

Labeled_Span Make_Primary_Span(Source_Span span, std::string_view label) {
  return Make_Labeled_Span(span, label, true, false);
}

Labeled_Span Make_Secondary_Span(Source_Span span, std::string_view label) {
  return Make_Labeled_Span(span, label, false, false);
}

Labeled_Span Primary_Span_Of_Node(Node_Id n, std::string_view label) {
  return Make_Primary_Span(Node_Span(n), label);
}

Labeled_Span Secondary_Span_Of_Node(Node_Id n, std::string_view label) {
  return Make_Secondary_Span(Node_Span(n), label);
}

Edit_Record Make_Edit(std::string_view replacement, Source_Span span) {
  return {span, Keep(replacement), 0};
}

Edit_Record Make_Insertion_Edit(std::string_view text, Source_Ptr l) {
  return Make_Edit(text, {l, l, l - 1});
}

Edit_Record Make_Deletion_Edit(Source_Span span) {
  return Make_Edit({}, span);
}

Fix_Record Make_Fix(std::string_view description, std::span<const Edit_Record> edits) {
  Fix_Record fix;
  if (!description.empty())
    fix.Description = Keep(description);
  Erroutc::Edit_Id previous = 0;
  for (const Edit_Record& edit : edits) {
    Erroutc::Edit.Append(edit);
    Erroutc::Edit_Id id = Erroutc::Edit.Last();
    Erroutc::Edit[id].Next = 0;
    if (previous == 0)
      fix.First_Edit = id;
    else
      Erroutc::Edit[previous].Next = id;
    previous = id;
  }
  return fix;
}

} // namespace Errout
