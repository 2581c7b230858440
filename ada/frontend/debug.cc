// The setters of the debugging flags, one switch per group over the flag characters.
#include "ada/frontend/debug.h"

#include "ada/rtl/exceptions.h"

namespace Debug {

namespace {

[[noreturn]] void Bad_Flag_Character() {
  Ada::Assertions::Raise_Assert_Failure("debug: not a flag character");
}

} // namespace

void Set_Flag(char c, bool value) {
  switch (c) {
#define KOB_DEBUG_CASE(name, character)                                                            \
  case character:                                                                                  \
    Debug_Flag_##name = value;                                                                     \
    return;
    KOB_DEBUG_FLAG_CHARACTERS(KOB_DEBUG_CASE)
#undef KOB_DEBUG_CASE
  }
  Bad_Flag_Character();
}

void Set_Dot_Flag(char c, bool value) {
  switch (c) {
#define KOB_DEBUG_CASE(name, character)                                                            \
  case character:                                                                                  \
    Debug_Flag_Dot_##name = value;                                                                 \
    return;
    KOB_DEBUG_FLAG_CHARACTERS(KOB_DEBUG_CASE)
#undef KOB_DEBUG_CASE
  }
  Bad_Flag_Character();
}

void Set_Underscore_Flag(char c, bool value) {
  switch (c) {
#define KOB_DEBUG_CASE(name, character)                                                            \
  case character:                                                                                  \
    Debug_Flag_Underscore_##name = value;                                                          \
    return;
    KOB_DEBUG_FLAG_CHARACTERS(KOB_DEBUG_CASE)
#undef KOB_DEBUG_CASE
  }
  Bad_Flag_Character();
}

} // namespace Debug
