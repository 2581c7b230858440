// The library lister volels: its start-up units, then Volels.Main.
#include "ada/frontend/ali.h"
#include "ada/frontend/fmap.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/types.h"
#include "ada/ls/volels.h"
#include "ada/rtl/startup.h"

namespace {

// Has the shape of a unit's start-up routine, so that naming the program can be one more entry in
// main's table.
void Start_Program() {
  Osint::Set_Program(Osint::Volels);
}

} // namespace

int main(int argc, char** argv, char** envp) {
  // Start_Program stands directly after Osint::Initialize, the unit whose state it sets; keep that
  // order when an entry is added.
  static constexpr System::Startup::Unit units[] = {
      {Types::Initialize, nullptr}, {Namet::Start, nullptr},       {Snames::Elaborate, nullptr},
      {Stringt::Start, nullptr},    {Osint::Initialize, nullptr},  {Start_Program, nullptr},
      {Fmap::Initialize, nullptr},  {Sinput::Initialize, nullptr}, {ALI::Initialize, nullptr},
  };
  return System::Startup::Run(argc, argv, envp, units, Volels::Main);
}
