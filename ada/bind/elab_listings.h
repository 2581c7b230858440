// The listings of the legacy engine (-H): the elaboration order (-l), the dependencies
// between units (-e, -de) and the sources of the closure (-R, -Ra). -Z drops their titles,
// indentation and empty lines. They write to the current output.
#pragma once

#include "ada/bind/elab_order.h"

#include <string_view>

namespace Elab_Listings {

// Every unit of ORDER but the interfaces of stand-alone libraries, framed by TITLE and empty
// lines unless TITLE is empty.
void Write_Legacy_Order(const Elaboration_Order& order, std::string_view title);

// Every link of the current pass explained in the order the links were made, without the
// "info:  " prefix (links of internal units only with -da).
void Write_Legacy_Dependencies();

// The source of every unit, the last elaborated first, then the sources of subunits; each
// file once, run-time files only with -Ra and run-time subunits never.
void Write_Legacy_Closure(const Elaboration_Order& order);

} // namespace Elab_Listings
