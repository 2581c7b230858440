// Unit Errout: the message template parser and the routines that write node and entity names.
// Every character goes through Erroutc's buffer operations, so the buffer limit, the special
// spellings and manual quoting hold for everything written here; a full buffer drops text
// while the parser goes on consuming the template, so the insertion slots still shift.
#include "ada/frontend/errout.h"

#include "ada/frontend/casing.h"
#include "ada/frontend/csets.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/sem_aux.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/tree/einfo_queries.h"
#include "ada/frontend/tree/einfo_utils.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/sinfo_utils.h"
#include "ada/frontend/tree/stand.h"
#include "ada/frontend/uname.h"
#include "ada/rtl/exceptions.h"

#include <algorithm>
#include <cstring>

namespace Errout {

namespace {

using namespace Erroutc;
using namespace Sinfo::Nodes;
using Einfo::Entities::Directly_Designated_Type;
using Einfo::Entities::Ekind;
using Einfo::Entities::Related_Array_Object;
using Namet::Name_Buffer;
using Types::Name_Id;

bool Is_Upper(char c) {
  return c >= 'A' && c <= 'Z';
}

bool Is_Entity(Node_Id n) {
  return n != Types::Empty && Atree::Is_Defining_Node(n);
}

bool Is_Internal(Name_Id name) {
  return Namet::Is_Internal_Style_Name(name);
}

// The range test relies on the operator kinds standing together in Node_Kind, from N_Op_Add to
// N_Op_Plus.
bool Is_Operator_Kind(Node_Kind k) {
  return k == N_Defining_Operator_Symbol || k == N_Operator_Symbol ||
         (k >= N_Op_Add && k <= N_Op_Plus);
}

// The scope of an entity; Empty for a node that is no entity.
Node_Id Scope_Of(Node_Id n) {
  return Is_Entity(n) ? Scope(n) : Types::Empty;
}

bool Is_Standard(Node_Id n) {
  return n == Stand::Predefined_Entity_Table[Stand::S_Standard];
}

// Whether E's declaration lies in a language-defined unit.
bool In_Predefined_Unit(Node_Id e) {
  Sinput::Unit_Number u = Lib::Unit_Of_Location(Sloc(e), true, false);
  Name_Id name = Lib::Unit_Name_Of(u);
  return name != Types::No_Name && Namet::Is_Valid_Name(name) &&
         Uname::Is_Language_Unit_Name(name, false);
}

// Slots 2 to 6 move down by one, so the next '&' names what was in slot 2. Slot 6 keeps its value.
// Only '&' shifts the nodes; '}' leaves slot 1 in place, so an '&' after it names the same node.
void Shift_Nodes() {
  for (int j = 1; j < 6; ++j)
    Msg_Insert_Node[j] = Msg_Insert_Node[j + 1];
}

// '&': the name of the node in slot 1, quoted unless it is an operator.
void Insert_Node(Source_Ptr) {
  const Node_Id n = Msg_Insert_Node[1];
  Ada::Assertions::Assert(n != Types::Empty, "errout:3606");
  Error_Node_Inserted = n == Atree::Error_Node || (n == Stand::Any_Type);
  if (n == Atree::Error_Node) {
    Append_Msg_Blank();
    Append_Msg_Text("<error>");
  } else if (n == Stand::Standard_Void_Type) {
    Append_Msg_Blank();
    Append_Msg_Text("procedure name");
  } else if (Is_Entity(n) && Ekind(n) == Einfo::Entities::E_Anonymous_Access_Subprogram_Type) {
    Append_Msg_Blank();
    Append_Msg_Text("access to subprogram");
  } else {
    Append_Msg_Blank_Conditional();
    const Node_Kind k = Nkind(n);
    if (Is_Operator_Kind(k) || ((k == N_Identifier || k == N_Defining_Identifier) &&
                                Namet::Is_Operator_Symbol_Name(Chars(n)))) {
      Write_Node_Name(n); // the operator's name brings its own quotes
    } else {
      // The opening quote goes first so that the qualification stands inside it: with level 1, X
      // declared in P gives "P.X".
      Append_Msg_Quote();
      if (Msg_Insert_Qualification != 0 && !Is_Standard(Scope_Of(n)))
        Write_Qualification(Msg_Insert_Qualification, n);
      Write_Node_Name(n);
      Append_Msg_Quote();
    }
  }
  Shift_Nodes();
}

bool Is_Class_Type(Node_Id t) {
  // Entries of the table may be Empty, and these must not match.
  for (Node_Id c : Stand::Any_Class_Types)
    if (c != Types::Empty && c == t)
      return true;
  return false;
}

// '}': a reference to the type in slot 1, with where it is defined.
void Insert_Type_Reference(Source_Ptr flag) {
  const Node_Id t = Msg_Insert_Node[1];
  Append_Msg_Blank();
  if (t != Types::Empty) {
    // From here to the universal types, the predefined types get a fixed wording or their bare
    // name and return early, without quotes and without a location.
    if (t == Stand::Standard_Void_Type) {
      Append_Msg_Text("package or procedure name");
      return;
    }
    if (t == Stand::Standard_Exception_Type) {
      Append_Msg_Text("exception name");
      return;
    }
    if (Is_Class_Type(t)) {
      Namet::Unqualified_Decoded_Name_To_Name_Buffer(Chars(t));
      Append_Name_Buffer();
      return;
    }
    const struct {
      Node_Id Type;
      const char* Text;
    } universal[] = {{Stand::Universal_Integer, "type universal integer"},
                     {Stand::Universal_Real, "type universal real"},
                     {Stand::Universal_Fixed, "type universal fixed"},
                     {Stand::Universal_Access, "type universal access"}};
    for (const auto& u : universal)
      if (u.Type == t) {
        Append_Msg_Text(u.Text);
        return;
      }
  }
  const bool entity = Is_Entity(t);
  // An array type tied to an object is described through that object, as in "type of X declared",
  // followed by the object's location.
  if (entity && Einfo::Utils::Is_Array_Type(t) && Related_Array_Object(t) != Types::Empty) {
    const Node_Id object = Related_Array_Object(t);
    Append_Msg_Text("type of ");
    Write_Node_Name(object);
    Append_Msg_Text(" declared");
    Insert_Location(Sloc(object), flag);
    return;
  }
  // This word must be in the buffer before Describe_Internal_Type runs, because that routine
  // removes a trailing "type " when its own wording replaces it.
  Append_Msg_Text(entity && Einfo::Utils::Is_Private_Type(t) ? "private type " : "type ");
  // From here e is the entity whose name is written, while t stays the type asked about and
  // supplies the location at the end.
  Node_Id e = t;
  if (Is_Internal(Chars(e)))
    e = Describe_Internal_Type(e);

  const bool predefined = In_Predefined_Unit(e);
  if (Sloc(e) < Types::No_Location) { // Standard and its parts
    Append_Msg_Quote();
    Append_Msg_Text("Standard.");
    Write_Node_Name(e);
    Insert_Class_Suffix();
    Append_Msg_Quote();
  } else if (predefined) {
    Namet::Decoded_Name_To_Name_Buffer(
        Lib::Unit_Name_Of(Lib::Unit_Of_Location(Sloc(e), true, false)));
    // The last two characters of the unit name are cut off before casing, so that only the name
    // itself stands before the dot.
    Name_Buffer.Length -= 2;
    Append_Msg_Blank_Conditional();
    Append_Msg_Quote();
    Casing::Apply_Casing_To_Name_Buffer(Casing::Mixed_Case);
    // The unit name must reach the message before Write_Node_Name runs, since that routine reuses
    // the same Name_Buffer.
    Append_Name_Buffer();
    Append_Msg_Char('.');
    Write_Node_Name(e);
    Insert_Class_Suffix();
    Append_Msg_Quote();
  } else {
    Append_Msg_Quote();
    if (Msg_Insert_Qualification != 0 && !Is_Standard(Scope_Of(e)))
      Write_Qualification(Msg_Insert_Qualification, e);
    Write_Node_Name(e);
    Insert_Class_Suffix();
    // Write_Node_Name writes nothing for an internal subprogram type, as after "access to
    // subprogram". The opening quote is then still the last character and is taken back, so that
    // no empty pair of quotes is left.
    if (Msg_Ends_With_Char('"'))
      Remove_Msg_Char('"'); // nothing was written between the quotes
    else
      Append_Msg_Quote();
  }

  const Source_Ptr loc = Sloc(t);
  // Standard's own entities have no source position worth naming. A user's type gets " defined"
  // and its place; a type from a language-defined unit gets a place only when it comes from an
  // instance, and then the place of the instantiation, unless Omit_Instance_Location is set.
  if (loc > Types::Standard_Location) {
    const bool t_predefined = In_Predefined_Unit(t);
    if (!t_predefined) {
      Append_Msg_Text(" defined");
      Insert_Location(loc, flag);
    } else if (loc >= 0 && Sinput::Instantiation_Location(loc) != Types::No_Location &&
               !Omit_Instance_Location) {
      Append_Msg_Text(" from instance");
      Insert_Location(Sinput::Instantiation_Location(loc), flag);
    }
  }
}

// '$' and '$$': the unit name in slot 1, with or without " (spec)" or " (body)".
void Insert_Unit_Name(bool suffix) {
  const Name_Id unit = Msg_Insert_Unit[1];
  if (unit == Types::Error_Name) {
    Append_Msg_Blank();
    Append_Msg_Text("<error>");
  } else if (unit != Types::No_Name) {
    Uname::Unit_Name_To_Buffer(Name_Buffer, unit, suffix);
    Append_Msg_Blank();
    Append_Msg_Quote();
    Append_Name_Buffer();
    Append_Msg_Quote();
  }
  // The shift happens even when nothing was written for No_Name, so a second '$' still reads what
  // was slot 2.
  Msg_Insert_Unit[1] = Msg_Insert_Unit[2];
}

// A defining identifier of a subprogram specification rewritten from one named by an attribute
// reference: that reference.
Node_Id Attribute_Unit_Name(Node_Id n) {
  const Node_Id parent = Atree::Parent_Of(n);
  if (parent == Types::Empty || !Atree::Is_Rewritten(parent))
    return Types::Empty;
  const Node_Kind pk = Nkind(parent);
  if (pk != N_Function_Specification && pk != N_Procedure_Specification)
    return Types::Empty;
  // Rewriting can replace a node by one of another kind, so the original's kind is tested as well
  // before its Defining_Unit_Name is read.
  const Node_Id original = Atree::Original_Node(parent);
  const Node_Kind ok = Nkind(original);
  if (ok != N_Function_Specification && ok != N_Procedure_Specification)
    return Types::Empty;
  const Node_Id unit_name = Defining_Unit_Name(original);
  return unit_name != Types::Empty && Nkind(unit_name) == N_Attribute_Reference ? unit_name
                                                                                : Types::Empty;
}

// Decoded NAME, without its trailing upper-case letters, in the casing of the source at LOC.
void Write_Name_At(Name_Id name, Source_Ptr loc) {
  Namet::Decoded_Name_With_Brackets_To_Name_Buffer(name);
  // The first character is kept whatever it is, so a name made up of upper-case letters alone,
  // such as "ABC", shrinks to "A" and never to nothing.
  while (Name_Buffer.Length > 1 && Is_Upper(Name_Buffer.Chars[Name_Buffer.Length - 1]))
    --Name_Buffer.Length;
  // This view looks into Name_Buffer, and the tests on it must come before the casing step, which
  // may turn "any " into "Any ".
  const std::string_view text = Name_Buffer.View();
  if ((text.size() > 4 && text.substr(0, 4) == "any ") || Namet::Buffer_Holds_Internal_Style_Name())
    Internal_Name_Seen = true;
  Apply_Source_Casing(Name_Buffer, loc);
  Append_Name_Buffer();
  Insert_Class_Suffix();
}

} // namespace

// One pass over the template, in which p is the position after the character being handled;
// helpers that read further return the new p. The insertion slots are read but not reset here, so
// the caller fills them beforehand, and several insertions shift them as they go.
void Set_Msg_Text(std::string_view templ, Source_Ptr flag) {
  Manual_Quoting = false;
  Msg_Length = 0;
  Flag_Source = Sinput::Source_File_Index_Of(flag);

  const std::size_t n = templ.size();
  std::size_t p = 0;
  // One leading backslash marks a continuation, and a second one also puts it on a new line. Both
  // flags are only switched on here, not cleared.
  if (n > 0 && templ[0] == '\\') {
    Posting_Continuation = true;
    p = 1;
    if (n > 1 && templ[1] == '\\') {
      Continuation_On_New_Line = true;
      p = 2;
    }
  }
  // At most one prefix is dropped, and only if text follows it: "info: x" becomes "x", a bare
  // "info: " stays as it is, and "high: low: x" loses just "high: ".
  for (std::string_view prefix : {"info: ", "(style) ", "high: ", "medium: ", "low: "}) {
    std::string_view rest = templ.substr(p);
    if (rest.size() > prefix.size() && rest.substr(0, prefix.size()) == prefix) {
      p += prefix.size();
      break;
    }
  }

  // The bounds test makes a '%', '$' or '[' at the very end of the template count as the single
  // form.
  auto next_is = [&](char c) { return p < n && templ[p] == c; };
  while (p < n) {
    const char c = templ[p++];
    switch (c) {
    // These two are consumed and leave no text in the message.
    case '!':
    case '|':
      break;
    case '?':
    case '<':
      p = Skip_Warning_Tag(templ, p, c);
      break;
    case '\'':
      // An apostrophe makes the next character literal, so "'&" writes an ampersand instead of a
      // name. As the last character of the template it writes nothing.
      if (p < n)
        Append_Msg_Char(templ[p++]);
      break;
    case '`':
      Append_Msg_Char('"');
      Manual_Quoting = !Manual_Quoting;
      break;
    case '&':
      Insert_Node(flag);
      break;
    case '}':
      Insert_Type_Reference(flag);
      break;
    case '%':
      // The doubled form is tested first; otherwise "%%" would be taken as two names.
      if (next_is('%')) {
        ++p;
        Insert_Name_Literal();
      } else {
        Insert_Name();
      }
      break;
    case '$':
      if (next_is('$')) {
        ++p;
        Insert_Unit_Name(false);
      } else {
        Insert_Unit_Name(true);
      }
      break;
    case '{':
      Insert_File_Name();
      break;
    case '*':
      Insert_Reserved_Name();
      break;
    case '#':
      Insert_Location(Msg_Insert_Location, flag);
      break;
    case '@':
      Insert_Column();
      break;
    case '^':
      Insert_Uint();
      break;
    case '>':
      Insert_Run_Time_Name();
      break;
    case '~': {
      // A length beyond the slot's capacity reads no further than the slot.
      const Int length = std::clamp<Int>(Msg_Insert_String_Length, 0, Msg_Insert_String_Max);
      Append_Msg_Text(std::string_view(Msg_Insert_String, static_cast<std::size_t>(length)));
      break;
    }
    case '[':
      if (next_is(']')) {
        ++p;
        Insert_Error_Code();
      } else {
        // Only '[' records that the exception is certain; ']' merely says that it may be raised.
        // In both, a warning gets the "have been" wording.
        Msg_Is_Runtime_Raise = true;
        Append_Msg_Text(Msg_Kind == Error_Msg_Type::Warning ? "would have been raised at run time"
                                                            : "will be raised at run time");
      }
      break;
    case ']':
      Append_Msg_Text(Msg_Kind == Error_Msg_Type::Warning ? "might have been raised at run time"
                                                          : "may be raised at run time");
      break;
    default:
      // Two upper-case letters in a row begin a reserved word, and p - 1 hands over the position
      // of the first. A single capital, as in "Ada", is copied like any other character.
      if (Is_Upper(c) && p < n && Is_Upper(templ[p]))
        p = Insert_Reserved_Word(templ, p - 1);
      else
        Append_Msg_Char(c);
      break;
    }
  }
}

void Write_Node_Name(Node_Id n) {
  // The left part of a compound name is written by recursion and the loop goes on with the right
  // part: for A.B.C the call writes "A.B", then a dot, and the next turn writes "C". A continue
  // starts the next turn, while a break leaves the switch and then the loop with n as the node to
  // name.
  for (;;) {
    switch (Nkind(n)) {
    case N_Selected_Component:
    case N_Expanded_Name:
      Write_Node_Name(Prefix(n));
      Append_Msg_Char('.');
      n = Selector_Name(n);
      continue;
    case N_Defining_Program_Unit_Name:
      Write_Node_Name(Name(n));
      Append_Msg_Char('.');
      n = Defining_Identifier(n);
      continue;
    case N_Designator:
      Write_Node_Name(Name(n));
      Append_Msg_Char('.');
      n = Identifier(n);
      continue;
    case N_Attribute_Reference:
      Write_Node_Name(Prefix(n));
      Append_Msg_Char('\'');
      // This overwrites Name_Buffer, so the prefix and the apostrophe must already be in the
      // message.
      Namet::Decoded_Name_To_Name_Buffer(Attribute_Name(n));
      Apply_Source_Casing(Name_Buffer, Sloc(n));
      Append_Name_Buffer();
      return;
    case N_Defining_Identifier:
      // The next turn handles the attribute reference, so such a subprogram is shown in the form
      // T'Read and not under its own identifier.
      if (Node_Id attribute = Attribute_Unit_Name(n); attribute != Types::Empty) {
        n = attribute;
        continue;
      }
      break;
    default:
      break;
    }
    break;
  }

  if (Nkind(n) == N_Pragma) {
    Write_Name_At(Sinfo::Utils::Mapped_Pragma_Name(n), Sloc(n));
    return;
  }
  const Name_Id name = Chars(n);
  if (!Is_Internal(name)) {
    Write_Name_At(name, Sloc(n));
    return;
  }
  // An internal name: the name of the node it was rewritten from, or a description of the type
  // it names, or else the internal name itself.
  const Node_Id original = Atree::Original_Node(n);
  // The kind range depends on the order of Node_Kind. Node_Has_Field must come before the read of
  // Chars, because not every node in the range need have that field.
  if (original != n && Nkind(original) >= N_Attribute_Definition_Clause &&
      Nkind(original) <= N_Op_Plus && Atree::Node_Has_Field(original, F_Chars) &&
      !Is_Internal(Chars(original))) {
    Write_Name_At(Chars(original), Sloc(original));
    return;
  }
  Node_Id type = Types::Empty;
  if (Nkind(n) == N_Defining_Identifier && Einfo::Utils::Is_Type(n))
    type = n;
  else if (Einfo::Utils::Is_Entity_Name_Node(n)) {
    // The result may be a node that is no entity, so Is_Entity guards the type query.
    Node_Id entity = Entity_Or_Associated_Node(n);
    if (Is_Entity(entity) && Einfo::Utils::Is_Type(entity))
      type = entity;
  }
  if (type != Types::Empty) {
    // Nothing is written for this kind; Insert_Type_Reference copes by taking back its opening
    // quote.
    if (Ekind(type) == Einfo::Entities::E_Subprogram_Type)
      return;
    const Source_Ptr loc = Sloc(type);
    // Describe_Internal_Type adds its words to the message first and moves a quote that was just
    // opened behind them. An '&' on an internal access type thus gives access to "Foo", with only
    // the name in quotes.
    Write_Name_At(Chars(Describe_Internal_Type(type)), loc);
    return;
  }
  Write_Name_At(name, Sloc(n));
}

void Write_Qualification(Int level, Node_Id e) {
  const Node_Id scope = Scope_Of(e);
  // The recursion writes the outermost scope first, and level limits how many are written. For X
  // in Q in P, level 2 gives "P.Q." and level 1 gives "Q."; Standard is never written.
  if (level == 0 || scope == Types::Empty || Is_Standard(scope))
    return;
  Write_Qualification(level - 1, scope);
  Write_Node_Name(scope);
  Append_Msg_Char('.');
}

void Apply_Source_Casing(Namet::Bounded_Name_String& buffer, Source_Ptr loc) {
  // A negative location has no source text to compare with, so the name gets mixed case.
  if (loc < 0) {
    Casing::Apply_Casing(buffer, Casing::Mixed_Case);
    return;
  }
  const Sinput::Source_File_Index file = Sinput::Source_File_Index_Of(loc);
  const Sinput::Source_Buffer text = Sinput::Source_Text_Of(file);
  const Source_Ptr last = Sinput::Last_Source_Ptr(file);
  auto fold = [](char c) { return Csets::Fold_Lower[static_cast<unsigned char>(c)]; };
  // The name is compared with the source at loc without regard to case. The position is checked
  // against the end of the file before each read, and the first difference stops the loop.
  bool same = text.Present();
  for (Int j = 0; same && j < buffer.Length; ++j)
    same = loc + j < last && fold(text[loc + j]) == fold(buffer.Chars[j]);
  // On a match the author's own spelling is copied: "my_var" becomes "MY_Var" if the source has it
  // so. Otherwise the file's usual identifier casing is applied below.
  if (same) {
    for (Int j = 0; j < buffer.Length; ++j)
      buffer.Chars[j] = text[loc + j];
    return;
  }
  const auto casing = static_cast<Casing::Casing_Type>(Sinput::Identifier_Casing_Of(file));
  Casing::Apply_Casing(buffer, casing, Casing::Mixed_Case);
}

Node_Id Describe_Internal_Type(Node_Id e) {
  // A quote that was just opened is taken off while words are added and put back at the end, so
  // the description stands before the quoted name. Each way out of the loop is a break, so the
  // quote is always restored.
  const bool had_quote = Msg_Ends_With_Char('"');
  if (had_quote)
    Remove_Msg_Char('"');
  using namespace Einfo::Entities;
  // Each turn moves from e to a related type and adds the words for that step, until a type with a
  // presentable name is found.
  const Node_Id start = e;
  bool first_derivation = true;
  // A damaged tree could link types in a cycle; no honest chain is this long.
  for (int steps = 0; steps < 10'000; ++steps) {
    const Node_Id before = e;
    if (Einfo::Utils::Is_Access_Type(e)) {
      const Entity_Kind k = Ekind(e);
      if (k == E_Access_Subprogram_Type || k == E_Anonymous_Access_Subprogram_Type ||
          Einfo::Utils::Is_Access_Protected_Subprogram_Type(e)) {
        // A designated subprogram ends the chain, even if its own name is internal.
        e = Directly_Designated_Type(e);
        if (!Comes_From_Source(e))
          Remove_Msg_Word("type ");
        const Entity_Kind dk = Ekind(e);
        Append_Msg_Text(dk == E_Function    ? "access to function "
                        : dk == E_Procedure ? "access to procedure "
                                            : "access to subprogram");
        break;
      }
      // The loop goes on from the designated type, so an unnamed access to an unnamed access gives
      // "access to access to ".
      Append_Msg_Text("access to ");
      e = Directly_Designated_Type(e);
    } else if (Einfo::Utils::Is_Class_Wide_Type(e)) {
      // Going to the root type loses the fact that the type was class-wide, so the flag keeps it
      // until the name has been written.
      Class_Suffix_Pending = true;
      e = Einfo::Utils::Root_Type_Of(e);
    } else if (Einfo::Utils::Is_Base_Type(e)) {
      // In Ada, a declaration such as "type T is range 1 .. 10" makes T the first subtype of an
      // unnamed base type, so the first subtype carries the name the user knows.
      const Node_Id first = Sem_Aux::First_Subtype_Of(e);
      if (!Is_Internal(Chars(first))) {
        e = first;
        break;
      }
      // The derivation wording is added once, however many unnamed derivations follow. A trailing
      // "type " or "subtype of" is removed first, so that phrases do not pile up.
      if (first_derivation) {
        first_derivation = false;
        Remove_Msg_Word("type ");
        Remove_Msg_Word("subtype of");
        if (!Msg_Ends_With_Word("type derived from "))
          Append_Msg_Text("type derived from ");
      }
      e = Etype(e);
    } else {
      Remove_Msg_Word("type ");
      // A subtype of a subtype, or one reached through a derivation, needs no second phrase.
      if (!Msg_Ends_With_Word("subtype of ") && !Msg_Ends_With_Word("derived from "))
        Append_Msg_Text("subtype of ");
      e = Einfo::Utils::Base_Type_Of(e);
    }
    // No progress is possible: the chain came back to its start, stayed where it was or ran out.
    // Stepping back to the previous type keeps the result usable, and the flag records that an
    // internal name will show. This test must precede the read of Chars below, as e may be Empty.
    if (e == start || e == before || e == Types::Empty) {
      if (e == Types::Empty)
        e = before;
      Internal_Name_Seen = true;
      break;
    }
    if (!Is_Internal(Chars(e)))
      break;
  }
  if (had_quote)
    Append_Msg_Char('"');
  return e;
}

std::string Node_Name_Image(Node_Id n) {
  // The name is produced by a one-character template, so this discards any message text being
  // built, overwrites slot 1 and shifts the node slots. It must not be called halfway through
  // composing another message.
  Msg_Insert_Node[1] = n;
  Set_Msg_Text("&", Sloc(n));
  return std::string(Msg_Text());
}

void Case_Identifier_For_File(const char* identifier, const char* file) {
  const std::string_view wanted(file);
  // Mixed case remains if no source file has the given name.
  Casing::Casing_Type casing = Casing::Mixed_Case;
  for (Sinput::Source_File_Index x = 1; x <= Sinput::Last_Source_File(); ++x) {
    const Name_Id name = Sinput::Full_Debug_File_Name(x);
    // File indexes start at 1, and the first file whose full debug name equals the text exactly
    // supplies the casing.
    if (name != Types::No_Name && Namet::Name_As_String(name) == wanted) {
      casing = static_cast<Casing::Casing_Type>(Sinput::Identifier_Casing_Of(x));
      break;
    }
  }
  // The result is left in Name_Buffer for the caller, who must use it before another name routine
  // overwrites it.
  Name_Buffer.Length = 0;
  Namet::Add_Str_To_Name_Buffer(identifier);
  Casing::Apply_Casing_To_Name_Buffer(casing, Casing::Mixed_Case);
}

} // namespace Errout
