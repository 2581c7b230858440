// The warning switch letters: one table of the 60 options, each with its family and letter
// (or the group it belongs to), from which the lettered options and the group letters act.
#include "ada/frontend/warnsw.h"

#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"

namespace Warnsw {

namespace {

using Member = bool Warning_Record::*;

// What an option is reached by besides its own letter.
enum Kind : unsigned char {
  // Set_Letter finds these rows by family and letter and stops at the first match, so each such
  // pair may occur only once.
  Lettered,  // a letter of its own (the family and letter are in the row)
  // The f option has a letter row of its own, so Plain_Group sets it by name next to these parts.
  U_Part,    // one of the parts of u besides f
  Y_Part,    // one of the two parts of y
  // Its row holds letter 0; Dot_Group writes the field by name.
  Non_Local, // the .x option
  // A kind apart from Non_Local, so that All_On can leave it out.
  Non_Local_Off,
  Unset, // no letter of this unit
};

// Field is a pointer to member: the row names a field of the record, and Set applies it to the
// live Warning_Switches.
struct Option {
  Family_Type Family;
  char Letter;
  Kind What;
  Member Field;
  // False means that a leaves the option as it is, not that it turns it off.
  bool In_A;  // turned on by a
  // Used as the value itself, so false turns the option off. Plain i, for example, is turned on by
  // a but off by .g.
  bool In_Dg; // in the set .g makes
};

using W = Warning_Record;
// The group loops reach only what is listed here, so a new option in Warning_Record needs a row as
// well. A row must not use a group letter of its family (plain a e n s u y, or .e .g .x), because
// Set_Letter searches the table first and the group would no longer be reached.
constexpr Option Options[] = {
    {Plain, 'b', Lettered, &W::Warn_On_Bad_Fixed_Value, true, true},
    {Plain, 'c', Lettered, &W::Constant_Condition_Warnings, true, true},
    {Plain, 'd', Lettered, &W::Warn_On_Dereference, false, false},
    {Plain, 'f', Lettered, &W::Check_Unreferenced_Formals, true, true},
    {Plain, 'g', Lettered, &W::Warn_On_Unrecognized_Pragma, true, true},
    {Plain, 'h', Lettered, &W::Warn_On_Hiding, false, false},
    {Plain, 'i', Lettered, &W::Implementation_Unit_Warnings, true, false},
    {Plain, 'j', Lettered, &W::Obsolescent_Feature_Warnings, true, true},
    {Plain, 'k', Lettered, &W::Warn_On_Constant, true, true},
    {Plain, 'l', Lettered, &W::Elab_Warnings, false, false},
    {Plain, 'm', Lettered, &W::Warn_On_Modified_Unread, true, true},
    {Plain, 'o', Lettered, &W::Address_Clause_Overlay_Warnings, false, true},
    {Plain, 'p', Lettered, &W::Ineffective_Inline_Warnings, true, true},
    {Plain, 'q', Lettered, &W::Warn_On_Questionable_Parentheses, true, true},
    {Plain, 'r', Lettered, &W::Warn_On_Redundant_Constructs, true, true},
    {Plain, 't', Lettered, &W::Warn_On_Deleted_Code, false, false},
    {Plain, 'v', Lettered, &W::Warn_On_No_Value_Assigned, true, true},
    {Plain, 'w', Lettered, &W::Warn_On_Assumed_Low_Bound, true, true},
    {Plain, 'x', Lettered, &W::Warn_On_Export_Import, true, true},
    {Plain, 'z', Lettered, &W::Warn_On_Unchecked_Conversion, true, true},
    {Dot, 'a', Lettered, &W::Warn_On_Assertion_Failure, true, true},
    {Dot, 'b', Lettered, &W::Warn_On_Biased_Representation, true, true},
    {Dot, 'c', Lettered, &W::Warn_On_Unrepped_Components, true, false},
    {Dot, 'd', Lettered, &W::Warning_Doc_Switch, false, false},
    {Dot, 'f', Lettered, &W::Warn_On_Elab_Access, false, false},
    {Dot, 'h', Lettered, &W::Warn_On_Record_Holes, false, false},
    {Dot, 'i', Lettered, &W::Warn_On_Overlap, true, true},
    {Dot, 'j', Lettered, &W::Warn_On_Late_Primitives, true, true},
    {Dot, 'k', Lettered, &W::Warn_On_Standard_Redefinition, false, false},
    {Dot, 'l', Lettered, &W::List_Inherited_Aspects, false, false},
    {Dot, 'm', Lettered, &W::Warn_On_Suspicious_Modulus_Value, true, true},
    {Dot, 'n', Lettered, &W::Warn_On_Atomic_Synchronization, false, false},
    {Dot, 'o', Lettered, &W::Warn_On_All_Unread_Out_Parameters, false, false},
    {Dot, 'p', Lettered, &W::Warn_On_Parameter_Order, true, true},
    {Dot, 'q', Lettered, &W::Warn_On_Questionable_Layout, false, true},
    {Dot, 'r', Lettered, &W::Warn_On_Object_Renames_Function, true, true},
    {Dot, 's', Lettered, &W::Warn_On_Overridden_Size, false, true},
    {Dot, 't', Lettered, &W::Warn_On_Suspicious_Contract, true, true},
    {Dot, 'u', Lettered, &W::Warn_On_Unordered_Enumeration_Type, false, false},
    {Dot, 'v', Lettered, &W::Warn_On_Reverse_Bit_Order, true, false},
    {Dot, 'w', Lettered, &W::Warn_On_Warnings_Off, false, false},
    {Dot, 'y', Lettered, &W::List_Body_Required_Info, false, false},
    {Dot, 'z', Lettered, &W::Warn_On_Size_Alignment, true, false},
    {Underscore, 'a', Lettered, &W::Warn_On_Anonymous_Allocators, true, true},
    {Underscore, 'c', Lettered, &W::Warn_On_Unknown_Compile_Time_Warning, false, false},
    {Underscore, 'j', Lettered, &W::Warn_On_Non_Dispatching_Primitives, false, false},
    {Underscore, 'l', Lettered, &W::Warn_On_Late_Aspects, false, false},
    {Underscore, 'p', Lettered, &W::Warn_On_Pedantic_Checks, false, false},
    {Underscore, 'q', Lettered, &W::Warn_On_Ignored_Equality, false, false},
    {Underscore, 'r', Lettered, &W::Warn_On_Component_Order, false, false},
    {Underscore, 's', Lettered, &W::Warn_On_Ineffective_Predicate_Test, true, true},
    {Plain, 0, U_Part, &W::Check_Unreferenced, true, true},
    {Plain, 0, U_Part, &W::Check_Withs, true, true},
    {Plain, 0, Y_Part, &W::Warn_On_Ada_2005_Compatibility, true, true},
    {Plain, 0, Y_Part, &W::Warn_On_Ada_2012_Compatibility, true, true},
    {Dot, 0, Non_Local, &W::Warn_On_Non_Local_Exception, true, false},
    {Dot, 0, Non_Local_Off, &W::No_Warn_On_Non_Local_Exception, false, true},
    {Plain, 0, Unset, &W::Elab_Info_Messages, false, false},
    {Plain, 0, Unset, &W::Warn_On_Restriction_Profile, false, false},
    {Plain, 0, Unset, &W::Warn_On_Unsupported_Feature, false, false},
};
// Catches a row added or lost by accident; it does not notice a field of Warning_Record that has
// no row.
static_assert(sizeof(Options) / sizeof(Options[0]) == 60);

// .d, .f and the options no letter sets survive A, .e and .g.
bool Kept_By_Groups(const Option& o) {
  // The family matters here: plain d and f are ordinary options that the groups do change.
  return o.What == Unset ||
         (o.What == Lettered && o.Family == Dot && (o.Letter == 'd' || o.Letter == 'f'));
}

void Set(const Option& o, bool value) {
  Warning_Switches.*o.Field = value;
}

void Set_Kind(Kind kind, bool value) {
  for (const Option& o : Options)
    if (o.What == kind)
      Set(o, value);
}

void All_Off() { // A
  for (const Option& o : Options)
    if (!Kept_By_Groups(o))
      Set(o, false);
  // Must follow the loop, which has just cleared this field through its own row.
  Warning_Switches.No_Warn_On_Non_Local_Exception = true;
}

// The off-switch is skipped, since turning it on is not part of turning warnings on; it keeps the
// value it had.
void All_On() { // .e
  for (const Option& o : Options)
    if (!Kept_By_Groups(o) && o.What != Non_Local_Off)
      Set(o, true);
}

// Assigns every option that is not kept, on or off, so apart from the kept ones the result does
// not depend on what was set before.
void Toolset_Set(bool keep_non_local_off) { // .g
  for (const Option& o : Options)
    if (!Kept_By_Groups(o))
      Set(o, o.In_Dg);
  // The loop has turned the off-switch on from its row, so it can only be cleared afterwards.
  if (!keep_non_local_off)
    Warning_Switches.No_Warn_On_Non_Local_Exception = false;
}

bool Is_Letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Gets the letter in its original case, because case selects different actions here (e and E) or
// makes the letter unknown (N and S). Returning false sends Set_Letter on to its handling of
// unknown letters.
bool Plain_Group(char c) {
  switch (c) {
  // Only adds: options turned on earlier stay on even when a does not list them.
  case 'a':
    for (const Option& o : Options)
      if (o.In_A)
        Set(o, true);
    return true;
  case 'A':
    All_Off();
    return true;
  // This and the next three letters all assign the one warning mode, so the last of them wins and
  // no option changes.
  case 'e':
    Opt::Warning_Handling = Opt::Treat_As_Error;
    return true;
  case 'E':
    Opt::Warning_Handling = Opt::Treat_Run_Time_Warnings_As_Errors;
    return true;
  case 'n':
    Opt::Warning_Handling = Opt::Normal;
    return true;
  case 's':
    Opt::Warning_Handling = Opt::Suppress;
    return true;
  case 'u':
  case 'U':
    Set_Kind(U_Part, c == 'u');
    // f is not a U_Part row, so it is set here; u after F therefore turns it on again.
    Warning_Switches.Check_Unreferenced_Formals = c == 'u';
    return true;
  case 'y':
  case 'Y':
    Set_Kind(Y_Part, c == 'y');
    return true;
  default:
    return false;
  }
}

// As with the plain groups, the case is significant: .E and .G are unknown.
bool Dot_Group(char c) {
  switch (c) {
  case 'e':
    All_On();
    return true;
  case 'g':
    Toolset_Set(true);
    return true;
  case 'x':
    Warning_Switches.Warn_On_Non_Local_Exception = true;
    return true;
  // Unlike an upper-case letter with its own row, .X also turns a second option on, the
  // off-switch.
  case 'X':
    Warning_Switches.Warn_On_Non_Local_Exception = false;
    Warning_Switches.No_Warn_On_Non_Local_Exception = true;
    return true;
  default:
    return false;
  }
}

} // namespace

// Tries the lettered rows, then the groups of the family, then treats the letter as unknown. The
// underscore family has no groups.
bool Set_Letter(Family_Type family, char c) {
  // Digits and signs skip both searches and are unknown straight away.
  if (Is_Letter(c)) {
    const char lower = Lower(c);
    for (const Option& o : Options)
      if (o.What == Lettered && o.Family == family && o.Letter == lower) {
        // True exactly for lower case: h sets its option and H clears it.
        Set(o, c == lower);
        return true;
      }
    if (family == Plain && Plain_Group(c))
      return true;
    if (family == Dot && Dot_Group(c))
      return true;
  }
  // Nothing has been changed or written at this point, so the caller can report the switch itself.
  if (!Opt::Ignore_Unknown_Letters)
    return false;
  Output::Write_String("unrecognized switch -volew");
  // The value of a family is its prefix character. Plain is a blank, which is left out so that the
  // text reads -volewN but -volew.G.
  if (family != Plain)
    Output::Write_Character(static_cast<char>(family));
  Output::Write_Character(c);
  Output::Write_String(" ignored");
  Output::Write_End_Of_Line();
  return true;
}

// The options that Kept_By_Groups names keep the values they had, so the result depends on them.
void Set_Toolset_Warnings() {
  Toolset_Set(false);
}

} // namespace Warnsw
