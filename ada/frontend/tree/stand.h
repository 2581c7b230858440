// The standard entities that the message units compare nodes against: the any-type entity of
// erroneous expressions, the void and exception types, the entities that stand for a whole
// class of types, and the four universal types. The compiler proper's predefined environment
// creates them; in the programs of this system they stay Empty, so no node equals them.
#pragma once

#include "ada/frontend/types.h"

namespace Stand {

inline Types::Node_Id Any_Type = Types::Empty;
inline Types::Node_Id Standard_Void_Type = Types::Empty;
inline Types::Node_Id Standard_Exception_Type = Types::Empty;

// Any access, array, Boolean, character, composite, discrete, fixed-point, integer, modular,
// numeric, real and scalar type.
inline constexpr int Class_Type_Count = 12;
inline Types::Node_Id Any_Class_Types[Class_Type_Count] = {};

inline Types::Node_Id Universal_Integer = Types::Empty;
inline Types::Node_Id Universal_Real = Types::Empty;
inline Types::Node_Id Universal_Fixed = Types::Empty;
inline Types::Node_Id Universal_Access = Types::Empty;

} // namespace Stand
