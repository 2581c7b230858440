// Unit Aspects: the aspect identifiers, their names and constant properties, the map from
// names to aspects, and the operations that find, move, copy and drop the aspect
// specifications of declarations and entities. The restrictions unit looks aspect names up
// here; the other operations serve a compiling client.
//
// Every aspect is one row of aspects.def: the enumeration below, the images, the names and
// all the property tables are made from it.
#pragma once

#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/types.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Aspects {

using Types::Name_Id;
using Types::Node_Id;

enum Aspect_Kind : uint8_t {
  No_Aspect,
#define ASPECT(id, canonical, delay, argument, flags) Aspect_##id,
#include "ada/frontend/aspects.def"
#undef ASPECT
};

inline constexpr int Aspect_Count = Aspect_Yield + 1; // 163, No_Aspect included
static_assert(Aspect_Count == 163);

// When the aspect's expression is analysed: at the freeze point, at once, or as a
// representation aspect.
enum Delay_Type : uint8_t { Always_Delay, Never_Delay, Rep_Aspect };
// What the aspect's argument is.
enum class Aspect_Expression : uint8_t { Expression, Name, Optional_Expression, Optional_Name };

template <typename T> using Aspect_Table = std::array<T, Aspect_Count>;

// "ASPECT_ABSTRACT_STATE"; "NO_ASPECT" for No_Aspect.
std::string_view Aspect_Image(Aspect_Kind a);
// The predefined name of each aspect ("abstract_state"); No_Name for No_Aspect.
extern const Aspect_Table<Name_Id> Aspect_Names;

extern const Aspect_Table<Aspect_Kind> Canonical_Aspect_Of;
extern const Aspect_Table<Delay_Type> Delay_Kind_Of;
extern const Aspect_Table<Aspect_Expression> Argument_Kind_Of;
extern const Aspect_Table<bool> Representation_Aspect_Flag;
extern const Aspect_Table<bool> Vendor_Defined_Aspect;
extern const Aspect_Table<bool> Class_Form_Allowed;
extern const Aspect_Table<bool> Once_Only_Aspect; // True for No_Aspect
extern const Aspect_Table<bool> Allowed_On_Body_Or_Stub;
extern const Aspect_Table<bool> Base_Aspect_Flag;
extern const Aspect_Table<bool> Root_Type_Aspect;
extern const Aspect_Table<bool> Partial_View_Aspect;
extern const Aspect_Table<bool> Single_Declaration_Aspect;

// The node kinds that permit aspect specifications (45 of them).
inline constexpr int Node_Kind_Count = Sinfo::Nodes::N_Unused_At_End + 1;
extern const std::array<bool, Node_Kind_Count> Has_Aspect_Specifications_Flag;

// Called for an unanalysed "user_aspect" specification met while an aspect is looked for;
// none by default.
inline void (*User_Aspect_Hook)(Node_Id aspect) = nullptr;

// Empties both maps and enters every aspect's name (No_Name maps to No_Aspect).
void Initialize();

// No_Aspect when NAME names no aspect.
Aspect_Kind Aspect_Of_Name(Name_Id name);
// The aspect of an aspect specification ("aspects.adb:286" for another node).
Aspect_Kind Aspect_Of_Specification(Node_Id aspect);
bool Names_An_Aspect(Name_Id name);
bool Specification_Names_An_Aspect(Node_Id aspect);
// Equal canonical aspects ("post" and "postcondition", "shared" and "atomic").
bool Aspects_Equivalent(Aspect_Kind a1, Aspect_Kind a2);
bool Is_Nonoverridable_Aspect(Aspect_Kind a);
bool Is_Pre_Post_Aspect(Aspect_Kind a);

// Whether N's kind permits aspect specifications ("aspects.adb:503" for Empty).
bool Kind_Permits_Aspects(Node_Id n);
// N is present, permits aspects and holds at least one.
bool Has_Aspects(Node_Id n);

// The aspect specification A (in its 'Class form or not) of entity ID, from its
// representation items or its declaration; with OR_REP_ITEM, failing that, the last attribute
// definition clause for A. Empty when none.
Node_Id Locate_Aspect(Node_Id id, Aspect_Kind a, bool class_present = false,
                      bool or_rep_item = false);
// The expression of that specification; Empty when none.
Node_Id Aspect_Value_Of(Node_Id id, Aspect_Kind a, bool class_present = false);
bool Aspect_Present(Node_Id id, Aspect_Kind a, bool class_present = false);

// Every aspect of body or stub N may stand on a body ("aspects.adb:104" when N has none,
// "aspects.adb:106" for another kind of node).
bool All_Allowed_On_Body_Or_Stub(Node_Id n);

// TO, which has no aspects ("aspects.adb:326"), takes FROM's list.
void Transfer_Aspects(Node_Id from, Node_Id to);
// Moves FROM's specifications to the end of TO's: from a subprogram body stub without spec
// only those allowed on a body, and "pre" and "precondition"; from a single task or protected
// declaration only "depends", "global" and "part_of"; else all.
void Transfer_Or_Merge_Aspects(Node_Id from, Node_Id to);
// TO gets a copy of FROM's list.
void Duplicate_Aspects(Node_Id from, Node_Id to);
void Drop_Aspects(Node_Id n);

// The pragma map: P under the name of its first argument's expression.
void Record_Pragma_By_Name(Node_Id p);
Node_Id Pragma_By_Name(Name_Id name); // Empty when none

} // namespace Aspects
