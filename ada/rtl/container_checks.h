// The misuse checks shared by the containers of Vole::Dynamic_HTables and Vole::Lists: a
// container is created with its object and destroyed by Destroy, after which any use raises
// Not_Created; while one of its iterators is active (made and not yet exhausted) a change
// raises Iterated. Both exceptions are named after the instance (Name "ALI.SIG_MAP" gives
// "ALI.SIG_MAP.NOT_CREATED").
#pragma once

#include "ada/rtl/exceptions.h"

namespace Vole::Container_Checks {

template <const char* Name> class Guarded {
public:
  static constexpr Ada::Exceptions::Exception_Data Not_Created_Data{Name, "NOT_CREATED"};
  static constexpr Ada::Exceptions::Exception_Data Iterated_Data{Name, "ITERATED"};
  static constexpr Ada::Exceptions::Exception_Id Not_Created = &Not_Created_Data;
  static constexpr Ada::Exceptions::Exception_Id Iterated = &Iterated_Data;

  bool Present() const { return Created; }

protected:
  void Check_Created() const {
    if (!Created)
      Ada::Exceptions::Raise_Exception(Not_Created);
  }
  void Check_Mutable() const {
    Check_Created();
    if (Active_Iterators > 0)
      Ada::Exceptions::Raise_Exception(Iterated);
  }
  void Mark_Destroyed() { Created = false; }
  void Iteration_Started() { ++Active_Iterators; }
  void Iteration_Ended() { --Active_Iterators; }

private:
  int Active_Iterators = 0;
  bool Created = true;
};

} // namespace Vole::Container_Checks
