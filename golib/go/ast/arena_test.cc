// The arena rules: lists grow only in the arena a CurrentIn names, arenas end in any order,
// and what a tree holds lives as long as its arena, whichever others come and go, long
// texts included.
#include "golib/go/ast/ast.h"
#include "golib/go/ast/dump.h"
#include "golib/go/ast/fields.h"
#include "golib/go/parser/parser.h"
#include "golib/go/printer/printer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace golib::ast {
namespace {

TEST(ArenaTest, OnlyCurrentInMakesAnArenaCurrent) {
  Arena a, b;
  EXPECT_EQ(Arena::Current(), nullptr) << "making an arena leaves none current";
  {
    Arena::CurrentIn in_a(a);
    EXPECT_EQ(Arena::Current(), &a);
    {
      Arena::CurrentIn in_b(b);
      EXPECT_EQ(Arena::Current(), &b);
      Arena inner; // made while b is current: b stays
      EXPECT_EQ(Arena::Current(), &b);
    }
    EXPECT_EQ(Arena::Current(), &a);
  }
  EXPECT_EQ(Arena::Current(), nullptr);
  // Another thread has its own: none, whatever this one has.
  Arena::CurrentIn in_a(a);
  Arena* there = &a;
  std::thread([&there] { there = Arena::Current(); }).join();
  EXPECT_EQ(there, nullptr);
}

TEST(ArenaTest, AListGrowsOnlyWhereAnArenaIsCurrent) {
  Arena arena;
  CommentGroup* g = arena.New<CommentGroup>();
  EXPECT_THROW(g->List.push_back(arena.New<Comment>()), std::logic_error);
  {
    Arena::CurrentIn in(arena);
    for (int i = 0; i < 5000; ++i) // past the block and the room small lists share
      g->List.push_back(arena.New<Comment>());
  }
  EXPECT_EQ(g->List.size(), 5000u);
  g->List.resize(3); // shortening needs no arena
  EXPECT_EQ(g->List.size(), 3u);
}

// Arenas that end out of order once left a freed one current, and the next list that grew
// wrote into it.
TEST(ArenaTest, ArenasEndInAnyOrder) {
  token::FileSet fset;
  std::string src = "package p\n\nvar a, b = []int{1, 2}, f(x, y)\n";
  auto first = std::make_unique<Arena>();
  auto second = std::make_unique<Arena>();
  // No objects: a copy shares them with its original.
  const unsigned mode = parser::ParseComments | parser::SkipObjectResolution;
  auto [f1, err1] = parser::ParseFile(fset, "a.go", src, mode, *first);
  ASSERT_FALSE(err1) << err1.Error();
  auto [f2, err2] = parser::ParseFile(fset, "b.go", src, mode, *second);
  ASSERT_FALSE(err2) << err2.Error();
  std::string dump = Dump(fset, f2, {.positions = false});
  first.reset();
  EXPECT_EQ(Arena::Current(), nullptr);
  EXPECT_EQ(Dump(fset, f2, {.positions = false}), dump) << "the other tree outlives it";
  // A copy into a third arena, grown while no other is current, survives the second.
  Arena third;
  Node* copy = Copy(third, f2);
  second.reset();
  EXPECT_EQ(Arena::Current(), nullptr);
  EXPECT_EQ(Dump(fset, copy, {.positions = false}), dump);
  CommentGroup* g = third.New<CommentGroup>();
  EXPECT_THROW(g->List.push_back(nullptr), std::logic_error) << "no freed arena is current";
}

// A text keeps a 24-bit size beside its start; longer ones (a generated literal, a name, a
// comment) keep their whole length through parsing, a copy into another arena after the
// first has ended, and printing.
TEST(ArenaTest, TextsOf16MiBOrMoreKeepTheirLength) {
  constexpr size_t kLong = TextView::kLongSize;
  const std::string name = "n" + std::string(kLong - 2, 'x');      // a byte short of long
  const std::string lit = '"' + std::string(kLong - 2, 'y') + '"'; // exactly long
  const std::string comment = "// " + std::string(kLong - 2, 'z'); // past it
  const std::string src = "package p\n\n" + comment + "\nvar " + name + " = " + lit + "\n";
  token::FileSet fset;
  Arena third;
  Node* copy = nullptr;
  {
    Arena arena;
    auto [f, err] = parser::ParseFile(fset, "a.go", src, parser::ParseComments, arena);
    ASSERT_FALSE(err) << err.Error();
    auto* spec = static_cast<ValueSpec*>(static_cast<GenDecl*>(f->Decls[0])->Specs[0]);
    EXPECT_EQ(spec->Names[0]->Name.size(), name.size());
    EXPECT_TRUE(spec->Names[0]->Obj && spec->Names[0]->Obj->Name == name);
    EXPECT_TRUE(static_cast<BasicLit*>(spec->Values[0])->Value == lit);
    EXPECT_TRUE(f->Comments[0]->List[0]->Text == comment);
    std::string out;
    ASSERT_FALSE(printer::Fprint(out, fset, f));
    EXPECT_TRUE(out == src) << "printed " << out.size() << " bytes of " << src.size();
    copy = Copy(third, f);
  }
  std::string out;
  ASSERT_FALSE(printer::Fprint(out, fset, copy));
  EXPECT_TRUE(out == src) << "the copy printed " << out.size() << " bytes of " << src.size();
  // Where no arena lives, making one fails instead of cutting the text short.
  EXPECT_THROW(TextView{std::string_view(lit)}, std::length_error);
}

// A big file's tree takes its later blocks as huge pages of their own mapping: it parses
// and prints as small trees do, and a copy of it made into another arena prints the same
// after the first has ended (its blocks unmapped). A source of 1 MiB makes about 11 MiB of
// tree.
TEST(ArenaTest, ABigTreeInHugeBlocksPrintsAsSmallOnes) {
  std::string src = "package p\n";
  for (int i = 0; src.size() < (1 << 20); ++i)
    src += "\nfunc f" + std::to_string(i) + "(a, b int) int {\n\tif a > b {\n\t\treturn a - b" +
           "\n\t}\n\treturn b - a // " + std::to_string(i) + "\n}\n";
  token::FileSet fset;
  Arena other;
  Node* copy = nullptr;
  {
    Arena arena;
    auto [f, err] = parser::ParseFile(fset, "a.go", src, parser::ParseComments, arena);
    ASSERT_FALSE(err) << err.Error();
    std::string out;
    ASSERT_FALSE(printer::Fprint(out, fset, f));
    EXPECT_TRUE(out == src) << "printed " << out.size() << " bytes of " << src.size();
    copy = Copy(other, f);
  }
  std::string out;
  ASSERT_FALSE(printer::Fprint(out, fset, copy));
  EXPECT_TRUE(out == src) << "the copy printed " << out.size() << " bytes of " << src.size();
}

} // namespace
} // namespace golib::ast
