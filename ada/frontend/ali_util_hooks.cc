// What the checksum scanner passes on: the language-version messages through Errout, and
// the style checks of the tools' scanner, which run while style checking is on and whose
// findings are dropped (tool messages are ignored around them). Its lexical messages are
// dropped in ali_util.h.
#include "ada/frontend/ali_util.h"

#include "ada/frontend/errout.h"
#include "ada/frontend/errutil.h"
#include "ada/frontend/opt.h"

namespace ALI::Util {

namespace {

// Runs a style check with tool messages ignored, restoring the setting after it.
template <typename Check> void Muted(Check check) {
  bool ignored = Errutil::Tool_Messages_Ignored();
  Errutil::Set_Ignore_Tool_Messages(true);
  check();
  Errutil::Set_Ignore_Tool_Messages(ignored);
}

} // namespace

void Checksum_Callbacks::Error_Msg_Ada_2022_Feature(std::string_view feature,
                                                    Types::Source_Ptr loc) {
  Errout::Error_Msg_Ada_2022_Feature(feature, loc);
}

// The scanner asks for interpolated strings from the core extensions on.
void Checksum_Callbacks::Error_Msg_Language_Extension(std::string_view feature,
                                                      Types::Source_Ptr loc) {
  Errout::Error_Msg_Language_Extension(feature, loc, true);
}

bool Checksum_Style::Active() {
  return Opt::Style_Checking;
}
void Checksum_Style::Check_HT() {
  Muted(Errutil::Style_Checks::Check_Horizontal_Tab);
}
void Checksum_Style::Check_Comment(Types::Source_Ptr) {
  Muted(Errutil::Style_Checks::Check_Comment);
}
void Checksum_Style::Check_Line_Terminator(Types::Int length) {
  Muted([length] { Errutil::Style_Checks::Check_Line_Terminator(length); });
}
void Checksum_Style::Check_Line_Max_Length(Types::Int length) {
  Muted([length] { Errutil::Style_Checks::Check_Line_Length(length); });
}

} // namespace ALI::Util
