// The elaboration order of a bind: the result list both engines fill and the single entry
// that chooses the engine (-H the legacy one, otherwise the graph-based one).
#pragma once

#include "ada/frontend/ali.h"

#include <vector>

// The units in elaboration order: position P (from 1) is element P - 1; the first is
// elaborated first.
using Elaboration_Order = std::vector<ALI::Unit_Id>;

// Fills ORDER (empty on entry) with the chosen engine and sets the Elab_Position of every
// unit placed. An engine that finds no acceptable order raises Types.Unrecoverable_Error
// after its diagnosis.
void Compute_Elaboration_Order(Elaboration_Order& order);
