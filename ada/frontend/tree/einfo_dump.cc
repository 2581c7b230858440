// The entity summary written for debugging.
#include "ada/frontend/namet.h"
#include "ada/frontend/output.h"
#include "ada/frontend/tree/einfo_chains.h"
#include "ada/frontend/tree/einfo_queries.h"

namespace Einfo::Utils {

using namespace Sinfo::Nodes;

namespace {

// The id, the name and a blank after each.
void Write_Reference(Node_Id r) {
  Output::Write_Integer(r);
  Output::Write_String(" ");
  Namet::Write_Name(Chars(r));
  Output::Write_String(" ");
}

// Tagged and private dependence are asked of types alone, so for a constant the line is just the
// prefix, the label and CONSTANT.
void Write_Kind_Line(Node_Id e, std::string_view prefix) {
  bool type = Is_Type(e);
  Output::Write_String(prefix);
  Output::Write_String("   Kind    ");
  if (type && Is_Tagged_Type(e))
    Output::Write_String("TAGGED ");
  // The first two characters of the image are cut, so E_CONSTANT shows as CONSTANT; an image
  // shorter than that would make substr throw.
  Output::Write_String(Entity_Kind_Image(Ekind(e)).substr(2));
  Output::Write_String(" ");
  if (type && Depends_On_Private(e))
    Output::Write_String("Depends_On_Private ");
  Output::Write_End_Of_Line();
}

// The first matching group of kinds decides what is added, and a kind in none of them, such as a
// package, adds nothing. The bounds and homonym lines carry no prefix, unlike the other lines.
void Write_Kind_Specific(Node_Id e, std::string_view prefix) {
  if (Is_Discrete_Kind_Entity(e)) {
    Output::Write_String("Bounds: Id = ");
    // A type can be dumped before its range is set; the word Empty then stands in place of the two
    // bound ids.
    if (Atree::Present_Node(Scalar_Range(e))) {
      Output::Write_Integer(Type_Low_Bound_Of(e));
      Output::Write_String(" .. Id = ");
      Output::Write_Integer(Type_High_Bound_Of(e));
    } else {
      Output::Write_String("Empty");
    }
    Output::Write_End_Of_Line();
  } else if (Is_Access_Type(e)) {
    Output::Write_String(prefix);
    Output::Write_String("   Directly Designated Type ");
    Write_Reference(Directly_Designated_Type(e));
    Output::Write_End_Of_Line();
  } else if (Is_Array_Type(e)) {
    Output::Write_String(prefix);
    Output::Write_String("   Component Type    ");
    Write_Reference(Component_Type(e));
    Output::Write_End_Of_Line();
    Output::Write_String(prefix);
    Output::Write_String("   Indexes ");
    // All indexes share one line, with the prefix repeated before each. Two indexes of type e
    // under the prefix "|" give "| id e | id e" after the label.
    for (Node_Id i = First_Index(e); Atree::Present_Node(i); i = Next_Index_Node(i)) {
      Output::Write_String(prefix);
      Output::Write_String(" ");
      Write_Reference(Etype(i));
    }
    Output::Write_End_Of_Line();
  } else if (Ekind(e) == E_Component) {
    // A component of a protected type gets no line here, because the original component is read
    // for record scopes alone.
    if (Is_Record_Kind_Entity(Scope(e))) {
      Output::Write_String(prefix);
      Output::Write_String("   Original_Record_Component   ");
      Write_Reference(Original_Record_Component(e));
      Output::Write_Integer(Original_Record_Component(e));
      Output::Write_End_Of_Line();
    }
  } else if (Is_Overloadable_Kind_Entity(e)) {
    Node_Id h = Homonym(e);
    if (Atree::Present_Node(h)) {
      Output::Write_String("   Homonym   ");
      Namet::Write_Name(Chars(h));
      Output::Write_String("   ");
      Output::Write_Integer(h);
      Output::Write_End_Of_Line();
    }
    // Written with or without a homonym, so the summary of an overloadable entity ends in an empty
    // line.
    Output::Write_End_Of_Line();
  }
}

} // namespace

void Dump_Entity_Summary(Node_Id e, std::string_view prefix) {
  Ekind(e); // an id that is no entity fails here, before anything is written
  Output::Write_End_Of_Line();
  Output::Write_String(prefix);
  Output::Write_String("Name ");
  Write_Reference(e);
  Output::Write_Integer(e);
  Output::Write_End_Of_Line();
  Write_Kind_Line(e, prefix);
  Output::Write_String(prefix);
  Output::Write_String("   Type    ");
  Write_Reference(Etype(e));
  Output::Write_End_Of_Line();
  // Standard is the outermost scope and has none of its own to name. The line end below is still
  // written for it and leaves an empty line.
  if (e != Stand::Predefined_Entity_Table[Stand::S_Standard]) {
    Output::Write_String(prefix);
    Output::Write_String("   Scope   ");
    Write_Reference(Scope(e));
  }
  Output::Write_End_Of_Line();
  Write_Kind_Specific(e, prefix);
}

} // namespace Einfo::Utils
