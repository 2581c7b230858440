// The containers through the operations the Ada units call: bucket order of the fixed
// table, growth of the map, the sets, the lists with every misuse and its exception, and the
// heap sort.
#include "ada/rtl/dynamic_htables.h"
#include "ada/rtl/heap_sort.h"
#include "ada/rtl/htable.h"
#include "ada/rtl/lists.h"
#include "ada/rtl/sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Ada::Exceptions::Exception_Id;
using Ada::Exceptions::Exception_Name;
using Ada::Exceptions::Occurrence;

// The full name of what f raised, or "" when it raised nothing.
std::string Raised_By(const std::function<void()>& f) {
  // Only Occurrence is caught, so another kind of exception leaves this helper; a call that raises
  // nothing fails its check, because "" equals no expected name.
  try {
    f();
  } catch (const Occurrence& e) {
    return Exception_Name(e);
  }
  return "";
}

// Hashes a key to itself, so the bucket is the key modulo the bucket count and the tests can
// predict the iteration order.
struct Identity {
  int64_t operator()(int key) const { return key; }
};

TEST(SimpleHTable, SharedBucketNewestFirstAndNegativeKeys) {
  // The -1 is what the table answers when it has nothing to give, so no stored value may be -1, or
  // the loops below would stop early.
  Vole::HTable::Simple_HTable<int, int, 1021, Identity> table(-1);
  table.Set(5, 50);
  table.Set(5 + 1021, 51);
  table.Set(5 - 1021, 52); // a negative key lands in the same bucket
  table.Set(3, 30);
  EXPECT_EQ(table.Get(5 + 1021), 51);
  EXPECT_EQ(table.Get(7), -1);
  // Buckets in order, each chain from its newest entry.
  std::vector<int> order;
  for (int e = table.Get_First(); e != -1; e = table.Get_Next())
    order.push_back(e);
  // Bucket 3 comes before bucket 5, where the keys 5, 1026 and -1016 meet because each leaves 5
  // modulo 1021; the last one set, with value 52, heads that chain.
  EXPECT_EQ(order, (std::vector<int>{30, 52, 51, 50}));
  table.Set(5, 55); // replacing keeps the position
  table.Remove(5 + 1021);
  order.clear();
  for (int e = table.Get_First(); e != -1; e = table.Get_Next())
    order.push_back(e);
  EXPECT_EQ(order, (std::vector<int>{30, 52, 55}));
  table.Reset();
  EXPECT_EQ(table.Get_First(), -1);
  EXPECT_FALSE(table.Present(3));
}

constexpr char Map_Name[] = "ALI.SIG_MAP";
using Map = Vole::Dynamic_HTables::Dynamic_Hash_Table<Map_Name, int, int, Identity>;

TEST(DynamicHTable, DoublesAbovePointFivePerBucket) {
  Map map(500, 0);
  for (int i = 1; i <= 750; ++i)
    map.Put(i, i * 2);
  // Growth needs Count * 2 > Buckets * 3: 750 entries give 1500 against 1500, which is not more,
  // while the 751st gives 1502 and doubles the buckets.
  EXPECT_EQ(map.Bucket_Count(), 500u);
  map.Put(751, 1502);
  EXPECT_EQ(map.Bucket_Count(), 1000u);
  EXPECT_EQ(map.Size(), 751u);
  // Growing chains each entry again under the new bucket count, so reading all of them back shows
  // that none was lost or left in its old bucket.
  for (int i = 1; i <= 751; ++i)
    ASSERT_EQ(map.Get(i), i * 2) << i;
  EXPECT_EQ(map.Get(9999), 0); // the no-value value
  map.Put(3, 7);               // replacing does not count
  EXPECT_EQ(map.Size(), 751u);
  map.Delete(3);
  EXPECT_FALSE(map.Contains(3));
  EXPECT_EQ(map.Size(), 750u);
}

TEST(DynamicHTable, IterationAndMisuse) {
  // With 4 buckets, keys 1 and 5 share bucket 1 and key 2 goes to bucket 2.
  Map map(4, 0);
  for (int key : {1, 5, 2})
    map.Put(key, key);
  std::vector<int> keys;
  {
    // Making the iterator locks the map at once, before the first Next. The lock ends inside the
    // Next that returns the last key, so the extra Next below raises without lowering the iterator
    // count a second time.
    auto it = map.Iterate();
    EXPECT_EQ(Raised_By([&] { map.Put(9, 9); }), "ALI.SIG_MAP.ITERATED");
    EXPECT_EQ(Raised_By([&] { map.Delete(1); }), "ALI.SIG_MAP.ITERATED");
    while (it.Has_Next())
      keys.push_back(it.Next());
    EXPECT_EQ(Raised_By([&] { it.Next(); }), "VOLE.ITERATOR_EXHAUSTED");
  }
  EXPECT_EQ(keys, (std::vector<int>{5, 1, 2})); // bucket 1 holds 5 then 1
  map.Put(9, 9);                                // the exhausted iterator no longer locks the map
  map.Destroy();
  EXPECT_FALSE(map.Present());
  EXPECT_EQ(Raised_By([&] { map.Get(1); }), "ALI.SIG_MAP.NOT_CREATED");
  EXPECT_EQ(Raised_By([&] { map.Put(1, 1); }), "ALI.SIG_MAP.NOT_CREATED");
}

// Deleted entries leave their places to later ones; values that own memory are released by
// Delete, Reset and the destructor alike (the sanitizer run checks for leaks and reuse).
TEST(DynamicHTable, ReusesPlacesOfDeletedEntries) {
  using String_Map =
      Vole::Dynamic_HTables::Dynamic_Hash_Table<Map_Name, int, std::string, Identity>;
  String_Map map(8, "none");
  const auto text = [](int i) {
    // Forty letters and a number are too long for the short-string buffer of the usual libraries,
    // so each value owns heap memory and a missed destructor call shows up as a leak.
    return std::string(40, static_cast<char>('a' + i % 26)) + std::to_string(i);
  };
  for (int i = 1; i <= 5000; ++i)
    map.Put(i, text(i));
  // Deleting the odd keys frees 2500 places, which the 2500 new keys below take from the free list
  // before any block is touched; Size comes back to 5000.
  for (int i = 1; i <= 5000; i += 2)
    map.Delete(i);
  for (int i = 5001; i <= 7500; ++i)
    map.Put(i, text(i));
  EXPECT_EQ(map.Size(), 5000u);
  for (int i = 1; i <= 7500; ++i)
    ASSERT_EQ(map.Get(i), i <= 5000 && i % 2 == 1 ? "none" : text(i)) << i;
  map.Reset();
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_EQ(map.Get(2), "none");
  // Stores a text other than the one key 2 had before Reset, so a leftover value could not pass
  // for the new one.
  map.Put(2, text(3));
  EXPECT_EQ(map.Get(2), text(3));
}

constexpr char Set_Name[] = "BINDO.GRAPHS.LGV_SETS";

TEST(MembershipSet, InsertDeleteIterate) {
  Vole::Sets::Membership_Set<Set_Name, int, Identity> set(2);
  // Ten inserts bring only the values 0 to 3; the six repeats must leave the size alone.
  for (int i = 0; i < 10; ++i)
    set.Insert(i % 4);
  EXPECT_EQ(set.Size(), 4u);
  EXPECT_TRUE(set.Contains(3));
  set.Delete(3);
  EXPECT_FALSE(set.Contains(3));
  auto it = set.Iterate();
  EXPECT_EQ(Raised_By([&] { set.Insert(8); }), "BINDO.GRAPHS.LGV_SETS.ITERATED");
  int seen = 0;
  while (it.Has_Next()) {
    it.Next();
    ++seen;
  }
  EXPECT_EQ(seen, 3);
}

constexpr char List_Name[] = "BINDO.GRAPHS.LGV_LISTS";
using List = Vole::Lists::Doubly_Linked_List<List_Name, int>;

// Runs the iterator to its end, which also unlocks the list; leaving the loop early would make the
// caller's next change raise ITERATED.
std::vector<int> Contents(List& list) {
  std::vector<int> out;
  for (auto it = list.Iterate(); it.Has_Next();)
    out.push_back(it.Next());
  return out;
}

TEST(DoublyLinkedList, Operations) {
  List list;
  list.Append(2);
  list.Append(4);
  list.Prepend(1);
  // The first argument is the element to look for, the second the new one: 1 2 4 becomes 1 2 3 4,
  // then gets 0 in front and 5 at the end.
  list.Insert_After(2, 3);
  list.Insert_Before(1, 0);
  list.Insert_After(4, 5);
  EXPECT_EQ(Contents(list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(list.First(), 0);
  EXPECT_EQ(list.Last(), 5);
  list.Delete(3);
  list.Delete(42); // absent: nothing happens
  list.Delete_First();
  list.Delete_Last();
  EXPECT_EQ(Contents(list), (std::vector<int>{1, 2, 4}));
  EXPECT_TRUE(list.Contains(4));
  EXPECT_EQ(list.Size(), 3u);
}

// Equality looks at Key alone, so an element can be found or deleted with a value whose Text
// differs.
struct Record {
  int Key;
  std::string Text;
  bool operator==(const Record& other) const { return Key == other.Key; }
};
constexpr char Record_List_Name[] = "ERROUTC.PRETTY_EMITTER.LINES_LISTS";

TEST(DoublyLinkedList, RecordsCompareByTheirEquality) {
  Vole::Lists::Doubly_Linked_List<Record_List_Name, Record> lines;
  lines.Append({1, "one"});
  lines.Append({2, "two"});
  EXPECT_TRUE(lines.Contains({2, ""}));
  lines.Delete({1, "whatever"});
  EXPECT_EQ(lines.First().Text, "two");
}

TEST(DoublyLinkedList, EachMisuseRaisesItsError) {
  List list;
  // Action refers to the list by reference and runs only when a loop calls it, so what counts is
  // the state of the list at that loop, not where the table is written.
  struct Misuse {
    const char* What;
    std::function<void()> Action;
    const char* Raised;
  };
  const Misuse empty_cases[] = {
      {"First", [&] { list.First(); }, "BINDO.GRAPHS.LGV_LISTS.LIST_EMPTY"},
      {"Last", [&] { list.Last(); }, "BINDO.GRAPHS.LGV_LISTS.LIST_EMPTY"},
      {"Delete_First", [&] { list.Delete_First(); }, "BINDO.GRAPHS.LGV_LISTS.LIST_EMPTY"},
      {"Delete_Last", [&] { list.Delete_Last(); }, "BINDO.GRAPHS.LGV_LISTS.LIST_EMPTY"},
      {"Insert_After", [&] { list.Insert_After(7, 8); },
       "BINDO.GRAPHS.LGV_LISTS.ELEMENT_NOT_FOUND"},
      {"Insert_Before", [&] { list.Insert_Before(7, 8); },
       "BINDO.GRAPHS.LGV_LISTS.ELEMENT_NOT_FOUND"},
  };
  for (const Misuse& m : empty_cases)
    EXPECT_EQ(Raised_By(m.Action), m.Raised) << m.What;

  list.Append(1);
  list.Append(2);
  // Stays active and unadvanced through the loop below, so each change is refused and the list
  // keeps its two elements.
  auto it = list.Iterate();
  const Misuse iterating_cases[] = {
      {"Append", [&] { list.Append(3); }, "BINDO.GRAPHS.LGV_LISTS.ITERATED"},
      {"Prepend", [&] { list.Prepend(3); }, "BINDO.GRAPHS.LGV_LISTS.ITERATED"},
      {"Delete", [&] { list.Delete(1); }, "BINDO.GRAPHS.LGV_LISTS.ITERATED"},
      {"Destroy", [&] { list.Destroy(); }, "BINDO.GRAPHS.LGV_LISTS.ITERATED"},
  };
  for (const Misuse& m : iterating_cases)
    EXPECT_EQ(Raised_By(m.Action), m.Raised) << m.What;
  // Two calls hand out both elements and end the iteration; without them the Destroy below would
  // raise ITERATED, as it did in the table above.
  it.Next();
  it.Next();
  EXPECT_EQ(Raised_By([&] { it.Next(); }), "VOLE.ITERATOR_EXHAUSTED");

  list.Destroy();
  const Misuse destroyed_cases[] = {
      {"Append", [&] { list.Append(3); }, "BINDO.GRAPHS.LGV_LISTS.NOT_CREATED"},
      {"First", [&] { list.First(); }, "BINDO.GRAPHS.LGV_LISTS.NOT_CREATED"},
      {"Size", [&] { list.Size(); }, "BINDO.GRAPHS.LGV_LISTS.NOT_CREATED"},
      {"Iterate", [&] { list.Iterate(); }, "BINDO.GRAPHS.LGV_LISTS.NOT_CREATED"},
  };
  for (const Misuse& m : destroyed_cases)
    EXPECT_EQ(Raised_By(m.Action), m.Raised) << m.What;
}

TEST(HeapSort, SortsAgainstTheStandardSortAndUsesOnlySlotsZeroToN) {
  // The fixed seed gives the same items on each run, so a failure can be repeated.
  std::mt19937 random(42);
  for (int n : {0, 1, 2, 3, 7, 100, 1001}) {
    // Items take slots 1 to n; slot 0 is the extra place the sort may use, and it is left out of
    // both comparisons with the expected order.
    std::vector<int> items(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i)
      items[static_cast<std::size_t>(i)] = static_cast<int>(random() % 50);
    std::vector<int> expected(items.begin() + 1, items.end());
    std::sort(expected.begin(), expected.end());
    bool out_of_range = false;
    auto slot = [&](int i) -> int& {
      // A bad index is noted first and then clamped, so the test can report it without touching
      // memory outside the vector.
      out_of_range |= i < 0 || i > n;
      return items[static_cast<std::size_t>(std::clamp(i, 0, n))];
    };
    // The sort sees only slot numbers; items move and compare through these two callbacks, so
    // every access passes the range check in slot.
    Vole::Heap_Sort::Sort(
        n, [&](int from, int to) { slot(to) = slot(from); },
        [&](int a, int b) { return slot(a) < slot(b); });
    EXPECT_FALSE(out_of_range) << n;
    EXPECT_EQ(std::vector<int>(items.begin() + 1, items.end()), expected) << n;
  }
}

} // namespace
