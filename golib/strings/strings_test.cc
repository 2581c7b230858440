// String functions with Go's edge results.
#include "golib/container/heap/heap.h"
#include "golib/sort/sort.h"
#include "golib/strings/strings.h"

#include <gtest/gtest.h>

namespace golib::strings {
namespace {

using list = std::vector<std::string>;

// Pins the edge results of splitting: an empty string still has one field under Split, a limit
// leaves the rest undivided, and Fields never yields empty pieces.
TEST(StringsTest, SplitJoinFields) {
  EXPECT_EQ(Split("", ","), list{""});
  EXPECT_EQ(Split("a,b,,c", ","), (list{"a", "b", "", "c"}));
  EXPECT_EQ(Split("a\xc3\xa4", ""), (list{"a", "\xc3\xa4"}));
  EXPECT_EQ(SplitN("a,b,c", ",", 2), (list{"a", "b,c"}));
  EXPECT_TRUE(SplitN("a,b", ",", 0).empty());
  EXPECT_EQ(SplitAfter("a,b", ","), (list{"a,", "b"}));
  // C2 85 is U+0085, which counts as white space. The literal is broken in two because the hex
  // escape would otherwise swallow the following c as another digit.
  EXPECT_EQ(Fields("  a \t b\xc2\x85"
                   "c\n"),
            (list{"a", "b", "c"}));
  EXPECT_TRUE(Fields("   ").empty());
  EXPECT_EQ(Join({"a", "b"}, ", "), "a, b");
  auto [before, after, found] = Cut("k=v=w", "=");
  EXPECT_EQ(before, "k");
  EXPECT_EQ(after, "v=w");
  EXPECT_TRUE(found);
}

TEST(StringsTest, TrimCaseReplace) {
  // The no-break space sits between ASCII spaces, so both the ASCII loops and the rune-based trim
  // have to work.
  EXPECT_EQ(TrimSpace("\t a b \xc2\xa0\n"), "a b");
  EXPECT_EQ(Trim("xxaxx", "x"), "a");
  EXPECT_EQ(TrimLeft("\xc3\xa4\xc3\xa4"
                     "a",
                     "\xc3\xa4"),
            "a");
  EXPECT_EQ(TrimPrefix("gopher", "go"), "pher");
  EXPECT_EQ(TrimSuffix("a.go", ".go"), "a");
  EXPECT_EQ(ToUpper("h\xc3\xa4t"), "H\xc3\x84T");
  EXPECT_EQ(ToLower("ABC"), "abc");
  // The two arguments differ in byte length, so comparing sizes first would wrongly reject them.
  EXPECT_TRUE(EqualFold("Go\xe2\x84\xaa", "GOk")); // KELVIN SIGN folds to k
  EXPECT_FALSE(EqualFold("a", "ab"));
  EXPECT_TRUE(EqualFold("CON", "con"));
  EXPECT_TRUE(EqualFold("Zz", "zZ"));
  // Only letters fold: the bytes 0x20 apart around them do not.
  EXPECT_FALSE(EqualFold("@", "`"));
  EXPECT_FALSE(EqualFold("[", "{"));
  EXPECT_FALSE(EqualFold("1", "\x11"));
  EXPECT_TRUE(EqualFold("\xc5\xbf", "S")); // LONG S folds to s
  EXPECT_EQ(Replace("aaa", "a", "b", 2), "bba");
  EXPECT_EQ(ReplaceAll("ab", "", "-"), "-a-b-");
  EXPECT_EQ(Count("cheese", "e"), 3u);
  EXPECT_EQ(Count("five", ""), 5u);
  // The result is a byte offset, and the rune is found by value, not by its encoded bytes.
  EXPECT_EQ(IndexRune("h\xc3\xa4t", 0xE4), 1);
  EXPECT_EQ(LastIndex("go gopher", "go"), 3);
  EXPECT_EQ(Repeat("ab", 3), "ababab");
  EXPECT_EQ(Replacer({{"&", "&amp;"}, {"<", "&lt;"}}).Replace("a<&b"), "a&lt;&amp;b");
  EXPECT_EQ(Title("hello wide world"), "Hello Wide World");
}

// Supplies the operations the heap functions work through. Less puts the smallest value first.
// Push and Pop touch only the end of the vector and leave ordering to the heap code; Pop needs a
// nonempty vector.
struct intHeap {
  std::vector<int> v;
  size_t Len() const { return v.size(); }
  bool Less(size_t i, size_t j) const { return v[i] < v[j]; }
  void Swap(size_t i, size_t j) { std::swap(v[i], v[j]); }
  void Push(int x) { v.push_back(x); }
  int Pop() {
    int x = v.back();
    v.pop_back();
    return x;
  }
};

TEST(ContainersTest, HeapAndSort) {
  intHeap h{{5, 2, 8}};
  heap::Init(h);
  heap::Push(h, 3);
  heap::Push(h, 1);
  // Change the element holding 8 and restore the order.
  size_t at = static_cast<size_t>(std::find(h.v.begin(), h.v.end(), 8) - h.v.begin());
  // Writing to the vector directly breaks the heap order, so Fix must run before any other heap
  // call.
  h.v[at] = 0;
  heap::Fix(h, at);
  // Removes the last slot, leaving four of the five elements. The new 0 is the minimum and sits at
  // the root, so it survives to be popped first.
  EXPECT_EQ(heap::Remove(h, h.Len() - 1) >= 0, true);
  std::vector<int> order;
  while (h.Len() > 0)
    order.push_back(heap::Pop(h));
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], 0);

  list names = {"b", "c", "a"};
  sort::Strings(names);
  EXPECT_EQ(names, (list{"a", "b", "c"}));
  // The binary search needs the sorted order made above.
  EXPECT_EQ(sort::SearchStrings(names, "b"), 1u);
  // 7 * 7 = 49 falls short and 8 * 8 = 64 does not, so 8 is the first index that holds.
  EXPECT_EQ(sort::Search(100, [](size_t i) { return i * i >= 50; }), 8u);
  std::vector<std::pair<int, int>> pairs = {{1, 0}, {0, 1}, {1, 2}, {0, 3}};
  // The second members record the input order, so the result shows that equal keys keep it.
  sort::SliceStable(pairs, [](auto& a, auto& b) { return a.first < b.first; });
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{0, 1}, {0, 3}, {1, 0}, {1, 2}}));
}

} // namespace
} // namespace golib::strings
