// The stored version text of the release and the fixed texts of the banners, made from the
// build's release and rights settings.
#include "ada/frontend/version_info.h"

#include "kob_version.h"

namespace Version_Info {

namespace {

constexpr char Version_Text[Ver_Len_Max] = KOB_RELEASE_STRING;
static_assert(sizeof(KOB_RELEASE_STRING) <= Ver_Len_Max, "the version text holds 256 characters");

constexpr char Holder[] = KOB_RIGHTS_HOLDER;
static_assert(sizeof(Holder) - 1 == 30, "the rights holder's name has 30 characters");

constexpr char Notice[] =
    "This is free software; see the source for copying conditions.  There is NO\n"
    "warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.";
static_assert(sizeof(Notice) - 1 == 150);

} // namespace

std::string Stored_Text(std::span<const char, Ver_Len_Max> stored) {
  std::size_t length = 0;
  while (length < Ver_Len_Max && stored[length] != '\0')
    ++length;
  return std::string(stored.data(), length);
}

std::string Version_String() {
  return Stored_Text(Version_Text);
}

std::string Rights_Holder() {
  return Holder;
}

std::string Free_Software_Notice() {
  return Notice;
}

} // namespace Version_Info
