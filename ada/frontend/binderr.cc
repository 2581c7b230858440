// Binder messages: counting and limits, destinations, the insertions, the summary.
#include "ada/frontend/binderr.h"

#include "ada/frontend/butil.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/rtl/exceptions.h"

namespace Binderr {

// Only the two counts are reset; the insertion values and the options keep what they hold.
void Initialize_Binderr() {
  Errors_Detected = 0;
  Warnings_Detected = 0;
}

namespace {

// On standard error unless verbose without brief output; again on standard output when
// verbose.
void Write_To_Destinations(std::string_view msg, bool info, std::string_view lead = {}) {
  if (Opt::Brief_Messages || !Opt::Verbose) {
    Output::Use_Standard_Error();
    Write_Binder_Message(msg, info, lead);
    // Standard output is made current again at once, since the verbose copy below and later
    // writers use whatever output is current.
    Output::Use_Standard_Output();
  }
  if (Opt::Verbose)
    Write_Binder_Message(msg, info, lead);
}

void Write_Quoted_Name(Name_Id name) {
  Output::Write_Character('"');
  Namet::Write_Name(name);
  Output::Write_Character('"');
}

} // namespace

void Post_Binder_Message(std::string_view msg, std::string_view lead) {
  // A suppressed warning is neither counted nor written. One treated as an error raises the error
  // count, yet its line still begins with "warning: ", because the prefix depends on the template
  // alone.
  if (!msg.empty() && msg[0] == '?') {
    if (Opt::Warning_Handling == Opt::Suppress)
      return;
    if (Opt::Warning_Handling == Opt::Treat_As_Error)
      ++Errors_Detected;
    else
      ++Warnings_Detected;
  } else {
    ++Errors_Detected;
  }

  Write_To_Destinations(msg, false, lead);

  // A limit of 0 is no limit.
  const bool limited = Opt::Error_Limit != 0;
  // The message that reaches the limit has already been written. Switching the handling to
  // Suppress makes later warnings return at the top of this procedure.
  if (limited && Warnings_Detected == Opt::Error_Limit) {
    Output::Use_Standard_Error();
    Output::Write_Text_Line("maximum number of warnings reached");
    Output::Write_Text_Line("further warnings will be suppressed");
    Output::Use_Standard_Output();
    Opt::Warning_Handling = Opt::Suppress;
  }
  // The output is switched back before raising, because nothing after the raise runs.
  if (limited && Errors_Detected == Opt::Error_Limit) {
    Output::Use_Standard_Error();
    Output::Write_Text_Line("fatal error: maximum number of errors exceeded");
    Output::Use_Standard_Output();
    Ada::Exceptions::Raise_Exception(Types::Unrecoverable_Error);
  }
}

void Post_Binder_Info(std::string_view msg) {
  Write_To_Destinations(msg, true);
}

void Write_Binder_Message(std::string_view msg, bool info, std::string_view lead) {
  // A limit of 0 is no limit.
  if (Opt::Error_Limit != 0 && static_cast<int64_t>(Opt::Error_Limit) <
                                   static_cast<int64_t>(Errors_Detected) + Warnings_Detected) {
    // Errors and warnings count together here: with a limit of 5, three errors and three warnings
    // give 5 < 6 and this line replaces the message. The sum is taken in 64 bits so that it cannot
    // overflow.
    Output::Write_Text_Line("error: maximum errors exceeded");
    return;
  }

  if (msg.find('?') != std::string_view::npos)
    Output::Write_String("warning: ");
  else if (info)
    Output::Write_String(Info_Prefix_Suppressed ? "" : "info:  ");
  else
    Output::Write_String("error: ");
  // The lead is written outside the loop below, so a '{' or '$' in it stays as it is.
  Output::Write_String(lead);

  // Each counter tells the first occurrence of its character from the later ones; a third '{'
  // repeats the second file name.
  int files = 0, units = 0, nats = 0;
  for (char c : msg) {
    switch (c) {
    case '{':
      Write_Quoted_Name(files++ == 0 ? Msg_Insert_File_1 : Msg_Insert_File_2);
      break;
    case '$':
      Output::Write_Character('"');
      Butil::Write_Unit_Name(units++ == 0 ? Msg_Insert_Unit_1 : Msg_Insert_Unit_2);
      Output::Write_Character('"');
      break;
    case '%':
      Write_Quoted_Name(Msg_Insert_Name);
      break;
    case '#':
      Output::Write_Integer(nats++ == 0 ? Msg_Insert_Nat_1 : Msg_Insert_Nat_2);
      break;
    case '?':
      break;
    default:
      Output::Write_Character(c);
    }
  }
  Output::Write_End_Of_Line();
}

// Two errors and one warning give "2 errors, 1 warning"; without warnings the second part is left
// out.
void Finalize_Binderr() {
  if (!Opt::Verbose)
    return;
  Output::Write_End_Of_Line();
  if (Errors_Detected == 0)
    Output::Write_String("No errors");
  else if (Errors_Detected == 1)
    Output::Write_String("1 error");
  else {
    Output::Write_Integer(Errors_Detected);
    Output::Write_String(" errors");
  }
  if (Warnings_Detected == 1)
    Output::Write_String(", 1 warning");
  else if (Warnings_Detected > 1) {
    Output::Write_String(", ");
    Output::Write_Integer(Warnings_Detected);
    Output::Write_String(" warnings");
  }
  Output::Write_End_Of_Line();
}

} // namespace Binderr
