// The preprocessor voleprep: its start-up units, then Voleprep.Main.
#include "ada/frontend/erroutc.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/types.h"
#include "ada/prep/voleprep.h"
#include "ada/rtl/startup.h"

// Hands the process arguments to System::Startup::Run together with a table of unit procedures and
// Voleprep::Main as the main procedure, and returns its result as the exit status. The second
// field of each table entry is null.
int main(int argc, char** argv, char** envp) {
  static constexpr System::Startup::Unit units[] = {
      {Types::Initialize, nullptr}, {Namet::Start, nullptr},      {Snames::Elaborate, nullptr},
      {Stringt::Start, nullptr},    {Osint::Initialize, nullptr}, {Sinput::Initialize, nullptr},
      {Erroutc::Start, nullptr},
  };
  return System::Startup::Run(argc, argv, envp, units, Voleprep::Main);
}
