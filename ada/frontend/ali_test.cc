// The ALI tables and invocation records through their operations: table sizes under the
// table factor, the version-text set, signatures shared through the map and its growth, the
// letter codes, the checks of the record operations; the unit-name order and predicates.
// The reader itself is tested through ada-probe (tests/ada/ali-*.test).
#include "ada/frontend/ali.h"
#include "ada/frontend/butil.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace ALI;
using Frontend_Test::Capture;

// Equal strings give the same Name_Id, which is why the tests can call N("p") again and compare or
// look up by the result.
Name_Id N(const char* s) {
  return Namet::Lookup_Or_Enter_Name_From_String(s);
}

class ALI_Tables : public ::testing::Test {
protected:
  // Runs before each test, so row numbers and sizes can be stated absolutely. The name table is
  // set up before the ALI tables, and the last reset leaves them empty.
  void SetUp() override {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    ALI::Initialize();
    Reset_ALI_Tables();
  }
  // The factor is a global that outlives the fixture; left at 2, it would double the table sizes
  // that later tests expect.
  void TearDown() override { Opt::Table_Size_Factor = 1; }
};

TEST_F(ALI_Tables, TableFactorScalesInitialSizeAndGrowth) {
  EXPECT_EQ(ALIs.Length, 500);
  Opt::Table_Size_Factor = 2;
  // The reset has to follow the change of factor, since it is what allots the tables anew: 500 * 2
  // = 1000 rows.
  Reset_ALI_Tables();
  EXPECT_EQ(ALIs.Length, 1000);
  EXPECT_EQ(Withs.Length, 10000);
  // Row 1001 does not fit in 1000, so the table grows by 200 percent of its length: 1000 + 2000 =
  // 3000.
  ALIs.Set_Last(1001);
  EXPECT_EQ(ALIs.Length, 3000); // an increment of 200 triples the table
}

TEST_F(ALI_Tables, VersionTexts) {
  EXPECT_EQ(Version_Set::Bucket_Of(Version_Hash()("abc")), 89);
  EXPECT_EQ(Version_Set::Bucket_Of(Version_Hash()("")), 0);
  EXPECT_FALSE(Referenced_Versions.Get("never"));
  Referenced_Versions.Set("abc", true);
  Referenced_Versions.Set("abc", true);
  int count = 0;
  // Get_First and Get_Next take no position; the set holds the cursor itself. The walk counts
  // entries, so a second Set of the same text that added a duplicate would show as 2.
  for (bool present = Referenced_Versions.Get_First(); present;
       present = Referenced_Versions.Get_Next())
    ++count;
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(Referenced_Versions.Get("abc"));
  Reset_ALI_Tables();
  EXPECT_FALSE(Referenced_Versions.Get("abc"));
}

TEST_F(ALI_Tables, SignaturesAreSharedThroughTheMap) {
  IS_Id a = Invocation_Signature_Of(4, 10, No_Name, N("q"), N("p"));
  IS_Id b = Invocation_Signature_Of(4, 10, No_Name, N("q"), N("p"));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, a);
  EXPECT_EQ(Invocation_Signatures.Last(), 1);
  // Differing in the locations alone, or in the column alone as in the next call, is enough to
  // make a new row.
  EXPECT_EQ(Invocation_Signature_Of(4, 10, N("loc"), N("q"), N("p")), 2);
  EXPECT_EQ(Invocation_Signature_Of(5, 10, No_Name, N("q"), N("p")), 3);
  EXPECT_EQ(Line(a), 10);
  EXPECT_EQ(Column(a), 4);
  EXPECT_EQ(Scope(a), N("p"));
  // After a reset a signature seen before is a new row 1.
  Reset_ALI_Tables();
  // This signature had row 2 before the reset. Getting 1 shows that the map is emptied along with
  // the table; a stale entry would still answer 2.
  EXPECT_EQ(Invocation_Signature_Of(4, 10, N("loc"), N("q"), N("p")), 1);
}

// The hash must equal that of the joined text scope__name__line_column, with __locations appended
// only when present. The expected values are computed here independently, with uint32_t supplying
// the modulo by wrapping.
TEST_F(ALI_Tables, SignatureHash) {
  // The text p__q__10_4, h := h * 65599 + code modulo 2**32.
  uint32_t h = 0;
  for (char c : std::string("p__q__10_4"))
    h = h * 65599u + static_cast<unsigned char>(c);
  EXPECT_EQ(Hash_Invocation_Signature({4, 10, No_Name, N("q"), N("p")}), h);
  uint32_t with_locations = h;
  // The locations come last in the text, so the hash so far can simply be carried on over the
  // suffix.
  for (char c : std::string("__l"))
    with_locations = with_locations * 65599u + static_cast<unsigned char>(c);
  EXPECT_EQ(Hash_Invocation_Signature({4, 10, N("l"), N("q"), N("p")}), with_locations);
  // Negative numbers keep their sign; a long name counts whole.
  const std::string long_name(300, 'x');
  uint32_t other = 0;
  for (char c : long_name + "__q__-1_-20")
    other = other * 65599u + static_cast<unsigned char>(c);
  // Column -20 and line -1 swap places in the text, giving -1_-20.
  EXPECT_EQ(Hash_Invocation_Signature({-20, -1, No_Name, N("q"), N(long_name.c_str())}), other);
}

TEST_F(ALI_Tables, SignatureMapDoublesAbove750Entries) {
  Reset_ALI_Tables();
  std::size_t start = Invocation_Signature_Map_Buckets();
  ASSERT_EQ(start, 500u);
  // Only the column varies, so each call adds a distinct signature. The 750 entries are one and a
  // half times the 500 buckets, the most the map holds before it doubles.
  for (Int i = 1; i <= 750; ++i)
    Invocation_Signature_Of(i, 1, No_Name, N("s"), N("p"));
  EXPECT_EQ(Invocation_Signature_Map_Buckets(), 500u);
  Invocation_Signature_Of(751, 1, No_Name, N("s"), N("p"));
  EXPECT_EQ(Invocation_Signature_Map_Buckets(), 1000u);
  // Every entry is still found after the rehash.
  EXPECT_EQ(Invocation_Signature_Of(1, 1, No_Name, N("s"), N("p")), 1);
  // A lookup that missed after the rehash would append a new row and return 752 instead of the old
  // number.
  EXPECT_EQ(Invocation_Signature_Of(751, 1, No_Name, N("s"), N("p")), 751);
}

TEST_F(ALI_Tables, LetterCodes) {
  Invocation_Kind k;
  ASSERT_TRUE(Code_To_Invocation_Kind('s', k));
  EXPECT_EQ(k, Type_Initialization);
  ASSERT_TRUE(Code_To_Invocation_Kind('Z', k));
  EXPECT_EQ(k, No_Invocation);
  // Codes are case sensitive: 'Z' is accepted above while 'z' is refused.
  for (char none : {'t', 'A', 'z'})
    EXPECT_FALSE(Code_To_Invocation_Kind(none, k)) << none;
  // The letters stand in enumerator order, so the index i doubles as the expected value of both
  // kinds.
  const char three[] = {'b', 's', 'Z'};
  for (int i = 0; i < 3; ++i) {
    Invocation_Construct_Kind c;
    Declaration_Placement_Kind d;
    ASSERT_TRUE(Code_To_Invocation_Construct_Kind(three[i], c));
    ASSERT_TRUE(Code_To_Declaration_Placement_Kind(three[i], d));
    EXPECT_EQ(c, i);
    EXPECT_EQ(d, i);
    EXPECT_EQ(Invocation_Construct_Kind_To_Code(c), three[i]);
  }
  // Round trip from kind to letter and back. The bound relies on No_Invocation being the last
  // enumerator; a kind declared after it would go untested.
  for (int i = 0; i <= No_Invocation; ++i) {
    Invocation_Kind back;
    ASSERT_TRUE(Code_To_Invocation_Kind(Invocation_Kind_To_Code(Invocation_Kind(i)), back));
    EXPECT_EQ(back, i);
  }
  Invocation_Graph_Line_Kind l;
  ASSERT_TRUE(Code_To_Invocation_Graph_Line_Kind('r', l));
  EXPECT_EQ(l, Invocation_Relation_Line);
  Invocation_Graph_Encoding_Kind e;
  EXPECT_FALSE(Code_To_Invocation_Graph_Encoding_Kind('x', e));
}

// Each call breaks one precondition, and the expected text includes the position of the check, so
// a different assertion firing first fails the test.
TEST_F(ALI_Tables, RecordOperationChecks) {
  struct Case {
    std::function<void()> Call;
    const char* Raised;
  };
  // A valid signature, so that each relation case below has a single bad argument: invoker 0, then
  // kind No_Invocation, then target 0.
  IS_Id s = Invocation_Signature_Of(1, 1, No_Name, N("a"), N("b"));
  const Case cases[] = {
      {[] { Add_Invocation_Construct(In_Body, Regular_Construct, 0, In_Spec, false); },
       "ADA.ASSERTIONS.ASSERTION_ERROR: ali:287"},
      {[&] { Add_Invocation_Relation(No_Name, 0, Call, s, false); },
       "ADA.ASSERTIONS.ASSERTION_ERROR: ali:322"},
      {[&] { Add_Invocation_Relation(No_Name, s, No_Invocation, s, false); },
       "ADA.ASSERTIONS.ASSERTION_ERROR: ali:323"},
      {[&] { Add_Invocation_Relation(No_Name, s, Call, 0, false); },
       "ADA.ASSERTIONS.ASSERTION_ERROR: ali:324"},
      {[] { Signature(0); }, "ADA.ASSERTIONS.ASSERTION_ERROR: ali:3451"},
      {[] { Target(0); }, "ADA.ASSERTIONS.ASSERTION_ERROR: ali:3475"},
      {[] { Name(0); }, "ADA.ASSERTIONS.ASSERTION_ERROR: ali:829"},
      {[] { For_Each_Invocation_Construct(nullptr); }, "ADA.ASSERTIONS.ASSERTION_ERROR: ali:508"},
      {[] { For_Each_Invocation_Relation(0, [](IR_Id) {}); },
       "ADA.ASSERTIONS.ASSERTION_ERROR: ali:563"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Capture(c.Call).Raised, c.Raised);
  // A locked table names the generic's check and the instance.
  Unit.Locked = true;
  EXPECT_EQ(Capture([] { Unit.Increment_Last(); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: table:116 instantiated at ali:343");
  // Unit is shared by all the tests, so the lock must not outlast this one.
  Unit.Locked = false;
}

TEST_F(ALI_Tables, ConstructsWithoutUnitUpdateLeaveUnitsAlone) {
  Unit.Increment_Last();
  Unit[1] = {};
  // Zero means no construct yet. The first add creates construct row 1 but leaves this at 0; the
  // second, with the update flag set, moves it to 2.
  Unit[1].Last_Invocation_Construct = 0;
  IS_Id s = Invocation_Signature_Of(1, 1, No_Name, N("a"), N("b"));
  Add_Invocation_Construct(In_Body, Regular_Construct, s, In_Spec, false);
  EXPECT_EQ(Unit[1].Last_Invocation_Construct, 0);
  Add_Invocation_Construct(In_Body, Regular_Construct, s, In_Spec, true);
  EXPECT_EQ(Unit[1].Last_Invocation_Construct, 2);
  EXPECT_EQ(Invocation_Constructs.Last(), 2); // the same construct twice is two rows
}

// For the same name, the body (%b) sorts before the spec (%s). Equal names are not less, as a
// strict order requires. As signed characters, \xe9 would be -23 and sort before 'z'.
TEST_F(ALI_Tables, UnitNameOrder) {
  struct Case {
    const char *A, *B;
    bool Less;
  } const cases[] = {
      {"a%b", "a%s", true}, {"a%s", "ab%s", true}, {"ab%s", "a%s", false},  {"a", "ab", true},
      {"ab", "a", false},   {"a%s", "a%s", false}, {"z%s", "\xe9%s", true}, // bytes compare
                                                                            // unsigned
  };
  for (const Case& c : cases)
    EXPECT_EQ(Butil::Uname_Less(N(c.A), N(c.B)), c.Less) << c.A << " " << c.B;
}

// A root name counts only when followed by '.' or '%': ada.text_io%s qualifies, adax%s does not,
// and neither does ada without a suffix.
TEST_F(ALI_Tables, PredefinedAndInternalUnits) {
  struct Case {
    const char* Name;
    bool Predefined;
  } const cases[] = {
      {"ada%s", true},
      {"ada.text_io%s", true},
      {"system.storage%b", true},
      {"interfaces.c%s", true},
      {"vole.os_lib%s", true},
      {"text_io%s", true},
      {"calendar%s", true},
      {"adax%s", false},
      {"ada", false},
      {"sys", false},
      {"unchecked_conversion%s", true},
      {"text_iox%s", false},
      {"p%b", false},
  };
  for (const Case& c : cases) {
    // The predicates take no argument and read the global name buffer, so the name must be loaded
    // just before they are called.
    Namet::Load_Name_Into_Buffer(N(c.Name));
    EXPECT_EQ(Butil::Is_Predefined_Unit(), c.Predefined) << c.Name;
    EXPECT_EQ(Butil::Is_Internal_Unit(), c.Predefined) << c.Name;
  }
}

} // namespace
