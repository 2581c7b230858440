/*
 * Keeps one row of start and end texts per phase, indexed by the phase's enumeration value, and
 * prints one of them as a line when the debug flag is on. Start_Phase and End_Phase look their
 * text up and hand it to Announce, which alone tests the flag.
 */
#include "ada/bind/bindo.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/output.h"

namespace Bindo {

namespace {

struct Phase_Texts {
  std::string_view Start, End;
};

// The rows stand in the order of Elaboration_Phase. The assertion below checks their number, not
// their order, so a new phase needs its row at the matching place.
constexpr Phase_Texts Texts[] = {
    {"discovering components...", "components discovered."},
    {"diagnosing cycle...", "cycle diagnosed."},
    {"discovering cycles...", "cycles discovered."},
    {"validating cycles...", "cycles validated."},
    {"validating elaboration order...", "elaboration order validated."},
    {"constructing invocation graph...", "invocation graph constructed."},
    {"validating invocation graph...", "invocation graph validated."},
    {"augmenting library graph...", "library graph augmented."},
    {"constructing library graph...", "library graph constructed."},
    {"elaborating library graph...", "library graph elaborated."},
    {"validating library graph...", "library graph validated."},
    {"collecting units...", "units collected."},
    {"elaborating units...", "units elaborated."},
};
static_assert(sizeof Texts / sizeof Texts[0] == Unit_Elaboration + 1);

void Announce(std::string_view text) {
  if (!Debug::Debug_Flag_Underscore_SS)
    return;
  Output::Write_String(text);
  Output::Write_End_Of_Line();
}

} // namespace

std::string_view Start_Text(Elaboration_Phase phase) {
  return Texts[phase].Start;
}
std::string_view End_Text(Elaboration_Phase phase) {
  return Texts[phase].End;
}

void Start_Phase(Elaboration_Phase phase) {
  Announce(Start_Text(phase));
}
void End_Phase(Elaboration_Phase phase) {
  Announce(End_Text(phase));
}

// The sign counts towards the width, and a longer number comes back uncut: 42 in width 6 gets four
// blanks, 1234567 none.
std::string Right_Aligned(long long value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width)
    text.insert(0, width - text.size(), ' ');
  return text;
}

} // namespace Bindo
