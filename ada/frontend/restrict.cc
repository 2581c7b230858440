// The images of the restriction identifiers, in identifier order, and the profiles.
#include "ada/frontend/restrict.h"

#include <array>

namespace Restrict {

namespace {

// Position is meaning here: entry r is the image of the enumerator with value r, so
// "SIMPLE_BARRIERS" belongs to value 0 and "NO_IO" to value 30. A new restriction identifier needs
// its name at the matching place in this list. Too many names do not compile, but too few leave
// empty views at the end of the array.
constexpr std::array<std::string_view, Restriction_Count> Images = {
    "SIMPLE_BARRIERS",
    "PURE_BARRIERS",
    "NO_ABORT_STATEMENTS",
    "NO_ACCESS_PARAMETER_ALLOCATORS",
    "NO_ACCESS_SUBPROGRAMS",
    "NO_ALLOCATORS",
    "NO_ANONYMOUS_ALLOCATORS",
    "NO_ASYNCHRONOUS_CONTROL",
    "NO_CALENDAR",
    "NO_COEXTENSIONS",
    "NO_DEFAULT_STREAM_ATTRIBUTES",
    "NO_DELAY",
    "NO_DIRECT_BOOLEAN_OPERATORS",
    "NO_DISPATCH",
    "NO_DISPATCHING_CALLS",
    "NO_DYNAMIC_ACCESSIBILITY_CHECKS",
    "NO_DYNAMIC_ATTACHMENT",
    "NO_DYNAMIC_CPU_ASSIGNMENT",
    "NO_DYNAMIC_PRIORITIES",
    "NO_ENUMERATION_MAPS",
    "NO_ENTRY_CALLS_IN_ELABORATION_CODE",
    "NO_ENTRY_QUEUE",
    "NO_EXCEPTION_HANDLERS",
    "NO_EXCEPTION_PROPAGATION",
    "NO_EXCEPTION_REGISTRATION",
    "NO_EXCEPTIONS",
    "NO_FINALIZATION",
    "NO_FIXED_IO",
    "NO_FIXED_POINT",
    "NO_FLOATING_POINT",
    "NO_IO",
    "NO_IMPLICIT_CONDITIONALS",
    "NO_IMPLICIT_DYNAMIC_CODE",
    "NO_IMPLICIT_HEAP_ALLOCATIONS",
    "NO_IMPLICIT_TASK_ALLOCATIONS",
    "NO_IMPLICIT_PROTECTED_OBJECT_ALLOCATIONS",
    "NO_INITIALIZE_SCALARS",
    "NO_LOCAL_TAGGED_TYPES",
    "NO_LOCAL_ALLOCATORS",
    "NO_LOCAL_TIMING_EVENTS",
    "NO_LOCAL_PROTECTED_OBJECTS",
    "NO_LONG_LONG_INTEGERS",
    "NO_MULTIPLE_ELABORATION",
    "NO_NESTED_FINALIZATION",
    "NO_PROTECTED_TYPE_ALLOCATORS",
    "NO_PROTECTED_TYPES",
    "NO_RECURSION",
    "NO_REENTRANCY",
    "NO_RELATIVE_DELAY",
    "NO_REQUEUE_STATEMENTS",
    "NO_SECONDARY_STACK",
    "NO_SELECT_STATEMENTS",
    "NO_SPECIFIC_TERMINATION_HANDLERS",
    "NO_STANDARD_ALLOCATORS_AFTER_ELABORATION",
    "NO_STANDARD_STORAGE_POOLS",
    "NO_STREAM_OPTIMIZATIONS",
    "NO_STREAMS",
    "NO_TAGGED_TYPE_REGISTRATION",
    "NO_TASK_ALLOCATORS",
    "NO_TASK_ATTRIBUTES_PACKAGE",
    "NO_TASK_AT_INTERRUPT_PRIORITY",
    "NO_TASK_HIERARCHY",
    "NO_TASK_HIERARCHY_IMPLICIT",
    "NO_TASK_TERMINATION",
    "NO_TASKS_UNASSIGNED_TO_CPU",
    "NO_TASKING",
    "NO_TERMINATE_ALTERNATIVES",
    "NO_UNCHECKED_ACCESS",
    "NO_UNCHECKED_CONVERSION",
    "NO_UNCHECKED_DEALLOCATION",
    "STATIC_PRIORITIES",
    "STATIC_STORAGE_SIZE",
    "NO_DEFAULT_INITIALIZATION",
    "IMMEDIATE_RECLAMATION",
    "NO_DYNAMIC_SIZED_OBJECTS",
    "NO_IMPLEMENTATION_ASPECT_SPECIFICATIONS",
    "NO_IMPLEMENTATION_ATTRIBUTES",
    "NO_IMPLEMENTATION_IDENTIFIERS",
    "NO_IMPLEMENTATION_PRAGMAS",
    "NO_IMPLEMENTATION_RESTRICTIONS",
    "NO_IMPLEMENTATION_UNITS",
    "NO_IMPLICIT_ALIASING",
    "NO_IMPLICIT_LOOPS",
    "NO_ELABORATION_CODE",
    "NO_OBSOLESCENT_FEATURES",
    "NO_UNRECOGNIZED_ASPECTS",
    "NO_UNRECOGNIZED_PRAGMAS",
    "NO_WIDE_CHARACTERS",
    "STATIC_DISPATCH_TABLES",
    "PRISM_05",
    "NO_SPECIFICATION_OF_ASPECT",
    "NO_USE_OF_ATTRIBUTE",
    "NO_USE_OF_PRAGMA",
    "MAX_PROTECTED_ENTRIES",
    "MAX_SELECT_ALTERNATIVES",
    "MAX_TASK_ENTRIES",
    "MAX_TASKS",
    "MAX_ASYNCHRONOUS_SELECT_NESTING",
    "MAX_ENTRY_QUEUE_LENGTH",
    "MAX_STORAGE_AT_BLOCKING",
    "NOT_A_RESTRICTION_ID",
};

// Anchors near the front, late in the list and at its end: a name left out or added before one of
// them shifts it to another index and stops the build. Two names exchanged between anchors still
// pass, so the order there has to be compared with the enumeration by hand.
static_assert(Images[No_IO] == "NO_IO" && Images[Prism_05] == "PRISM_05");
static_assert(Images[Max_Tasks] == "MAX_TASKS" &&
              Images[Not_A_Restriction_Id] == "NOT_A_RESTRICTION_ID");

} // namespace

// A value at or past the count gives "NOT_A_RESTRICTION_ID" instead of reading beyond the array.
// The view refers to a string literal, so it stays valid for the whole run and the caller has
// nothing to free.
std::string_view Restriction_Image(Restriction_Kind r) {
  return Images[r < Restriction_Count ? r : Not_A_Restriction_Id];
}

// Inverse of Restriction_Image, by linear search. The comparison is exact and the images are in
// upper case, so "NO_IO" is found at index 30 while "No_IO" is not found; the text must come in
// already folded.
Restriction_Kind Restriction_Of_Image(std::string_view text) {
  // The sentinel's own image is left out of the search; the text "NOT_A_RESTRICTION_ID" still
  // yields the sentinel, through the final return that serves unknown and empty texts.
  for (int r = 0; r < Not_A_Restriction_Id; ++r)
    if (Images[r] == text)
      return static_cast<Restriction_Kind>(r);
  return Not_A_Restriction_Id;
}

namespace {

// Indexed by Profile_Kind, in the same order as Profile_Table below. No assertion ties the two
// together, so a new profile must be entered at the same position in both.
constexpr std::array<std::string_view, Profile_Count> Profile_Images = {
    "NO_PROFILE", "NO_IMPLEMENTATION_EXTENSIONS", "RESTRICTED_TASKING", "RESTRICTED", "RAVENSCAR",
    "JORVIK",     "VOLE_EXTENDED_RAVENSCAR",      "VOLE_RAVENSCAR_EDF",
};

// A restriction that carries a number, paired with the bound a profile gives it.
struct Limit {
  Restriction_Kind R;
  int32_t Value;
};

// Builds one profile's row at compile time from plain restrictions and from those with a bound.
// Whatever is in neither list keeps the defaults of Profile_Row.
constexpr Profile_Row Row(std::initializer_list<Restriction_Kind> set,
                          std::initializer_list<Limit> limits) {
  Profile_Row row;
  for (Restriction_Kind r : set)
    row.Set[r] = true;
  for (Limit l : limits) {
    // The flag is needed beside the value because 0 is a real bound: {Max_Task_Entries, 0} sets
    // the flag and stores 0. If a restriction were listed twice, the later bound would win.
    row.Set[l.R] = true;
    row.Value[l.R] = l.Value;
  }
  return row;
}

constexpr Profile_Row Restricted_Tasking_Row = Row(
    {No_Abort_Statements, No_Asynchronous_Control, No_Dynamic_Attachment, No_Dynamic_CPU_Assignment,
     No_Local_Protected_Objects, No_Protected_Type_Allocators, No_Requeue_Statements,
     No_Task_Allocators, No_Task_Attributes_Package, No_Task_Hierarchy, No_Terminate_Alternatives},
    {{Max_Select_Alternatives, 0}, {Max_Task_Entries, 0}, {Max_Asynchronous_Select_Nesting, 0}});

// Everything in Restricted_Tasking_Row, plus No_Dynamic_Priorities, No_Entry_Queue and a bound of
// 1 on Max_Protected_Entries. The rows are written out in full, not derived from one another, so a
// change to the shared part has to be repeated in each.
constexpr Profile_Row Restricted_Row =
    Row({No_Abort_Statements, No_Asynchronous_Control, No_Dynamic_Attachment,
         No_Dynamic_CPU_Assignment, No_Local_Protected_Objects, No_Protected_Type_Allocators,
         No_Requeue_Statements, No_Task_Allocators, No_Task_Attributes_Package, No_Task_Hierarchy,
         No_Terminate_Alternatives, No_Dynamic_Priorities, No_Entry_Queue},
        {{Max_Select_Alternatives, 0},
         {Max_Task_Entries, 0},
         {Max_Asynchronous_Select_Nesting, 0},
         {Max_Protected_Entries, 1}});

// Contains all of Restricted_Row with the same four bounds, and adds eight plain restrictions,
// Simple_Barriers and No_Calendar among them.
constexpr Profile_Row Ravenscar_Row = Row({Simple_Barriers,
                                           No_Abort_Statements,
                                           No_Asynchronous_Control,
                                           No_Calendar,
                                           No_Dynamic_Attachment,
                                           No_Dynamic_CPU_Assignment,
                                           No_Dynamic_Priorities,
                                           No_Entry_Queue,
                                           No_Implicit_Heap_Allocations,
                                           No_Local_Timing_Events,
                                           No_Local_Protected_Objects,
                                           No_Protected_Type_Allocators,
                                           No_Relative_Delay,
                                           No_Requeue_Statements,
                                           No_Select_Statements,
                                           No_Specific_Termination_Handlers,
                                           No_Task_Allocators,
                                           No_Task_Attributes_Package,
                                           No_Task_Hierarchy,
                                           No_Task_Termination,
                                           No_Terminate_Alternatives},
                                          {{Max_Protected_Entries, 1},
                                           {Max_Select_Alternatives, 0},
                                           {Max_Task_Entries, 0},
                                           {Max_Asynchronous_Select_Nesting, 0}});

// Compared with Ravenscar_Row, Pure_Barriers replaces Simple_Barriers, and the two implicit
// allocation restrictions for tasks and protected objects replace No_Implicit_Heap_Allocations.
// No_Calendar, No_Entry_Queue, No_Relative_Delay and the bound on Max_Protected_Entries are
// absent.
constexpr Profile_Row Jorvik_Row = Row(
    {Pure_Barriers, No_Abort_Statements, No_Asynchronous_Control, No_Dynamic_Attachment,
     No_Dynamic_CPU_Assignment, No_Dynamic_Priorities, No_Implicit_Task_Allocations,
     No_Implicit_Protected_Object_Allocations, No_Local_Timing_Events, No_Local_Protected_Objects,
     No_Protected_Type_Allocators, No_Requeue_Statements, No_Select_Statements,
     No_Specific_Termination_Handlers, No_Task_Allocators, No_Task_Attributes_Package,
     No_Task_Hierarchy, No_Task_Termination, No_Terminate_Alternatives},
    {{Max_Select_Alternatives, 0}, {Max_Task_Entries, 0}, {Max_Asynchronous_Select_Nesting, 0}});

} // namespace

// One row for each Profile_Kind, in enumeration order. The first, for No_Profile, sets nothing
// through Row; the second has flags but no bounds. The last two are copies of the Jorvik and
// Ravenscar rows, so an edit to either of those also changes the profile that shares it.
const std::array<Profile_Row, Profile_Count> Profile_Table = {
    Profile_Row{},
    Row({No_Implementation_Aspect_Specifications, No_Implementation_Attributes,
         No_Implementation_Identifiers, No_Implementation_Pragmas, No_Implementation_Units},
        {}),
    Restricted_Tasking_Row,
    Restricted_Row,
    Ravenscar_Row,
    Jorvik_Row,
    Jorvik_Row,    // Vole_Extended_Ravenscar
    Ravenscar_Row, // Vole_Ravenscar_EDF
};

// A value outside the enumeration reads as "NO_PROFILE", so the result alone does not tell it from
// a genuine No_Profile.
std::string_view Profile_Image(Profile_Kind p) {
  return Profile_Images[p < Profile_Count ? p : No_Profile];
}

} // namespace Restrict
