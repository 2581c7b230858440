// The elaborable units and signatures of closures read from library-file texts: interfaces
// of stand-alone libraries left out, the sets' sizing and order, shared signatures, unit
// lookups, the sets' misuse, and the phase lines of -d_S.
#include "ada/bind/bindo_test_support.h"

#include <vector>

namespace {

using namespace Bindo_Test;
using Frontend_Test::Capture;

using Units_Test = Closure;

// The signatures of U's constructs in table order, repeats included, whereas the engine's set
// keeps one of each.
std::vector<ALI::IS_Id> Signatures_Of(ALI::Unit_Id u) {
  std::vector<ALI::IS_Id> signatures;
  for (ALI::IC_Id c = ALI::Unit[u].First_Invocation_Construct;
       c <= ALI::Unit[u].Last_Invocation_Construct; ++c)
    signatures.push_back(ALI::Invocation_Constructs[c].Signature);
  return signatures;
}

// The texts give rows 1 p%b, 2 p%s, 3 s%s and 4 q%s. Leaving out the interface gives the order 1,
// 2, 4: collected units keep their row numbers, so there is a gap at 3.
TEST_F(Units_Test, InterfacesOfStandAloneLibrariesAreNotElaborable) {
  Read("U p%b p.adb 00000000\nU p%s p.ads 00000000\n"
       "G c s s s [p p 1 9 none]\nG c b s b [p p 1 20 none]\n");
  Read("U s%s s.ads 00000000\nG c Z s s [f s 2 4 none]\n", /*sal=*/true);
  Spec("q", With("s"));
  Build();

  std::vector<ALI::Unit_Id> order;
  Units::For_Each_Elaborable_Unit([&](ALI::Unit_Id u) { order.push_back(u); });
  EXPECT_EQ(order, (std::vector<ALI::Unit_Id>{1, 2, 4}));
  EXPECT_EQ(Units::Number_Of_Elaborable_Units(), 3);
  EXPECT_EQ(Units::Number_Of_Units(), 4);
  EXPECT_FALSE(Units::Is_Elaborable_Unit(3));
  EXPECT_TRUE(Units::Is_Stand_Alone_Library_Unit(3));

  // p's constructs are on its spec's row (the file's last unit); s's are left out.
  ASSERT_EQ(Signatures_Of(2).size(), 2u);
  EXPECT_TRUE(Units::Is_Elaborable_Signature(Signatures_Of(2)[0]));
  EXPECT_TRUE(Units::Is_Elaborable_Signature(Signatures_Of(2)[1]));
  EXPECT_EQ(Units::Elaborable_Signatures().Size(), 2u);
  ASSERT_EQ(Signatures_Of(3).size(), 1u);
  EXPECT_FALSE(Units::Is_Elaborable_Signature(Signatures_Of(3)[0]));

  // No vertex for the interface, so q's with clause for it makes no edge.
  EXPECT_EQ(LG::Number_Of_Vertices(G), 3);
  EXPECT_EQ(LG::Corresponding_Vertex(G, 3), No_LGV_Id);
  EXPECT_EQ(LG::Number_Of_Edges(G), 1); // p's spec before its body

  // The copy is the caller's and outlives the engine's sets.
  std::unique_ptr<Units::Unit_Sets> copy = Units::Copy_Elaborable_Units();
  // Finalizing before the copy is read shows that it shares no storage with the engine's set.
  // TearDown finalizes again, which then finds null pointers and does nothing.
  Units::Finalize_Units();
  std::vector<ALI::Unit_Id> copied;
  for (auto iter = copy->Iterate(); iter.Has_Next();)
    copied.push_back(iter.Next());
  EXPECT_EQ(copied, order);
}

// Three rows ask for three buckets, which is below the minimum of 8, so both sets get 8 although
// nothing is collected.
TEST_F(Units_Test, OnlyInterfacesGiveNoUnitAndTheSmallestTables) {
  Read("U a%b a.adb 00000000\nU a%s a.ads 00000000\n", true);
  Read("U b%s b.ads 00000000\n", true);
  Build();
  EXPECT_EQ(Units::Number_Of_Elaborable_Units(), 0);
  EXPECT_EQ(Units::Elaborable_Units().Bucket_Count(), 8u);
  EXPECT_EQ(Units::Elaborable_Signatures().Bucket_Count(), 8u);
  EXPECT_EQ(LG::Number_Of_Vertices(G), 0);
  EXPECT_EQ(G->Vertex_Attributes.Bucket_Count(), 8u);
  EXPECT_EQ(G->Edge_Attributes.Bucket_Count(), 8u);
  // Kept in the fixture's member so that TearDown destroys it, ahead of the library graph it was
  // created over.
  Inv = IG::Create(0, 0, G);
  EXPECT_EQ(Inv->Roots.Bucket_Count(), 8u);
  EXPECT_EQ(Inv->Signature_To_Vertex.Bucket_Count(), 8u);
}

// The construct f at x 3 4 appears in both files and g at x 5 4 in one: three constructs, two
// distinct signatures.
TEST_F(Units_Test, TwoConstructsOfOneSignatureLeaveOneMember) {
  Read("U a%s a.ads 00000000\nG c Z s s [f x 3 4 none]\nG c Z s s [g x 5 4 none]\n");
  Read("U b%s b.ads 00000000\nG c Z s s [f x 3 4 none]\n");
  // Only the sets are needed here, so no graph is built; G stays null and TearDown skips it.
  Units::Initialize_Units();
  Units::Collect_Elaborable_Units();
  EXPECT_EQ(Signatures_Of(1).size(), 2u);
  EXPECT_EQ(Signatures_Of(2), std::vector<ALI::IS_Id>{Signatures_Of(1)[0]});
  EXPECT_EQ(Units::Elaborable_Signatures().Size(), 2u);
}

// Package writes the body's line first, so p%b is row 1, p%s row 2 and q%s row 3. The sets are
// never initialized here: these lookups need only the names and the ALI tables.
TEST_F(Units_Test, UnitLookups) {
  Package("p");
  Spec("q");
  EXPECT_EQ(Units::Corresponding_Unit(N("p%b")), 1);
  EXPECT_EQ(Units::Corresponding_Unit(N("p%s")), 2);
  EXPECT_EQ(Units::Corresponding_Unit(N("q%s")), 3);
  EXPECT_EQ(Units::Corresponding_Unit(N("q%b")), 0);  // no U line bears it
  EXPECT_EQ(Units::Corresponding_Unit(N("zz%s")), 0); // a name nothing read
  EXPECT_EQ(Units::Corresponding_Unit(Types::No_Name), 0);
  EXPECT_EQ(Units::Corresponding_Spec(1), 2);
  EXPECT_EQ(Units::Corresponding_Body(2), 1);
  EXPECT_EQ(Namet::Name_As_String(Units::Name(3)), "q%s");
  EXPECT_EQ(Namet::Name_As_String(Units::File_Name(1)), "p.adb");
  EXPECT_EQ(Units::Name(0), Types::No_Name);
}

TEST_F(Units_Test, SetsExistOnlyBetweenInitializeAndFinalize) {
  Package("p");
  // Before Initialize_Units the pointers are null, so it is the accessor that raises; after
  // Finalize_Units they are null again and the same path is taken.
  EXPECT_EQ(Raised_By([] { Units::Number_Of_Elaborable_Units(); }),
            "BINDO.UNITS.UNIT_SETS.NOT_CREATED");
  Units::Initialize_Units();
  Units::Collect_Elaborable_Units();
  EXPECT_TRUE(Units::Is_Elaborable_Unit(1));
  Units::Finalize_Units();
  EXPECT_EQ(Raised_By([] { Units::Is_Elaborable_Unit(1); }), "BINDO.UNITS.UNIT_SETS.NOT_CREATED");
  EXPECT_EQ(Raised_By([] { Units::Is_Elaborable_Signature(1); }),
            "BINDO.UNITS.SIGNATURE_SETS.NOT_CREATED");
}

TEST_F(Units_Test, OrderedSetsIterateInInsertionOrderAndRefuseChangesWhileIterated) {
  LGV_Sets set(0);
  // The second 3 is refused and keeps its first place, so the members are 40, 3, 17, 25. Deleting
  // 17 then leaves a hole in the third slot, and deleting the absent 99 changes nothing.
  for (int v : {40, 3, 17, 3, 25})
    set.Insert(LGV_Id{v});
  set.Delete(LGV_Id{17});
  set.Delete(LGV_Id{99});
  std::vector<int> members;
  for (auto iter = set.Iterate(); iter.Has_Next();) {
    members.push_back(Number(iter.Next()));
    // One try during the iteration is enough: the refused Insert must leave the set as it was,
    // which the list of members checks afterwards. The Next that returns 25 finds nothing behind
    // it and so closes the iteration.
    if (members.size() == 1)
      EXPECT_EQ(Raised_By([&] { set.Insert(LGV_Id{5}); }), "BINDO.GRAPHS.LGV_SETS.ITERATED");
  }
  EXPECT_EQ(members, (std::vector<int>{40, 3, 25}));
  set.Insert(LGV_Id{5}); // the iteration is over
  EXPECT_EQ(set.Size(), 4u);

  // Many deletions compact the members without changing their order.
  for (int v = 100; v < 200; ++v)
    set.Insert(LGV_Id{v});
  // The vector starts with 105 slots for 104 members, one being the hole of 17. The 60th deletion
  // leaves 44 members, and 105 > 2 * 44 + 16, so it shrinks to 44 slots. The 31st after that
  // leaves 13, and 44 > 2 * 13 + 16 shrinks it again. The last 8 deletions leave holes that the
  // iteration must skip.
  for (int v = 100; v < 199; ++v)
    set.Delete(LGV_Id{v});
  members.clear();
  for (auto iter = set.Iterate(); iter.Has_Next();)
    members.push_back(Number(iter.Next()));
  EXPECT_EQ(members, (std::vector<int>{40, 3, 25, 5, 199}));
  EXPECT_TRUE(set.Contains(LGV_Id{199}));

  set.Destroy();
  // Here the set object still exists and raises by its own check, unlike the engine's sets, whose
  // pointers are reset.
  EXPECT_EQ(Raised_By([&] { set.Size(); }), "BINDO.GRAPHS.LGV_SETS.NOT_CREATED");
}

TEST_F(Units_Test, PhaseLinesOfDebugSwitchUnderscoreS) {
  Package("p");
  Units::Initialize_Units();
  EXPECT_EQ(Capture([] { Units::Collect_Elaborable_Units(); }).Out, "");
  // New sets let the second run collect from empty again, so that only the debug flag differs
  // between the two. TearDown clears the flag.
  Units::Finalize_Units();
  Units::Initialize_Units();
  Debug::Debug_Flag_Underscore_SS = true;
  EXPECT_EQ(Capture([] { Units::Collect_Elaborable_Units(); }).Out,
            "collecting units...\nunits collected.\n");
}

} // namespace
