// The build-products cleaner voleclean: its start-up units, then Clean.Main.
#include "ada/clean/clean.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/fmap.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/types.h"
#include "ada/make/make_util.h"
#include "ada/rtl/startup.h"

namespace {

// Gives System::Startup::Run a constant table of start-up units and Clean::Main as the program to
// run, and returns its result as the process status. Start_Program is itself an entry, placed
// after Osint::Initialize because it sets Osint's program kind, here Osint::Make.
void Start_Program() {
  Osint::Set_Program(Osint::Make);
}

} // namespace

int main(int argc, char** argv, char** envp) {
  static constexpr System::Startup::Unit units[] = {
      {Types::Initialize, nullptr},   {Namet::Start, nullptr},       {Snames::Elaborate, nullptr},
      {Stringt::Start, nullptr},      {Osint::Initialize, nullptr},  {Start_Program, nullptr},
      {Fmap::Initialize, nullptr},    {Sinput::Initialize, nullptr}, {ALI::Initialize, nullptr},
      {Makeutl::Initialize, nullptr},
  };
  return System::Startup::Run(argc, argv, envp, units, Clean::Main);
}
