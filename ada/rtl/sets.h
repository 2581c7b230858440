// Hash sets (unit Vole::Sets): membership over the growing chained map of
// Vole::Dynamic_HTables, created with an initial bucket count. Misuse raises the exceptions
// of the underlying map, named after the set (Name "BINDO.GRAPHS.LGV_SETS" gives
// "BINDO.GRAPHS.LGV_SETS.ITERATED").
#pragma once

#include "ada/rtl/dynamic_htables.h"

namespace Vole::Sets {

template <const char* Name, typename Element, typename Hash,
          typename Equal = std::equal_to<Element>>
class Membership_Set {
  using Map = Dynamic_HTables::Dynamic_Hash_Table<Name, Element, bool, Hash, Equal>;

public:
  static constexpr Ada::Exceptions::Exception_Id Not_Created = Map::Not_Created;
  static constexpr Ada::Exceptions::Exception_Id Iterated = Map::Iterated;
  using Iterator = typename Map::Iterator;

  explicit Membership_Set(std::size_t initial_size, Hash hash = Hash(), Equal equal = Equal())
      : Members(initial_size, false, hash, equal) {}

  void Insert(const Element& element) { Members.Put(element, true); }
  void Delete(const Element& element) { Members.Delete(element); }
  bool Contains(const Element& element) const { return Members.Contains(element); }
  std::size_t Size() const { return Members.Size(); }
  bool Is_Empty() const { return Members.Is_Empty(); }
  bool Present() const { return Members.Present(); }
  void Reset() { Members.Reset(); }
  void Destroy() { Members.Destroy(); }
  Iterator Iterate() { return Members.Iterate(); }

private:
  Map Members;
};

} // namespace Vole::Sets
