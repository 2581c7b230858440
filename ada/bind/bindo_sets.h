// Membership sets of the graph-based elaboration engine (unit Bindo.Sets): sets of the
// engine's identifiers that iterate in insertion order, so that the vertex and edge numbers
// of the graphs, the traces, the dumps and the cycles found are the same on every run. The
// run-time layer's hash sets iterate by bucket; these keep that table (with its initial
// bucket count, at least 8) only to find members, and a vector of the members in the order
// they came, where a deleted member leaves a hole until the holes outnumber the members.
//
// Misuse raises the set's own exceptions, named after it (Name "BINDO.GRAPHS.LGV_SETS" gives
// "BINDO.GRAPHS.LGV_SETS.NOT_CREATED" after Destroy and "...ITERATED" for a change while an
// iterator is active, that is until it is exhausted); Next past the end raises
// Vole::Iterator_Exhausted.
#pragma once

#include "ada/rtl/container_checks.h"
#include "ada/rtl/dynamic_htables.h"
#include "ada/rtl/exceptions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Bindo::Sets {

// Identifiers hash to their own number.
template <typename Element> struct Identity_Hash {
  int64_t operator()(Element e) const { return static_cast<int64_t>(e); }
};

inline constexpr std::size_t Minimum_Buckets = 8;

// The bucket count of a table sized for REQUESTED entries.
inline std::size_t Buckets_For(int64_t requested) {
  return requested > static_cast<int64_t>(Minimum_Buckets) ? static_cast<std::size_t>(requested)
                                                           : Minimum_Buckets;
}

// ELEMENT is an identifier type (an integer or an enumeration over one) whose members are
// never 0: 0 marks a deleted member's hole.
template <const char* Name, typename Element>
class Membership_Set : public Vole::Container_Checks::Guarded<Name> {
  using Guard = Vole::Container_Checks::Guarded<Name>;
  using Index_Map =
      Vole::Dynamic_HTables::Dynamic_Hash_Table<Name, Element, uint32_t, Identity_Hash<Element>>;
  static constexpr uint32_t Absent = UINT32_MAX;
  static constexpr Element Hole = Element{};

public:
  static constexpr Ada::Exceptions::Exception_Id Not_Created = Guard::Not_Created;
  static constexpr Ada::Exceptions::Exception_Id Iterated = Guard::Iterated;

  explicit Membership_Set(std::size_t initial_size)
      : Index(Buckets_For(static_cast<int64_t>(initial_size)), Absent) {}
  Membership_Set(const Membership_Set&) = delete;
  Membership_Set& operator=(const Membership_Set&) = delete;

  class Iterator {
  public:
    bool Has_Next() const { return Position < Set->Members.size(); }
    Element Next() {
      if (!Has_Next())
        Ada::Exceptions::Raise_Exception(Vole::Iterator_Exhausted);
      Element e = Set->Members[Position++];
      Skip_Holes();
      return e;
    }

  private:
    friend class Membership_Set;
    explicit Iterator(Membership_Set* set) : Set(set) {
      if (Set->Count > 0)
        Set->Iteration_Started();
      Skip_Holes_Quietly();
    }
    void Skip_Holes_Quietly() {
      while (Position < Set->Members.size() && Set->Members[Position] == Hole)
        ++Position;
    }
    void Skip_Holes() {
      Skip_Holes_Quietly();
      if (!Has_Next())
        Set->Iteration_Ended();
    }
    Membership_Set* Set;
    std::size_t Position = 0;
  };

  // A member already present stays where it is. Whether E was added.
  bool Insert(Element e) {
    this->Check_Mutable();
    if (Index.Contains(e))
      return false;
    Index.Put(e, static_cast<uint32_t>(Members.size()));
    Members.push_back(e);
    ++Count;
    return true;
  }

  // An absent member changes nothing.
  void Delete(Element e) {
    this->Check_Mutable();
    uint32_t at = Index.Get(e);
    if (at == Absent)
      return;
    Index.Delete(e);
    Members[at] = Hole;
    --Count;
    if (Members.size() > 2 * Count + 16)
      Compact();
  }

  bool Contains(Element e) const {
    this->Check_Created();
    return Index.Contains(e);
  }
  std::size_t Size() const {
    this->Check_Created();
    return Count;
  }
  bool Is_Empty() const { return Size() == 0; }
  std::size_t Bucket_Count() const {
    this->Check_Created();
    return Index.Bucket_Count();
  }

  Iterator Iterate() {
    this->Check_Created();
    return Iterator(this);
  }

  // Removes every member, at a cost in the number of members: the table keeps its buckets.
  void Clear() {
    this->Check_Mutable();
    for (Element e : Members)
      if (e != Hole)
        Index.Delete(e);
    Members.clear();
    Count = 0;
  }

  // Releases every member; any later use raises Not_Created.
  void Destroy() {
    this->Check_Mutable();
    Index.Destroy();
    Members.clear();
    Members.shrink_to_fit();
    Count = 0;
    this->Mark_Destroyed();
  }

private:
  void Compact() {
    std::size_t to = 0;
    for (Element e : Members)
      if (e != Hole) {
        Index.Put(e, static_cast<uint32_t>(to));
        Members[to++] = e;
      }
    Members.resize(to);
  }

  Index_Map Index;
  std::vector<Element> Members; // in insertion order; Hole where one was deleted
  std::size_t Count = 0;
};

} // namespace Bindo::Sets
