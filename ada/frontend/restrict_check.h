// Unit Restrict, its working part: which restrictions are in force for the compilation and
// its main unit, where each was set, whether it only warns, what was violated and how often,
// and the checks that post the violation messages. Beside the counted restrictions come the
// ones that name things (units for No_Dependence, entities for No_Use_Of_Entity, aspects,
// attributes and pragmas) and the checks tied to particular constructs. The setters and
// checks are the interface semantic analysis uses; the tools themselves call none of them.
#pragma once

#include "ada/frontend/aspects.h"
#include "ada/frontend/restrict.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"
#include "ada/frontend/uintp.h"

#include <array>
#include <string_view>

namespace Restrict {

using Types::Name_Id;
using Types::Node_Id;
using Types::Source_Ptr;

// --- State

inline Restriction_State Compilation_Restrictions;
// What is set by, or violated in, the main unit or its extended main source.
inline Restriction_State Main_Unit_Restrictions;

template <typename T> using Per_Restriction = std::array<T, Not_A_Restriction_Id>;
// N locations, all No_Location.
template <std::size_t N> std::array<Source_Ptr, N> No_Locations() {
  std::array<Source_Ptr, N> a;
  a.fill(Types::No_Location);
  return a;
}
// Where each restriction was set; System_Location for the run time's system unit, which the
// Boolean setters never overwrite.
inline Per_Restriction<Source_Ptr> Restriction_Locations = No_Locations<Not_A_Restriction_Id>();
inline Per_Restriction<bool> Warning_Only_Restrictions{};
// The profile that last set each restriction; No_Profile when set directly.
inline Per_Restriction<Profile_Kind> Restriction_Profile{};

inline constexpr int Config_Restriction_Count =
    Last_Configuration_Restriction - First_Configuration_Restriction + 1; // 17
using Config_Restrictions = std::array<bool, Config_Restriction_Count>;
inline Config_Restrictions Saved_Config_Restrictions{};

inline bool Restricted_Tasking_Known = false;
inline bool Restricted_Tasking_Value = false;
inline bool Partition_No_Tasking_Flag = false;

// Called on every check that passes the early exits; none in the tools.
inline void (*Check_Hook)(Restriction_Kind r, Node_Id n) = nullptr;

// --- Setting restrictions (N is the node that sets it; its location is recorded)

void Enable_Restriction(Restriction_Kind r, Node_Id n);
void Set_Restriction_Value(Restriction_Kind r, Node_Id n, int32_t v);
// R as a real restriction (WARN false) or one that only warns; V is read for 90 .. 99.
void Set_Restriction_With_Warning(Restriction_Kind r, Node_Id n, bool warn, int32_t v = 0);
void Apply_Profile(Profile_Kind p, Node_Id n, bool warn);
void Set_Partition_No_Tasking();

Config_Restrictions Current_Config_Restrictions();
void Restore_Config_Restrictions(const Config_Restrictions& value);
void Save_Config_Restrictions();
void Restore_Saved_Config_Restrictions();
void Reset_Config_Restrictions();

// --- Checking

// The counting check: V is a count (only for 93 .. 96, else "restrict.adb:488") or -1 for
// none. True when a violation message was posted.
bool Check_Restricted_Construct(Restriction_Kind r, Node_Id n, Uintp::Uint v = Uintp::Uint_Minus_1);
void Check_Restriction(Restriction_Kind r, Node_Id n, Uintp::Uint v = Uintp::Uint_Minus_1);
void Check_No_Elaboration_Code(Node_Id n);
void Check_No_Implicit_Dynamic_Code(Node_Id n);
void Check_No_Implicit_Heap_Allocations(Node_Id n);
void Check_No_Implicit_Task_Allocations(Node_Id n);
void Check_No_Implicit_Protected_Object_Allocations(Node_Id n);

// --- Queries

bool Restriction_In_Force(Restriction_Kind r);
bool Restriction_Set(Restriction_Kind r);
// The restriction whose image is the name in upper case; Not_A_Restriction_Id for others and
// for no_task_hierarchy_implicit, which no pragma may name.
Restriction_Kind Restriction_Of_Name(Name_Id name);
// The current name of an obsolete restriction identifier N (with the obsolescence messages
// under warning letter j); any other name unchanged.
Name_Id Translate_Restriction_Synonym(Node_Id n);
bool Restricted_Tasking_Profile_Active();
bool Tasking_Permitted();
bool Abort_Permitted();
bool Partition_No_Tasking();
bool Exception_Handlers_Forbidden();
bool Exception_Propagation_Forbidden();
bool Dynamic_Accessibility_Checks_Off();

// --- Named restrictions

struct No_Dependence_Entry {
  Node_Id Unit;         // the name as written
  Name_Id System_Child; // Y of System.Y..., else No_Name
  bool Warn;
  Profile_Kind Profile;
};
struct No_Use_Of_Entity_Entry {
  Node_Id Entity;
  bool Warn;
  Profile_Kind Profile;
};
inline Table::Table<No_Dependence_Entry, 0, 200, 200> Name_No_Dependences{
    "Name_No_Dependences", "table.adb", "restrict.ads:498"};
inline Table::Table<No_Use_Of_Entity_Entry, 0, 200, 200> Name_No_Use_Of_Entity{
    "Name_No_Use_Of_Entity", "table.adb", "restrict.ads:520"};

// Forbidden aspects, attributes and pragmas: set when any is, the location of each forbidden
// one (No_Location when allowed) and whether it only warns. The location tables of attributes
// and pragmas take the plural, since No_Use_Of_Attribute and No_Use_Of_Pragma name the
// restrictions.
inline bool Aspect_Specification_Restricted = false;
inline std::array<Source_Ptr, Aspects::Aspect_Count> No_Specification_Of_Aspects =
    No_Locations<Aspects::Aspect_Count>();
inline std::array<bool, Aspects::Aspect_Count> No_Specification_Of_Aspect_Warning{};
inline constexpr int Attribute_Count = Snames::Attribute_Variable_Indexing + 1; // 192
inline bool Attribute_Use_Restricted = false;
inline std::array<Source_Ptr, Attribute_Count> No_Use_Of_Attributes =
    No_Locations<Attribute_Count>();
inline std::array<bool, Attribute_Count> No_Use_Of_Attribute_Warning{};
inline constexpr int Pragma_Count = Snames::Pragma_Unknown + 1; // 257
inline bool Pragma_Use_Restricted = false;
inline std::array<Source_Ptr, Pragma_Count> No_Use_Of_Pragmas = No_Locations<Pragma_Count>();
inline std::array<bool, Pragma_Count> No_Use_Of_Pragma_Warning{};

void Add_Forbidden_Dependence(Node_Id unit, bool warn, Profile_Kind profile);
void Add_Forbidden_Entity(Node_Id entity, bool warn, Profile_Kind profile);
// From a pragma's identifier node, with its location and warning flag.
void Add_Forbidden_Aspect(Node_Id n, bool warning);
void Add_Forbidden_Attribute(Node_Id n, bool warning);
void Add_Forbidden_Pragma(Node_Id n, bool warning);
// From the run time's system unit: at System_Location, as a real restriction.
void Add_Forbidden_Aspect_Id(Aspects::Aspect_Kind a);
void Add_Forbidden_Attribute_Id(Snames::Attribute_Id a);
void Add_Forbidden_Pragma_Id(Snames::Pragma_Id p);

// U is a unit name with its "%s" or "%b" suffix.
void Check_Withed_Unit(Name_Id u, Node_Id n);
void Check_No_Dependence(Node_Id u, Node_Id err);
void Check_No_Dependence_On_System_Child(Name_Id name, Node_Id err);
void Check_No_Specification_Of_Aspect(Node_Id n);
void Check_No_Use_Of_Attribute(Node_Id n);
void Check_No_Use_Of_Entity(Node_Id n);
void Check_No_Use_Of_Pragma(Node_Id n);
void Check_Implicit_Aliasing(Node_Id obj);
void Check_Obsolescent_Character_Handling(Node_Id e, Node_Id n);
void Check_Wide_Character_Use(Node_Id e, Node_Id n);
// Whether N has the form of a unit name (of an entity name); each posts its message when not.
bool Check_Unit_Name_Form(Node_Id n);
bool Check_Entity_Name_Form(Node_Id n);
// Two dotted names made of the same identifiers.
bool Same_Name(Node_Id a, Node_Id b);

// Empties the two name tables.
void Initialize();

// --- Posting

// Whether a check at N may post: N lies in the main source, or at a location of its own in a
// unit that is not internal.
bool May_Report(Node_Id n);

// Every message of the restrictions is posted through Post: TEMPLATE at node N, with '&'
// standing for ENTITY when one is given (else for N), the other insertions taken from
// Erroutc's slots as the caller set them. Observer, when set, sees each posting first, with
// the slots as they stand before posting consumes them.
inline void (*Observer)(std::string_view templ, Node_Id n, Node_Id entity) = nullptr;
void Post(std::string_view templ, Node_Id n, Node_Id entity = Types::Empty);

} // namespace Restrict
