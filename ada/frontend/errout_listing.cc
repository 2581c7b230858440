// Unit Errout, the source lines of a listing: the header of each listed file (its kind, its
// name, the file its line numbers come from), numbered lines with the pragmas List and Page
// honoured, and the banner of a compilation's listing.
#include "ada/frontend/errout.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sinput.h"

#include <ctime>
#include <string>

namespace Errout {

namespace {

using namespace Erroutc;

// The 19 characters of the run's date and time, fixed at the first request.
const std::string& Compilation_Time() {
  static const std::string text = [] {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(buffer);
  }();
  return text;
}

std::string_view File_Kind_Word(Source_File_Index f) {
  switch (Sinput::File_Type_Of(f)) {
  case Sinput::SRC:
    return "source";
  case Sinput::CONFIG:
    return "configuration pragmas";
  case Sinput::DEF:
    return "symbol definition";
  case Sinput::PREPROC:
    return "preprocessing data";
  }
  return "source";
}

} // namespace

void Write_Listing_Header(Source_File_Index f) {
  Output::Write_String(Opt::Requested_Compile_Mode == Opt::Generate_Code ? "Compiling: "
                                                                         : "Checking: ");
  Namet::Write_Name(Sinput::Full_File_Name_Of(f));
  // With this flag set, the two lines that depend on the file's time stamp and on the moment of
  // the run are left out. The line end after the block then closes the line with the file name
  // instead of the "Compiled at" line.
  if (!Debug::Debug_Flag_7) {
    Output::Write_End_Of_Line();
    Output::Write_String("Source file time stamp: ");
    Sinput::Write_Time_Stamp(f);
    Output::Write_End_Of_Line();
    Output::Write_String("Compiled at: ");
    Output::Write_String(Compilation_Time());
  }
  Output::Write_End_Of_Line();
}

void List_Source_Line(Int line, Source_File_Index f, bool with_messages) {
  // Listed_Source_File outlives the call, so consecutive lines of one file share a single header,
  // while going back to an earlier file writes its header again.
  if (f != Listed_Source_File) {
    Output::Write_String("==============Error messages for ");
    Output::Write_String(File_Kind_Word(f));
    Output::Write_String(" file: ");
    Namet::Write_Name(Sinput::Full_File_Name_Of(f));
    Output::Write_End_Of_Line();
    if (Sinput::Source_Reference_Count(f) != 0) {
      Output::Write_String("--------------Line numbers from file: ");
      Namet::Write_Name(Sinput::Full_Reference_Name_Of(f));
      Output::Write_String(" (starting at line ");
      Output::Write_Integer(Sinput::First_Mapped_Line_Of(f));
      Output::Write_String(")");
      Output::Write_End_Of_Line();
    }
    Listed_Source_File = f;
  }

  const Sinput::Source_Buffer text = Sinput::Source_Text_Of(f);
  const Source_Ptr last = Sinput::Last_Source_Ptr(f);
  bool wrote = false;
  bool number_written = false;
  // Writes the logical line number at most once per line. Setting wrote here is what makes the end
  // of the function close the line.
  auto write_number = [&] {
    if (!number_written)
      Write_Line_Number(Sinput::Logical_Of_Physical_Line(line, f));
    number_written = wrote = true;
  };
  auto pragma_at = [&](Source_Ptr p) -> int {
    if (Next_List_Pragma < 1 || Next_List_Pragma > List_Pragmas.Last() ||
        List_Pragmas[Next_List_Pragma].Pragma_Location != p)
      return -1;
    return List_Pragmas[Next_List_Pragma++].Kind;
  };
  const bool listing = with_messages || Listing_On;
  if (listing)
    write_number();
  for (Source_Ptr p = Sinput::Line_Start_Of_Line(line, f); p <= last; ++p) {
    const char c = text[p];
    if (c == '\n' || c == '\r' || c == Osint::EOF_Character)
      break;
    if (listing) {
      Output::Write_Character(c);
      if (Opt::Full_List) {
        const int kind = pragma_at(p);
        if (kind == List_On)
          Listing_On = true;
        else if (kind == List_Off)
          Listing_On = false;
      }
      continue;
    }
    const int kind = Opt::Full_List ? pragma_at(p) : -1;
    if (kind == List_On) {
      write_number();
      Listing_On = true;
    }
    if (Listing_On || kind == List_Off) {
      write_number();
      Output::Write_Character(c);
      if (kind == Page)
        Output::Write_Character('\f');
    }
    if (kind == List_Off)
      Listing_On = false;
  }
  // A line of which nothing was shown must not leave an empty line in the output.
  if (wrote)
    Output::Write_End_Of_Line_Keeping_Blanks();
}

} // namespace Errout
