// What the checksum scanner passes on: the language-version checks and the style checks of
// the tool scanner. Its lexical messages are dropped (ali_util.h).
#include "ada/frontend/ali_util.h"

namespace ALI::Util {

void Checksum_Callbacks::Error_Msg_Ada_2022_Feature(std::string_view, Types::Source_Ptr) {}
void Checksum_Callbacks::Error_Msg_Language_Extension(std::string_view, Types::Source_Ptr) {}

bool Checksum_Style::Active() {
  return false;
}
void Checksum_Style::Check_HT() {}
void Checksum_Style::Check_Comment(Types::Source_Ptr) {}
void Checksum_Style::Check_Line_Terminator(Types::Int) {}
void Checksum_Style::Check_Line_Max_Length(Types::Int) {}

} // namespace ALI::Util
