// Unit Restrict, its constant part: the 101 restriction identifiers, their upper-case images
// and the classes of identifiers, the profiles with the restrictions each sets, and the record
// of a set of restrictions. The numbering is shared with the restrictions line of library
// files: 0 .. 89 are the Boolean restrictions, 90 .. 99 those with a parameter, and 100
// answers a failed lookup. The library-file reader compares the names of its RR and RV lines
// with the images; the target-parameter reader applies the profiles to a record of its own.
// The setters and checks of the compilation's restrictions are in restrict_check.h.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Restrict {

enum Restriction_Kind : uint8_t {
  Simple_Barriers,
  Pure_Barriers,
  No_Abort_Statements,
  No_Access_Parameter_Allocators,
  No_Access_Subprograms,
  No_Allocators,
  No_Anonymous_Allocators,
  No_Asynchronous_Control,
  No_Calendar,
  No_Coextensions,
  No_Default_Stream_Attributes,
  No_Delay,
  No_Direct_Boolean_Operators,
  No_Dispatch,
  No_Dispatching_Calls,
  No_Dynamic_Accessibility_Checks,
  No_Dynamic_Attachment,
  No_Dynamic_CPU_Assignment,
  No_Dynamic_Priorities,
  No_Enumeration_Maps,
  No_Entry_Calls_In_Elaboration_Code,
  No_Entry_Queue,
  No_Exception_Handlers,
  No_Exception_Propagation,
  No_Exception_Registration,
  No_Exceptions,
  No_Finalization,
  No_Fixed_IO,
  No_Fixed_Point,
  No_Floating_Point,
  No_IO,
  No_Implicit_Conditionals,
  No_Implicit_Dynamic_Code,
  No_Implicit_Heap_Allocations,
  No_Implicit_Task_Allocations,
  No_Implicit_Protected_Object_Allocations,
  No_Initialize_Scalars,
  No_Local_Tagged_Types,
  No_Local_Allocators,
  No_Local_Timing_Events,
  No_Local_Protected_Objects,
  No_Long_Long_Integers,
  No_Multiple_Elaboration,
  No_Nested_Finalization,
  No_Protected_Type_Allocators,
  No_Protected_Types,
  No_Recursion,
  No_Reentrancy,
  No_Relative_Delay,
  No_Requeue_Statements,
  No_Secondary_Stack,
  No_Select_Statements,
  No_Specific_Termination_Handlers,
  No_Standard_Allocators_After_Elaboration,
  No_Standard_Storage_Pools,
  No_Stream_Optimizations,
  No_Streams,
  No_Tagged_Type_Registration,
  No_Task_Allocators,
  No_Task_Attributes_Package,
  No_Task_At_Interrupt_Priority,
  No_Task_Hierarchy,
  No_Task_Hierarchy_Implicit,
  No_Task_Termination,
  No_Tasks_Unassigned_To_CPU,
  No_Tasking,
  No_Terminate_Alternatives,
  No_Unchecked_Access,
  No_Unchecked_Conversion,
  No_Unchecked_Deallocation,
  Static_Priorities,
  Static_Storage_Size,
  No_Default_Initialization,
  Immediate_Reclamation,
  No_Dynamic_Sized_Objects,
  No_Implementation_Aspect_Specifications,
  No_Implementation_Attributes,
  No_Implementation_Identifiers,
  No_Implementation_Pragmas,
  No_Implementation_Restrictions,
  No_Implementation_Units,
  No_Implicit_Aliasing,
  No_Implicit_Loops,
  No_Elaboration_Code,
  No_Obsolescent_Features,
  No_Unrecognized_Aspects,
  No_Unrecognized_Pragmas,
  No_Wide_Characters,
  Static_Dispatch_Tables,
  Prism_05,
  No_Specification_Of_Aspect,
  No_Use_Of_Attribute,
  No_Use_Of_Pragma,
  Max_Protected_Entries,
  Max_Select_Alternatives,
  Max_Task_Entries,
  Max_Tasks,
  Max_Asynchronous_Select_Nesting,
  Max_Entry_Queue_Length,
  Max_Storage_At_Blocking,
  Not_A_Restriction_Id
};

inline constexpr int Restriction_Count = 101;

// Class ranges (inclusive).
inline constexpr Restriction_Kind First_Boolean_Restriction = Simple_Barriers;
inline constexpr Restriction_Kind Last_Boolean_Restriction = Prism_05;
inline constexpr Restriction_Kind First_Configuration_Restriction = Immediate_Reclamation;
inline constexpr Restriction_Kind Last_Configuration_Restriction = Prism_05;
inline constexpr Restriction_Kind First_Parameter_Restriction = No_Specification_Of_Aspect;
inline constexpr Restriction_Kind Last_Parameter_Restriction = Max_Storage_At_Blocking;
inline constexpr Restriction_Kind First_Name_Valued_Restriction = No_Specification_Of_Aspect;
inline constexpr Restriction_Kind Last_Name_Valued_Restriction = No_Use_Of_Pragma;
inline constexpr Restriction_Kind First_Countable_Restriction = Max_Protected_Entries;
inline constexpr Restriction_Kind Last_Countable_Restriction = Max_Tasks;
// Checked per construct: counts of several files merge by maximum, not by sum.
inline constexpr Restriction_Kind First_Max_Checked_Restriction = Max_Protected_Entries;
inline constexpr Restriction_Kind Last_Max_Checked_Restriction = Max_Task_Entries;

inline constexpr bool Is_Boolean_Restriction(int r) {
  return r >= First_Boolean_Restriction && r <= Last_Boolean_Restriction;
}
inline constexpr bool Is_Parameter_Restriction(int r) {
  return r >= First_Parameter_Restriction && r <= Last_Parameter_Restriction;
}
inline constexpr bool Is_Max_Checked_Restriction(int r) {
  return r >= First_Max_Checked_Restriction && r <= Last_Max_Checked_Restriction;
}

// "NO_RECURSION"; "NOT_A_RESTRICTION_ID" for 100.
std::string_view Restriction_Image(Restriction_Kind r);

// The identifier 0 .. 99 whose image is exactly TEXT (upper case, character for character),
// else Not_A_Restriction_Id.
Restriction_Kind Restriction_Of_Image(std::string_view text);

// --- Profiles

enum Profile_Kind : uint8_t {
  No_Profile,
  No_Implementation_Extensions,
  Restricted_Tasking,
  Restricted,
  Ravenscar,
  Jorvik,
  Vole_Extended_Ravenscar,
  Vole_Ravenscar_EDF,
};
inline constexpr int Profile_Count = 8;

// "RAVENSCAR"; "NO_PROFILE" for No_Profile.
std::string_view Profile_Image(Profile_Kind p);

// The restrictions 0 .. 99 that a profile sets, with the limits of the parameter restrictions
// (Value is indexed by restriction and read only for 90 .. 99 that are Set).
struct Profile_Row {
  std::array<bool, Not_A_Restriction_Id> Set{};
  std::array<int32_t, Not_A_Restriction_Id> Value{};
};
// Rows for the profiles 1 .. 7; the row of No_Profile sets nothing.
extern const std::array<Profile_Row, Profile_Count> Profile_Table;

// --- A set of restrictions

// What is in force and what was violated. Value, Count and Uncounted are read only for the
// parameter restrictions 90 .. 99.
struct Restriction_State {
  std::array<bool, Not_A_Restriction_Id> Set{};
  std::array<int32_t, Not_A_Restriction_Id> Value{};
  std::array<bool, Not_A_Restriction_Id> Violated{};
  std::array<int32_t, Not_A_Restriction_Id> Count{};
  std::array<bool, Not_A_Restriction_Id> Uncounted{};
};

} // namespace Restrict
