// The start-up shared by the stand-in Ada compiler proper and the closure generator: the Ada
// units they use (names, the file layer and its mapping tables, sources, library files,
// naming, the checksum scanner) started in their dependency order, then the program's own
// unit when it has one, then its main procedure.
#pragma once

#include "ada/frontend/ali.h"
#include "ada/frontend/fmap.h"
#include "ada/frontend/fname_uf.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/scng.h"
#include "ada/frontend/sfn_scan.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/tempdir.h"
#include "ada/frontend/types.h"
#include "ada/rtl/startup.h"

namespace fake_ada {

inline int run_with_ada_units(int argc, char** argv, char** envp, void (*main_procedure)(),
                              void (*own_unit)() = nullptr) {
  static const System::Startup::Unit units[] = {
      {Types::Initialize, nullptr},
      {Namet::Start, nullptr},
      {Snames::Elaborate, nullptr},
      {Stringt::Start, nullptr},
      {Osint::Initialize, nullptr},
      {Fmap::Initialize, nullptr},
      {Tempdir::Initialize, nullptr},
      {Sinput::Initialize, nullptr},
      {ALI::Initialize, nullptr},
      {Fname::UF::Initialize, nullptr},
      {SFN_Scan::Initialize, nullptr},
      {Scng::Initialize_Tables, nullptr},
      {own_unit, nullptr},
  };
  return System::Startup::Run(argc, argv, envp, units, main_procedure);
}

} // namespace fake_ada
