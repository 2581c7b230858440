// The file-name cruncher volekr: prints the shortened form of a file name that the toolset
// uses where file names are limited in length, by the shared crunching routine.
//
//   volekr filename[.extension] [krunch-count]
//
// The name part is lower-cased, its dots become '-', and it is crunched to the count (8 by
// default, 0 for no limit); the extension is printed back unchanged.
#include "ada/frontend/krunch.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/types.h"
#include "ada/frontend/version_info.h"
#include "ada/make/switch.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/startup.h"

#include <cctype>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Volekr {

namespace CL = Ada::Command_Line;

// This platform gives no maximum file-name length of its own.
constexpr Types::Int Default_Krunch_Count = 8;

void Usage() {
  Output::Write_Text_Line("Usage: volekr  filename[.extension]  [krunch-count]");
}

// The count "1 2" is 12: blanks anywhere are ignored. Empty when a character is neither a
// digit nor a blank, or when the number does not fit.
std::optional<Types::Int> Scan_Count(std::string_view text) {
  Types::Int value = 0;
  for (unsigned char c : text) {
    if (c == ' ')
      continue;
    if (!std::isdigit(c))
      return std::nullopt;
    if (value > (std::numeric_limits<Types::Int>::max() - (c - '0')) / 10)
      return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

void Main() {
  Output::Use_Standard_Output();
  const int count = CL::Argument_Count();
  bool version = false, help = false;
  for (int j = 1; j <= count; ++j) {
    version |= CL::Argument(j) == "--version";
    help |= CL::Argument(j) == "--help";
  }
  if (version) {
    Switch::Show_Version_Banner("VOLEKR", "1992", Version_Info::Version_String());
    Output::Write_Text_Line(Version_Info::Free_Software_Notice());
    return;
  }
  if (help) {
    Usage();
    Output::Write_End_Of_Line();
    Output::Write_Text_Line("Report bugs to " KOB_BUG_REPORT_URL);
    return;
  }
  if (count < 1 || count > 2) {
    Usage();
    CL::Set_Exit_Status(1);
    return;
  }

  Types::Int max_length = Default_Krunch_Count;
  if (count == 2) {
    const std::optional<Types::Int> value = Scan_Count(CL::Argument(2));
    if (!value) {
      Output::Use_Standard_Error();
      Output::Write_Text_Line("Illegal argument for krunch-count");
      CL::Set_Exit_Status(1);
      return;
    }
    max_length = *value == 0 ? std::numeric_limits<Types::Int>::max() : *value;
  }

  const std::string_view argument = CL::Argument(1);
  const std::size_t dot = argument.rfind('.');
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : argument.substr(dot);
  std::vector<char> name(argument.begin(), argument.begin() + (argument.size() - extension.size()));
  for (char& c : name)
    c = c == '.' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  Types::Nat length = static_cast<Types::Nat>(name.size());
  Krunch::Crunch_File_Name(name, length, max_length, false);
  Output::Write_String(std::string_view(name.data(), static_cast<std::size_t>(length)));
  Output::Write_String(extension);
  Output::Write_End_Of_Line();
}

} // namespace Volekr

int main(int argc, char** argv, char** envp) {
  static constexpr System::Startup::Unit units[] = {
      {Types::Initialize, nullptr},
      {Namet::Start, nullptr},
      {Osint::Initialize, nullptr},
  };
  return System::Startup::Run(argc, argv, envp, units, Volekr::Main);
}
