// The command dispatcher vole.
#include "ada/cmd/volecmd.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/erroutc_sarif_emitter.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/types.h"
#include "ada/make/make_util.h"
#include "ada/rtl/startup.h"

// Passes a constant table of start-up units and Volecmd::Main to System::Startup::Run, whose
// result becomes the process status. Volecmd::Main builds text in Namet's buffer and finds program
// names through Osint, so both have entries here.
int main(int argc, char** argv, char** envp) {
  static constexpr System::Startup::Unit units[] = {
      {Types::Initialize, nullptr},
      {Namet::Start, nullptr},
      {Snames::Elaborate, nullptr},
      {Stringt::Start, nullptr},
      {Osint::Initialize, nullptr},
      {Erroutc::Start, nullptr},
      {Erroutc::SARIF_Emitter::Start, nullptr},
      {Makeutl::Initialize, nullptr},
  };
  return System::Startup::Run(argc, argv, envp, units, Volecmd::Main);
}
