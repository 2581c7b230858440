// Unit Errout, the fixed message sequences for a construct of a later language version or a
// toolset extension: the main message, then what to change (the switch or pragma that allows
// it, or the version pragma that forbids it). The two sequences posted on nodes (the run-time
// configuration, interface overridings) are with the node routines.
#include "ada/frontend/errout.h"

#include "ada/frontend/opt.h"
#include "ada/frontend/scans.h"

#include <string>

namespace Errout {

namespace {

Source_Span Span_Of(Source_Ptr p) {
  return {p, p, p};
}

// The main message, then the continuation that names the switch, or the version pragma
// when one set the version.
void Version_Message(std::string_view feature, std::string_view ending, Source_Ptr loc,
                     std::string_view switch_continuation) {
  Error_Msg(std::string(feature) + std::string(ending), Span_Of(loc), Types::Empty, {});
  if (Opt::Ada_Version_Pragma_Node == Types::Empty) {
    Error_Msg(switch_continuation, Span_Of(loc), Types::Empty, {});
  } else {
    Msg_Insert_Location = Node_Location(Opt::Ada_Version_Pragma_Node);
    Error_Msg("\\incompatible with Ada version set#", Span_Of(loc), Types::Empty, {});
  }
}

} // namespace

void Error_Msg_Ada_2005_Extension(std::string_view extension) {
  if (Opt::Ada_Version <= Opt::Ada_95)
    Version_Message(extension, " is an Ada 2005 extension", Scans::Token_Ptr,
                    "\\unit must be compiled with -vole05 switch");
}

void Error_Msg_Ada_2012_Feature(std::string_view feature, Source_Ptr loc) {
  if (Opt::Ada_Version <= Opt::Ada_2005)
    Version_Message(feature, " is an Ada 2012 feature", loc,
                    "\\unit must be compiled with -vole2012 switch");
}

void Error_Msg_Ada_2022_Feature(std::string_view feature, Source_Ptr loc) {
  if (Opt::Ada_Version <= Opt::Ada_2012)
    Version_Message(feature, " is an Ada 2022 feature", loc,
                    "\\unit must be compiled with -vole2022 switch");
}

void Error_Msg_Language_Extension(std::string_view extension, Source_Ptr loc, bool is_core) {
  if (is_core ? Opt::Ada_Version >= Opt::Ada_With_Core_Extensions
              : Opt::Ada_Version == Opt::Ada_With_All_Extensions)
    return;
  const Source_Span at = Span_Of(loc);
  Error_Msg(std::string(extension) + " is a 'V'O'L'E-specific extension", at, Types::Empty, {});
  if (Opt::Ada_Version_Pragma_Node == Types::Empty) {
    Error_Msg(is_core ? "\\unit must be compiled with -voleX '[or -voleX0'] or use pragma "
                        "Extensions_Allowed (On) '[or All_Extensions']"
                      : "\\unit must be compiled with -voleX0 or use pragma Extensions_Allowed "
                        "(All_Extensions)",
              at, Types::Empty, {});
    return;
  }
  Msg_Insert_Location = Node_Location(Opt::Ada_Version_Pragma_Node);
  Error_Msg("\\incompatible with Ada version set#", at, Types::Empty, {});
  Error_Msg(is_core ? "\\must use pragma Extensions_Allowed (On) '[or All_Extensions']"
                    : "\\must use pragma Extensions_Allowed (All_Extensions)",
            at, Types::Empty, {});
}

} // namespace Errout
