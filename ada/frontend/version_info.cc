// The stored version text of the release, made from the build's release setting.
#include "ada/frontend/version_info.h"

#include "kob_version.h"

namespace Version_Info {

namespace {

constexpr std::size_t Ver_Len_Max = 256;
constexpr char Version_Text[Ver_Len_Max] = KOB_RELEASE_STRING;

} // namespace

std::string Version_String() {
  std::size_t length = 0;
  while (length < Ver_Len_Max && Version_Text[length] != '\0')
    ++length;
  return std::string(Version_Text, length);
}

} // namespace Version_Info
