// The scanner and source-checksum sub-commands of ada-probe (units Scng and ALI.Util):
//   ada-probe scan FILE [--specials CHARS] [--eol-tokens] [--comments] [--ada=V]
//                                  the tokens of FILE, one line each ("Tok_Identifier 1:1
//                                  abc"), with the scanner's messages in between ("msg 1:5:
//                                  TEXT", the template as posted); a source stopped by an
//                                  unrecoverable error ends with "raised NAME". V is 83,
//                                  95, 2005, 2012, 2022 or ext (all extensions)
//   ada-probe checksum [--ada=V] [--style] FILE...   the checksum of each FILE (8 hexadecimal
//   digits),
//                                  "error checksum" for Error_Checksum, the messages the
//                                  scans posted (brief lines), for two files whether they
//                                  agree, and the language version after the last; --style
//                                  turns style checking on (tabs, comments, line length)
//   ada-probe stale ALI... [-m] [-v] [-t] [--no-check] [--all-sources] [--read-only]
//                  [--table] [--withed] [--terse] [--unnamed-first]
//                                  reads the library files (tables reset first), fills the
//                                  source table for each and asks for the first stale
//                                  source of the first; -m minimal recompilation, -v
//                                  verbose, -t the debug flag t; --table dumps the source
//                                  table, --withed reads the withed library files of the
//                                  first instead (then the ALIs count and the binder counts);
//                                  --unnamed-first gives the first D line no source file
//                                  before the filling, as a line whose name was lost
#include "ada_probe_args.h"

#include "ada/frontend/ali.h"
#include "ada/frontend/ali_util.h"
#include "ada/frontend/binderr.h"
#include "ada/frontend/csets.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/errutil.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/scng.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/stylesw.h"
#include "ada/frontend/uintp.h"
#include "ada/frontend/urealp.h"
#include "ada/rtl/exceptions.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Ada_Probe_Scan {

namespace {

using Ada_Probe_Args::Args_Type;
using Ada_Probe_Args::Print;
using Types::Source_Ptr;

std::string Location(Source_Ptr p) {
  return std::to_string(Sinput::Physical_Line_Number(p)) + ":" +
         std::to_string(Sinput::Column_Number_Of(p));
}

// The probe's instance: every message is printed where it is posted.
struct Printing_Callbacks {
  static void Error_Msg(std::string_view msg, Source_Ptr loc) {
    Print("msg " + Location(loc) + ": " + std::string(msg));
  }
  static void Error_Msg_S(std::string_view msg) { Error_Msg(msg, Scans::Scan_Ptr); }
  static void Error_Msg_SC(std::string_view msg) { Error_Msg(msg, Scans::Scan_Ptr); }
  static void Error_Msg_Ada_2022_Feature(std::string_view feature, Source_Ptr loc) {
    if (Opt::Ada_Version < Opt::Ada_2022)
      Error_Msg("[Ada 2022 feature] " + std::string(feature), loc);
  }
  static void Error_Msg_Language_Extension(std::string_view feature, Source_Ptr loc) {
    if (Opt::Ada_Version < Opt::Ada_With_Core_Extensions)
      Error_Msg("[language extension] " + std::string(feature), loc);
  }
  static bool Underline_Start_Allowed(Source_Ptr) { return false; }
};
using Probe_Scanner = Scng::Scanner<Printing_Callbacks>;

bool Ada_Option(const std::string& arg) {
  if (arg.rfind("--ada=", 0) != 0)
    return false;
  std::string v = arg.substr(6);
  Opt::Ada_Version = v == "83"     ? Opt::Ada_83
                     : v == "95"   ? Opt::Ada_95
                     : v == "2005" ? Opt::Ada_2005
                     : v == "2012" ? Opt::Ada_2012
                     : v == "2022" ? Opt::Ada_2022
                     : v == "ext"  ? Opt::Ada_With_All_Extensions
                                   : (Ada_Probe_Args::Usage("unknown version " + v), Opt::Ada_83);
  return true;
}

// The characters of a string literal, a wide one as ["hhhh"].
std::string String_Image(Types::Int s) {
  std::string image;
  for (Types::Int i = 1; i <= Stringt::String_Length(s); ++i) {
    Types::Char_Code c = Stringt::String_Char_At(s, i);
    if (c <= 255) {
      image += static_cast<char>(c);
    } else {
      char form[16];
      std::snprintf(form, sizeof form, "[\"%04X\"]", c);
      image += form;
    }
  }
  return image;
}

std::string Token_Line() {
  using namespace Scans;
  std::string line = std::string(Token_Type_Images[Token]) + " " + Location(Token_Ptr);
  switch (Token) {
  case Tok_Identifier:
  case Tok_Operator_Symbol:
    line += " " + Namet::Name_As_String(Token_Name);
    break;
  case Tok_Integer_Literal:
    line += " " + Uintp::Uint_Image_String(Scng::Int_Literal_Value(), Uintp::Uint_Format::Decimal);
    break;
  case Tok_String_Literal:
    line += " \"" + String_Image(Scng::String_Literal_Id) + "\"";
    break;
  case Tok_Char_Literal:
    line += " " + std::to_string(Scng::Character_Code);
    break;
  case Tok_Special:
    line += std::string(" '") + Scng::Special_Character + "'";
    break;
  default:
    break;
  }
  return line;
}

void Scan_Command(const Args_Type& args) {
  std::string file;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--specials") {
      for (char c : Ada_Probe_Args::Operand(args, i))
        Probe_Scanner::Set_Special_Character(c);
    } else if (args[i] == "--eol-tokens") {
      Probe_Scanner::Set_End_Of_Line_As_Token(true);
    } else if (args[i] == "--comments") {
      Probe_Scanner::Set_Comment_As_Token(true);
    } else if (!Ada_Option(args[i])) {
      file = args[i];
    }
  }
  Sinput::Source_File_Index x = Sinput::C::Load_File(file);
  if (x <= 0)
    Ada_Probe_Args::Usage("cannot load " + file);
  Probe_Scanner::Initialize_Scanner(x);
  try {
    do {
      Probe_Scanner::Scan_Token();
      Print(Token_Line());
    } while (Scans::Token != Scans::Tok_Eof);
  } catch (const Ada::Exceptions::Occurrence& e) {
    if (e.Id != Types::Unrecoverable_Error)
      throw;
    Print("raised " + Ada::Exceptions::Exception_Name(e));
  }
}

std::string Checksum_Image(Types::Word w) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", w);
  return text;
}

void Checksum_Command(const Args_Type& args) {
  std::vector<Types::Word> sums;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (Ada_Option(args[i]))
      continue;
    if (args[i] == "--style") {
      // Style checking on, with the tab, comment and line-length checks.
      Opt::Style_Checking = true;
      Stylesw::Style_Check_Horizontal_Tabs = true;
      Stylesw::Style_Check_Comments = true;
      Stylesw::Comment_Spacing = 2;
      Stylesw::Style_Check_Max_Line_Length = true;
      Stylesw::Max_Line_Length = 79;
      continue;
    }
    Types::Word w =
        ALI::Util::Compute_Source_Checksum(Namet::Lookup_Or_Enter_Name_From_String(args[i]));
    sums.push_back(w);
    Print(args[i] + " " + Checksum_Image(w) +
          (w == ALI::Util::Error_Checksum ? " error checksum" : ""));
  }
  // What the checksum scanner posted (the language-version messages), as brief lines.
  Opt::Brief_Messages = true;
  Errutil::Finalize("input");
  if (sums.size() == 2)
    Print(std::string("agree ") + (ALI::Util::Checksums_Agree(sums[0], sums[1]) ? "1" : "0"));
  Print("version " + std::to_string(Opt::Ada_Version));
}

std::string Stamp_Image(const Types::Time_Stamp& t) {
  return std::string(t.data(), t.size());
}

void Dump_Source_Table() {
  for (ALI::Util::Source_Id s = 1; s <= ALI::Util::Source.Last(); ++s) {
    const ALI::Util::Source_Record& r = ALI::Util::Source[s];
    Print("Source(" + std::to_string(s) + ") " + Namet::Name_As_String(r.Source_File) + " stamp " +
          Stamp_Image(r.Stamp) + " found " + std::to_string(r.Source_Found) + " from " +
          Namet::Name_As_String(r.Stamp_File) + " stamps_match " +
          std::to_string(r.All_Timestamps_Match) + " checksums_match " +
          std::to_string(r.All_Checksums_Match) + " checksum " + Checksum_Image(r.Checksum));
  }
}

void Stale_Command(const Args_Type& args) {
  std::vector<std::string> files;
  bool read_only = false, table = false, withed = false, unnamed_first = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-m")
      Opt::Minimal_Recompilation = true;
    else if (a == "-v")
      Opt::Verbose = true;
    else if (a == "-t")
      Debug::Debug_Flag_T = true;
    else if (a == "--no-check")
      Opt::Check_Source_Files = false;
    else if (a == "--all-sources")
      Opt::Require_All_Sources = true;
    else if (a == "--read-only")
      read_only = true;
    else if (a == "--table")
      table = true;
    else if (a == "--withed")
      withed = true;
    else if (a == "--terse")
      Opt::Terse_Messages = true;
    else if (a == "--unnamed-first")
      unnamed_first = true;
    else
      files.push_back(a);
  }
  if (files.empty())
    Ada_Probe_Args::Usage("stale ALI...");
  Binderr::Initialize_Binderr();
  ALI::Reset_ALI_Tables();
  ALI::Util::Reset_Source_Table();
  std::vector<ALI::ALI_Id> ids;
  for (const std::string& f : files) {
    Types::Name_Id name = Namet::Lookup_Or_Enter_Name_From_String(f);
    Osint::Text_Buffer text = Osint::Find_And_Read_Library_Info(name, true);
    ids.push_back(ALI::Scan_ALI(name, text, false));
  }
  if (withed) {
    ALI::Util::Read_Withed_ALIs(ids[0]);
    Print("ALIs " + std::to_string(ALI::ALIs.Last()) + " errors " +
          std::to_string(Binderr::Errors_Detected));
    return;
  }
  if (unnamed_first)
    ALI::Sdep[ALI::ALIs[ids[0]].First_Sdep].Source_File = Types::No_Name;
  for (ALI::ALI_Id id : ids)
    ALI::Util::Fill_Source_Table(id);
  if (table)
    Dump_Source_Table();
  Types::Name_Id stale = ALI::Util::First_Stale_Source(ids[0], read_only);
  Print("stale " + (stale == Types::No_Name ? std::string("none") : Namet::Name_As_String(stale)));
  const ALI::ALI_Record& a = ALI::ALIs[ids[0]];
  for (ALI::Sdep_Id d = a.First_Sdep; d <= a.Last_Sdep; ++d)
    Print("D " +
          (ALI::Sdep[d].Source_File == Types::No_Name
               ? std::string("<no file>")
               : Namet::Name_As_String(ALI::Sdep[d].Source_File)) +
          " " + Stamp_Image(ALI::Sdep[d].Time_Stamp));
}

} // namespace

// Runs the sub-command when it is one of the scanner's; false otherwise.
bool Command(const Args_Type& args) {
  const std::string& command = args[0];
  if (command != "scan" && command != "checksum" && command != "stale")
    return false;
  Scng::Initialize_Tables();
  if (command == "scan")
    Scan_Command(args);
  else if (command == "checksum")
    Checksum_Command(args);
  else
    Stale_Command(args);
  return true;
}

} // namespace Ada_Probe_Scan
