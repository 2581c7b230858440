// The restrictions of a compilation: the counting check with its messages (templates and
// insertion values as posted, and the text they give), the setters and profiles, the
// configuration block and the queries.
#include "ada/frontend/restrict_check.h"

#include "ada/frontend/errout.h"
#include "ada/frontend/errout_test_support.h"
#include "ada/frontend/fmap.h"
#include "ada/frontend/fname_uf.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/einfo_utils.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/warnsw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Restrict;
using namespace Sinfo::Nodes;

// One posting as the restrictions made it: the template and the insertions it reads.
struct Posted {
  std::string Template;
  Types::Source_Ptr Location;
  std::string String;
  // Is -1 when slot 1 holds no number or one outside the range of Int.
  Types::Int Uint;
  std::string Name;
};
// Observer is a plain function pointer and cannot carry state, so the postings are collected in a
// variable of the file.
std::vector<Posted> Log;

// Copies the slots at the moment of posting. They are global and are filled again for the next
// message, so a test could not read them afterwards.
void Observe(std::string_view templ, Types::Node_Id, Types::Node_Id) {
  Types::Int uint = -1;
  if (Errout::Msg_Insert_Uint[1] != Uintp::No_Uint &&
      Uintp::Uint_In_Int_Range(Errout::Msg_Insert_Uint[1]))
    uint = Uintp::Uint_To_Int(Errout::Msg_Insert_Uint[1]);
  // The string slot has no terminator, so its length must be passed along.
  Log.push_back({std::string(templ), Errout::Msg_Insert_Location,
                 std::string(Errout::Msg_Insert_String,
                             static_cast<std::size_t>(Errout::Msg_Insert_String_Length)),
                 uint,
                 Errout::Msg_Insert_Name[1] == Types::No_Name
                     ? ""
                     : Namet::Name_As_String(Errout::Msg_Insert_Name[1])});
}

class Restrict_Test : public Posting_Fixture {
protected:
  void SetUp() override {
    Posting_Fixture::SetUp();
    Nlists::Initialize_Lists();
    Aspects::Initialize();
    Reset_Restrictions();
    // Together with the next line this decides how Lib answers whether a node is in the main
    // source; a test that needs a node outside it clears the second flag.
    Lib::Semantic_Phase = false;
    Lib::Parsing_In_Main_Source = true; // every node lies in the main source
    Observer = Observe;
    Pragma = Node_At(At_Line(P, 1));
    Construct = Node_At(At(4, 4));
  }
  // Nothing set, nothing violated, nothing posted.
  static void Reset_Restrictions() {
    // Empties the tables of forbidden units and entities; the arrays of the counted restrictions
    // are reset one by one below.
    Restrict::Initialize();
    Compilation_Restrictions = Main_Unit_Restrictions = Restriction_State{};
    Restriction_Locations = No_Locations<Not_A_Restriction_Id>();
    Warning_Only_Restrictions = {};
    Restriction_Profile = {};
    Saved_Config_Restrictions = {};
    // The cache is cleared by hand, since direct assignment to the arrays bypasses the setters
    // that would drop it.
    Restricted_Tasking_Known = Restricted_Tasking_Value = Partition_No_Tasking_Flag = false;
    // The insertion slots outlive a message, so an old value could otherwise show up in the next
    // entry of Log.
    Errout::Msg_Insert_Location = Types::No_Location;
    Errout::Msg_Insert_Uint[1] = Uintp::No_Uint;
    Errout::Msg_Insert_String_Length = 0;
    Log.clear();
    Reset(); // the message store
  }
  void TearDown() override {
    // The hook and the modes are globals that would carry over into later tests. Clearing them
    // here also covers a test that stops early at a failed ASSERT.
    Observer = nullptr;
    Opt::Static_Analysis_Mode = Opt::Formal_Verification_Mode = false;
    Warnsw::Obsolescent_Feature_Warnings = false;
    Posting_Fixture::TearDown();
  }
  // The counting check reads just the location of its node, so a null statement will do for any
  // construct.
  static Types::Node_Id Node_At(Types::Source_Ptr loc) {
    return Atree::Create_Node(N_Null_Statement, loc);
  }
  static std::vector<std::string> Templates() {
    std::vector<std::string> t;
    for (const Posted& p : Log)
      t.push_back(p.Template);
    return t;
  }
  // The texts of the messages stored, in the order posted.
  static std::vector<std::string> Texts() {
    std::vector<std::string> t;
    // Message numbers start at 1, and messages marked as deleted are passed over.
    for (Erroutc::Message_Id m = 1; m <= Erroutc::Error.Last(); ++m)
      if (!Erroutc::Error[m].Deleted)
        t.emplace_back(Erroutc::Error[m].Text);
    return t;
  }
  Types::Node_Id Pragma = Types::Empty;
  Types::Node_Id Construct = Types::Empty;
};

using Strings = std::vector<std::string>;

// Runs F and returns the exception it raised as one string, the exception's name followed by its
// message, for comparison with the expected text.
template <typename F> std::string Raised(F f) {
  return Frontend_Test::Capture(f).Raised;
}

TEST_F(Restrict_Test, RestrictionOfName) {
  EXPECT_EQ(Restriction_Of_Name(Namet::Lookup_Or_Enter_Name_From_String("no_calendar")),
            No_Calendar);
  EXPECT_EQ(static_cast<int>(No_Calendar), 8);
  // The image exists, but the lookup leaves this identifier out on purpose.
  EXPECT_EQ(
      Restriction_Of_Name(Namet::Lookup_Or_Enter_Name_From_String("no_task_hierarchy_implicit")),
      Not_A_Restriction_Id);
  // The name is folded to upper case before the comparison, so mixed case is found as well.
  EXPECT_EQ(Restriction_Of_Name(Namet::Lookup_Or_Enter_Name_From_String("Max_Tasks")), Max_Tasks);
  // The whole name must match; a known image followed by more characters is not enough.
  EXPECT_EQ(Restriction_Of_Name(Namet::Lookup_Or_Enter_Name_From_String("max_tasks_x")),
            Not_A_Restriction_Id);
}

// A count of zero returns before anything is recorded, even under a limit of 0. The assertion on
// the class of the restriction comes before that exit, so a zero count for a restriction outside
// 93 .. 96 fails just like a count of 1.
TEST_F(Restrict_Test, CountsOfZeroAndCountsWhereNoneMayBeGiven) {
  for (Restriction_Kind r :
       {Max_Protected_Entries, Max_Select_Alternatives, Max_Task_Entries, Max_Tasks}) {
    Set_Restriction_Value(r, Pragma, 0);
    EXPECT_FALSE(Check_Restricted_Construct(r, Construct, Uintp::Uint_0)) << Restriction_Image(r);
    EXPECT_FALSE(Compilation_Restrictions.Violated[r]);
    EXPECT_FALSE(Main_Unit_Restrictions.Violated[r]);
  }
  EXPECT_TRUE(Log.empty());
  for (Uintp::Uint v : {Uintp::Uint_0, Uintp::Uint_1})
    EXPECT_EQ(
        Raised([&] { Check_Restricted_Construct(Max_Asynchronous_Select_Nesting, Construct, v); }),
        "ADA.ASSERTIONS.ASSERTION_ERROR: restrict.adb:488");
  // A Boolean restriction takes no count at all, not even 1.
  EXPECT_EQ(Raised([&] { Check_Restricted_Construct(No_Calendar, Construct, Uintp::Uint_1); }),
            "ADA.ASSERTIONS.ASSERTION_ERROR: restrict.adb:488");
}

// A count of 3 against a limit of 2 is reported. The next construct has 1, which passes only
// because the check cleared the 3 from the compilation's record.
TEST_F(Restrict_Test, PerConstructLimit) {
  Set_Restriction_Value(Max_Task_Entries, Pragma, 2);
  EXPECT_TRUE(Check_Restricted_Construct(Max_Task_Entries, Construct, Uintp::Uint_From_Int(3)));
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0].Template, "|violation of restriction `~ = ^`#!");
  EXPECT_EQ(Log[0].String, "Max_Task_Entries");
  EXPECT_EQ(Log[0].Uint, 2);
  EXPECT_EQ(Log[0].Location, Sloc(Pragma));
  EXPECT_EQ(Texts()[0], "violation of restriction \"Max_Task_Entries = 2\" at line 1");
  // The state of each construct is reset after its check; the main unit's is kept.
  EXPECT_FALSE(Compilation_Restrictions.Violated[Max_Task_Entries]);
  // The check resets only the compilation's record. Here the first count stays, and later known
  // counts for this restriction do not change it.
  EXPECT_EQ(Main_Unit_Restrictions.Count[Max_Task_Entries], 3);
  EXPECT_FALSE(Check_Restricted_Construct(Max_Task_Entries, Construct, Uintp::Uint_1));
  EXPECT_EQ(Log.size(), 1u);
}

// Max_Tasks is the one restriction whose counts add up: 1 stays within the limit of 1, and the
// second task brings the sum to 2.
TEST_F(Restrict_Test, TasksAddUp) {
  Set_Restriction_Value(Max_Tasks, Pragma, 1);
  EXPECT_FALSE(Check_Restricted_Construct(Max_Tasks, Construct, Uintp::Uint_1));
  EXPECT_TRUE(Check_Restricted_Construct(Max_Tasks, Construct, Uintp::Uint_1));
  EXPECT_EQ(Compilation_Restrictions.Count[Max_Tasks], 2);
  EXPECT_EQ(Templates(), Strings{"|violation of restriction `~ = ^`#!"});
  // Without a count: Uncounted, the count unchanged.
  Check_Restricted_Construct(Max_Tasks, Construct);
  EXPECT_TRUE(Compilation_Restrictions.Uncounted[Max_Tasks]);
  EXPECT_EQ(Compilation_Restrictions.Count[Max_Tasks], 2);
  // A sum past 2**31 - 1 stays there.
  Check_Restricted_Construct(Max_Tasks, Construct, Uintp::Uint_From_Int(INT32_MAX));
  EXPECT_EQ(Compilation_Restrictions.Count[Max_Tasks], INT32_MAX);

  // With a limit of 0 an uncounted violation is reported at once.
  Compilation_Restrictions = Restriction_State{};
  Log.clear();
  Set_Restriction_Value(Max_Tasks, Pragma, 0);
  // The unknown count is recorded as 1 with Uncounted set, and a limit of 0 is violated by any
  // construct.
  EXPECT_TRUE(Check_Restricted_Construct(Max_Tasks, Construct));
  EXPECT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0].Uint, 0);
}

// Runs each case through setter, check and posting, and compares the template, the final text and
// the kind of the stored message. The cases cover the forms a location can take and the marks for
// warnings and for serious and non-serious errors.
TEST_F(Restrict_Test, BooleanViolationMessages) {
  struct Case {
    const char* what;
    Restriction_Kind r;
    Types::Source_Ptr location; // set through a node there; No_Location: at the pragma
    bool warning;
    Strings templates;
    std::string text;
  };
  // No_Io in the implicit case is right for No_IO: mixed casing makes a capital only of the first
  // letter of each word.
  const Case cases[] = {
      {"at a pragma",
       No_Delay,
       Types::No_Location,
       false,
       {"|violation of restriction `~`#!"},
       "violation of restriction \"No_Delay\" at line 1"},
      {"from the system unit",
       No_Calendar,
       Sinput::System_Location,
       false,
       {"|violation of restriction `~`#!"},
       "violation of restriction \"No_Calendar\" in package System"},
      {"implicit",
       No_IO,
       Types::Standard_Location,
       false,
       {"|violation of implicit restriction `~`!"},
       "violation of implicit restriction \"No_Io\""},
      {"only warning",
       No_Recursion,
       Types::No_Location,
       true,
       {"?*?violation of restriction `~`#!"},
       "violation of restriction \"No_Recursion\" at line 1"},
      {"finalization",
       No_Finalization,
       Types::No_Location,
       false,
       {"violation of restriction `~`#!"},
       "violation of restriction \"No_Finalization\" at line 1"},
      {"finalization warning",
       No_Finalization,
       Types::No_Location,
       true,
       {"?*?violation of restriction `~`#!"},
       ""},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty state, so that exactly one message is in the store when its
    // kind is read.
    Reset_Restrictions();
    Construct = Node_At(At(4, 4)); // an error marks its node, which takes no later warning
    Types::Node_Id setter = c.location == Types::No_Location ? Pragma : Node_At(c.location);
    if (c.location == Sinput::System_Location) {
      // Set by the run time's system unit, then again by a pragma: the location stays.
      Restriction_Locations[c.r] = Sinput::System_Location;
      setter = Pragma;
    }
    Set_Restriction_With_Warning(c.r, setter, c.warning);
    EXPECT_TRUE(Check_Restricted_Construct(c.r, Construct)) << c.what;
    EXPECT_EQ(Templates(), c.templates) << c.what;
    // An empty text marks a case in which only the template and the kind are compared.
    if (!c.text.empty() && !Texts().empty())
      EXPECT_EQ(Texts()[0], c.text) << c.what;
    ASSERT_EQ(Erroutc::Error.Last(), 1) << c.what;
    // '|' makes a real violation a non-serious error; No_Finalization's is serious.
    using Kind = Erroutc::Error_Msg_Type;
    EXPECT_EQ(Erroutc::Error[1].Kind, c.warning                ? Kind::Warning
                                      : c.r == No_Finalization ? Kind::Error
                                                               : Kind::Non_Serious_Error)
        << c.what;
  }
}

TEST_F(Restrict_Test, ProfileContinuation) {
  Apply_Profile(Ravenscar, Pragma, false);
  EXPECT_TRUE(Check_Restricted_Construct(No_Calendar, Construct));
  EXPECT_EQ(Templates(), (Strings{"|violation of restriction `~`!", "\\from profile `~`#!"}));
  ASSERT_EQ(Log.size(), 2u);
  EXPECT_EQ(Log[0].String, "No_Calendar");
  EXPECT_EQ(Log[1].String, "Ravenscar");
  EXPECT_EQ(Log[1].Location, Sloc(Pragma));
  EXPECT_EQ(Texts(), (Strings{"violation of restriction \"No_Calendar\"",
                              "from profile \"Ravenscar\" at line 1"}));
  // The second message is stored as a continuation of the first, as its leading backslash asks.
  EXPECT_TRUE(Erroutc::Error[2].Msg_Cont);
  // A warning profile never weakens it; its continuation says so for a warning.
  Apply_Profile(Jorvik, Pragma, true);
  EXPECT_FALSE(Warning_Only_Restrictions[No_Abort_Statements]);
  Log.clear();
  Apply_Profile(Restricted, Pragma, true); // sets No_Entry_Queue (Ravenscar did, for real)
  Set_Restriction_With_Warning(No_Local_Allocators, Pragma, true);
  // The setter has just put No_Profile here, so the profile is written by hand to get a warning
  // that comes from a profile.
  Restriction_Profile[No_Local_Allocators] = Jorvik;
  Check_Restricted_Construct(No_Local_Allocators, Construct);
  // Both templates need the warning mark, since the continuation does not take it over from the
  // first.
  EXPECT_EQ(Templates(), (Strings{"?*?violation of restriction `~`!", "\\?*?from profile `~`#!"}));
}

// Follows the rules for setting a restriction twice: a real one beats a warning, the lower limit
// beats the higher one, and the location goes with the limit that won.
TEST_F(Restrict_Test, SettersAndTaskHierarchy) {
  // A warning No_Task_Hierarchy after a real No_Task_Hierarchy_Implicit is ignored.
  Enable_Restriction(No_Task_Hierarchy_Implicit, Pragma);
  Set_Restriction_With_Warning(No_Task_Hierarchy, Pragma, true);
  EXPECT_FALSE(Compilation_Restrictions.Set[No_Task_Hierarchy]);
  // The answer comes from No_Task_Hierarchy_Implicit; the flag of No_Task_Hierarchy itself is
  // still off.
  EXPECT_TRUE(Restriction_In_Force(No_Task_Hierarchy));
  // A real restriction is not turned into a warning.
  Enable_Restriction(No_Delay, Pragma);
  Set_Restriction_With_Warning(No_Delay, Pragma, true);
  EXPECT_FALSE(Warning_Only_Restrictions[No_Delay]);
  // A limit only decreases.
  Set_Restriction_Value(Max_Tasks, Pragma, 5);
  // 7 is weaker than 5, so neither the limit nor the location changes.
  Set_Restriction_Value(Max_Tasks, Construct, 7);
  EXPECT_EQ(Compilation_Restrictions.Value[Max_Tasks], 5);
  EXPECT_EQ(Restriction_Locations[Max_Tasks], Sloc(Pragma));
  // 3 is below 5, so the limit is lowered for the compilation and for the main unit, and the
  // location moves to the new node.
  Set_Restriction_Value(Max_Tasks, Construct, 3);
  EXPECT_EQ(Compilation_Restrictions.Value[Max_Tasks], 3);
  EXPECT_EQ(Main_Unit_Restrictions.Value[Max_Tasks], 3);
  EXPECT_EQ(Restriction_Locations[Max_Tasks], Sloc(Construct));
  Set_Restriction_With_Warning(No_Recursion, Pragma, true);
  // Restriction_Set sees a restriction that only warns and Restriction_In_Force does not.
  EXPECT_TRUE(Restriction_Set(No_Recursion));
  EXPECT_FALSE(Restriction_In_Force(No_Recursion));
}

// The steps build on one another: a False answer is cached first, the profile's setters drop it,
// and the True answer that follows then survives another setter.
TEST_F(Restrict_Test, QueriesAndTheRestrictedTaskingCache) {
  EXPECT_TRUE(Tasking_Permitted());
  EXPECT_TRUE(Abort_Permitted());
  // This stores False in the cache. Without the reset in the setters, the same query after
  // Apply_Profile would still return it.
  EXPECT_FALSE(Restricted_Tasking_Profile_Active());
  Apply_Profile(Restricted_Tasking, Pragma, false);
  EXPECT_TRUE(Restricted_Tasking_Profile_Active());
  // The profile brings both No_Abort_Statements and a nesting limit of 0, which together rule
  // aborts out.
  EXPECT_FALSE(Abort_Permitted());
  // Lowering a limit keeps the profile satisfied but, at 0, leaves no task to be created.
  Set_Restriction_Value(Max_Tasks, Pragma, 0);
  EXPECT_FALSE(Tasking_Permitted());
  EXPECT_TRUE(Restricted_Tasking_Known); // a True answer stays cached across setters
  EXPECT_FALSE(Partition_No_Tasking());
  Set_Partition_No_Tasking();
  EXPECT_TRUE(Partition_No_Tasking());
  EXPECT_FALSE(Exception_Propagation_Forbidden());
  Enable_Restriction(No_Exception_Propagation, Pragma);
  // The restriction is set, yet with neither run-time mode on the answer is false. Turning on the
  // configurable mode below is what changes it.
  EXPECT_FALSE(Exception_Handlers_Forbidden());
  Opt::Configurable_Run_Time_Mode = true;
  EXPECT_TRUE(Exception_Handlers_Forbidden());
  EXPECT_TRUE(Exception_Propagation_Forbidden());
  Opt::Configurable_Run_Time_Mode = false;
}

// The block is kept twice, in the global copy and in a local one, and each is restored after a
// reset of its own. Immediate_Reclamation is the first slot of the block and No_Elaboration_Code
// lies within it.
TEST_F(Restrict_Test, ConfigurationBlock) {
  Enable_Restriction(No_Elaboration_Code, Pragma);
  Enable_Restriction(Immediate_Reclamation, Pragma);
  Save_Config_Restrictions();
  Config_Restrictions saved = Current_Config_Restrictions();
  Reset_Config_Restrictions();
  EXPECT_FALSE(Restriction_Set(No_Elaboration_Code));
  EXPECT_TRUE(Restriction_Set(No_Delay) == false);
  Restore_Saved_Config_Restrictions();
  EXPECT_TRUE(Restriction_Set(Immediate_Reclamation));
  // This one would come back in the main source even if the block being restored lacked it, as
  // long as the saved block has it.
  EXPECT_TRUE(Restriction_Set(No_Elaboration_Code));
  Reset_Config_Restrictions();
  Restore_Config_Restrictions(saved);
  EXPECT_TRUE(Restriction_Set(Immediate_Reclamation));
}

// Separates the reasons for silence. The two modes leave before anything is recorded, while a node
// that may not be reported and a restriction that is not set still leave a mark in Violated.
TEST_F(Restrict_Test, ChecksThatReportNothing) {
  Enable_Restriction(No_Delay, Pragma);
  Opt::Static_Analysis_Mode = true;
  EXPECT_FALSE(Check_Restricted_Construct(No_Delay, Construct));
  Opt::Static_Analysis_Mode = false;
  Enable_Restriction(No_Initialize_Scalars, Pragma);
  Opt::Formal_Verification_Mode = true;
  // This mode exempts No_Initialize_Scalars alone, so the test needs that very restriction to be
  // set.
  EXPECT_FALSE(Check_Restricted_Construct(No_Initialize_Scalars, Construct));
  Opt::Formal_Verification_Mode = false;
  // Outside the main source, a node at a negative location gives no message but is counted.
  Lib::Parsing_In_Main_Source = false;
  // With the main source ruled out, only a location of zero or more could still be reported.
  EXPECT_FALSE(Check_Restricted_Construct(No_Delay, Node_At(Types::Standard_Location)));
  EXPECT_TRUE(Compilation_Restrictions.Violated[No_Delay]);
  EXPECT_TRUE(Log.empty());
  // A restriction not set is only counted.
  Lib::Parsing_In_Main_Source = true;
  EXPECT_FALSE(Check_Restricted_Construct(No_Recursion, Construct));
  EXPECT_TRUE(Compilation_Restrictions.Violated[No_Recursion]);
}

// The new name is returned whether or not the warnings are on; the switch decides only about the
// two messages. Each message takes its name from slot 1, first the old one and then the new one.
TEST_F(Restrict_Test, ObsoleteRestrictionNames) {
  Types::Node_Id id = Atree::Create_Node(N_Identifier, At_Line(P, 1));
  Set_Chars(id, Snames::Name_No_Requeue);
  EXPECT_EQ(Translate_Restriction_Synonym(id), Snames::Name_No_Requeue_Statements);
  EXPECT_TRUE(Log.empty());
  Warnsw::Obsolescent_Feature_Warnings = true;
  EXPECT_EQ(Translate_Restriction_Synonym(id), Snames::Name_No_Requeue_Statements);
  ASSERT_EQ(Log.size(), 2u);
  EXPECT_EQ(Log[0].Template, "restriction identifier % is obsolescent?j?");
  EXPECT_EQ(Log[0].Name, "no_requeue");
  EXPECT_EQ(Log[1].Template, "|use restriction identifier % instead?j?");
  EXPECT_EQ(Log[1].Name, "no_requeue_statements");
  Types::Name_Id no_delay = Namet::Lookup_Or_Enter_Name_From_String("no_delay");
  Set_Chars(id, no_delay);
  // A name that is not in the table of synonyms comes back unchanged.
  EXPECT_EQ(Translate_Restriction_Synonym(id), no_delay);
}

// --- Named restrictions

class Named_Restrict_Test : public Restrict_Test {
protected:
  void SetUp() override {
    // The base comes first, since it prepares the tree and the positions on which the nodes below
    // depend.
    Restrict_Test::SetUp();
    // The table is global, and entries left from another tree would name nodes that are not in
    // this one.
    for (Types::Node_Id& e : Stand::Predefined_Entity_Table)
      e = Types::Empty;
    Standard = Entity(Einfo::Entities::E_Package, "standard", Types::Empty);
    // The tests give this entity as the scope of their library packages, so every chain of scopes
    // ends in the predefined Standard.
    Stand::Predefined_Entity_Table[Stand::S_Standard] = Standard;
    Aspect_Specification_Restricted = Attribute_Use_Restricted = Pragma_Use_Restricted = false;
    No_Specification_Of_Aspects.fill(Types::No_Location);
    No_Use_Of_Attributes.fill(Types::No_Location);
    No_Use_Of_Pragmas.fill(Types::No_Location);
  }
  void TearDown() override {
    // Drops the entities of this test before the base takes down what they belong to.
    for (Types::Node_Id& e : Stand::Predefined_Entity_Table)
      e = Types::Empty;
    Restrict_Test::TearDown();
  }
  Types::Node_Id Id(const char* name) const {
    Types::Node_Id n = Atree::Create_Node(N_Identifier, At_Line(P, 1));
    Set_Chars(n, Namet::Lookup_Or_Enter_Name_From_String(name));
    return n;
  }
  // The dotted name of identifiers, as a selected component for more than one.
  Types::Node_Id Dotted(std::initializer_list<const char*> names) const {
    Types::Node_Id n = Types::Empty;
    for (const char* name : names) {
      if (n == Types::Empty) {
        n = Id(name);
        continue;
      }
      // The prefix grows to the left: system, rpc, x becomes the selection of x from the selection
      // of rpc from system.
      Types::Node_Id s = Atree::Create_Node(N_Selected_Component, At_Line(P, 1));
      Set_Prefix(s, n);
      Set_Selector_Name(s, Id(name));
      n = s;
    }
    return n;
  }
  // Makes an entity by hand with just a kind, a name and a scope, where the checks would otherwise
  // need an analyzed source.
  static Types::Node_Id Entity(Einfo::Entities::Entity_Kind k, const char* name,
                               Types::Node_Id scope) {
    Types::Node_Id e = Atree::Create_Entity(N_Defining_Identifier, Types::No_Location);
    Atree::Change_Entity_Kind(e, k);
    Set_Chars(e, Namet::Lookup_Or_Enter_Name_From_String(name));
    Set_Scope(e, scope);
    return e;
  }
  Types::Node_Id Reference(Types::Node_Id e) const {
    Types::Node_Id n = Atree::Create_Node(N_Identifier, At_Line(P, 4));
    Set_Chars(n, Chars(e));
    Set_Entity_Or_Associated_Node(n, e);
    return n;
  }
  Types::Node_Id Standard = Types::Empty;
};

// Adding the same unit again makes no new entry, and a real restriction only clears the warning
// flag of the old one. The checks then report a listed unit with the mark of its entry and pass
// over one that is not listed.
TEST_F(Named_Restrict_Test, NoDependence) {
  Types::Node_Id first = Dotted({"ada", "calendar"});
  Add_Forbidden_Dependence(first, true, No_Profile);
  Add_Forbidden_Dependence(Dotted({"ada", "calendar"}), true, No_Profile);
  EXPECT_TRUE(Name_No_Dependences[0].Warn); // a warning changes nothing
  Add_Forbidden_Dependence(Dotted({"ada", "calendar"}), false, Ravenscar);
  // The table starts at 0, so three additions of the same name have left a single entry.
  EXPECT_EQ(Name_No_Dependences.Last(), 0);
  EXPECT_FALSE(Name_No_Dependences[0].Warn); // a real one clears the flag, and nothing else
  // The third addition gave Ravenscar, but the entry keeps the profile and the node of the first.
  EXPECT_EQ(Name_No_Dependences[0].Profile, No_Profile);
  EXPECT_EQ(Name_No_Dependences[0].Unit, first);
  EXPECT_EQ(Name_No_Dependences[0].System_Child, Types::No_Name);

  Add_Forbidden_Dependence(Dotted({"system", "rpc", "x"}), true, No_Profile);
  // The child is the identifier right after System, even when the name goes on.
  EXPECT_EQ(Namet::Name_As_String(Name_No_Dependences[1].System_Child), "rpc");

  Types::Node_Id err = Construct;
  // The name is built anew, so it is found by its identifiers and not by its node.
  Check_No_Dependence(Dotted({"ada", "calendar"}), err);
  Check_No_Dependence(Dotted({"ada", "real_time"}), err);
  Check_No_Dependence_On_System_Child(Namet::Lookup_Or_Enter_Name_From_String("rpc"), err);
  // Ada.Real_Time is not listed and gives nothing. In a template, '=' in quotes stands for the
  // character itself, so the text reads "No_Dependence => Ada.Calendar".
  ASSERT_EQ(Templates(), (Strings{"|violation of restriction `No_Dependence '='> &`#",
                                  "?*?violation of restriction `No_Dependence '='> &`#"}));
  EXPECT_EQ(Log[0].Location, Sloc(first));
  EXPECT_EQ(Texts()[0], "violation of restriction \"No_Dependence => Ada.Calendar\" at line 1");
  EXPECT_EQ(Raised([&] { Check_No_Dependence_On_System_Child(Types::No_Name, err); }),
            "ADA.ASSERTIONS.ASSERTION_ERROR: restrict.adb:599");

  Log.clear();
  EXPECT_TRUE(Check_Unit_Name_Form(Dotted({"a", "b", "c"})));
  Types::Node_Id op = Atree::Create_Node(N_Operator_Symbol, At_Line(P, 1));
  EXPECT_FALSE(Check_Unit_Name_Form(op));
  // An operator symbol can name an entity but not a unit, so only the first of the two form checks
  // posts.
  EXPECT_TRUE(Check_Entity_Name_Form(op));
  EXPECT_EQ(Templates(), Strings{"wrong form for unit name for No_Dependence"});
}

// Two procedures share the name put_line, and only the one in ada.text_io is reported, although
// the restriction calls it text_io.put_line without ada. The same name in another package must not
// match.
TEST_F(Named_Restrict_Test, NoUseOfEntity) {
  Types::Node_Id ada = Entity(Einfo::Entities::E_Package, "ada", Standard);
  Types::Node_Id text_io = Entity(Einfo::Entities::E_Package, "text_io", ada);
  Types::Node_Id put_line = Entity(Einfo::Entities::E_Procedure, "put_line", text_io);
  Types::Node_Id mine = Entity(Einfo::Entities::E_Package, "mine", Standard);
  Types::Node_Id other_put_line = Entity(Einfo::Entities::E_Procedure, "put_line", mine);
  Types::Node_Id put = Entity(Einfo::Entities::E_Procedure, "put", text_io);

  Types::Node_Id forbidden = Dotted({"text_io", "put_line"});
  Add_Forbidden_Entity(forbidden, false, No_Profile);
  // Adding an entity marks its simple name, which lets a check dismiss other names without
  // searching the table.
  EXPECT_TRUE(Namet::Get_Flag_Bit_2(Chars(put_line)));
  Check_No_Use_Of_Entity(Reference(put_line));
  Check_No_Use_Of_Entity(Reference(other_put_line));
  Check_No_Use_Of_Entity(Reference(put)); // no flag on its name: dismissed at once
  ASSERT_EQ(Templates(), Strings{"<*<reference to & violates restriction No_Use_Of_Entity #"});
  EXPECT_EQ(Log[0].Location, Sloc(forbidden));
  EXPECT_EQ(Texts()[0],
            "reference to \"Put_Line\" violates restriction No_Use_Of_Entity at line 1");

  // An aggregate is not a form that can name an entity, so it is refused by an assertion instead
  // of a message.
  Types::Node_Id aggregate = Atree::Create_Node(N_Aggregate, At_Line(P, 1));
  EXPECT_EQ(Raised([&] { Add_Forbidden_Entity(aggregate, false, No_Profile); }),
            "ADA.ASSERTIONS.ASSERTION_ERROR: restrict.adb:1591");
}

TEST_F(Named_Restrict_Test, ForbiddenAspectsAttributesAndPragmas) {
  // From the run time's system unit: named through '#' as System_Location.
  Add_Forbidden_Aspect_Id(Aspects::Aspect_Inline);
  Types::Node_Id spec = Atree::Create_Node(N_Aspect_Specification, At_Line(P, 2));
  Set_Identifier(spec, Id("inline"));
  Check_No_Specification_Of_Aspect(spec);
  // This template is the same for errors and warnings; Msg_Insert_Warn decides between them, which
  // is why the tests below look at that flag.
  ASSERT_EQ(Templates(),
            Strings{"<*<violation of restriction `No_Specification_Of_Aspect '='> &`#"});
  EXPECT_EQ(Log[0].Location, Sinput::System_Location);
  EXPECT_EQ(Texts()[0],
            "violation of restriction \"No_Specification_Of_Aspect => Inline\" in package System");
  // An aspect that is not forbidden passes; a name that is no aspect fails.
  Set_Identifier(spec, Id("pack"));
  Check_No_Specification_Of_Aspect(spec);
  EXPECT_EQ(Log.size(), 1u);
  Set_Identifier(spec, Id("no_such_aspect"));
  EXPECT_EQ(Raised([&] { Check_No_Specification_Of_Aspect(spec); }),
            "ADA.ASSERTIONS.ASSERTION_ERROR: restrict.adb:644");

  // From a pragma, as a warning.
  Log.clear();
  Add_Forbidden_Attribute(Id("address"), true);
  Types::Node_Id reference = Atree::Create_Node(N_Attribute_Reference, At_Line(P, 4));
  Set_Attribute_Name(reference, Snames::Name_Address);
  // The same node is checked twice, and only the mark that it comes from the source makes the
  // second check report it.
  Check_No_Use_Of_Attribute(reference); // not from source
  Set_Comes_From_Source(reference, true);
  Check_No_Use_Of_Attribute(reference);
  ASSERT_EQ(Templates(), Strings{"<*<violation of restriction `No_Use_Of_Attribute '='> %` #"});
  EXPECT_TRUE(Erroutc::Msg_Insert_Warn);
  EXPECT_EQ(Log[0].Name, "address");

  Log.clear();
  Add_Forbidden_Pragma(Id("inline"), false);
  Types::Node_Id pragma = Atree::Create_Node(N_Pragma, At_Line(P, 4));
  Set_Pragma_Identifier(pragma, Id("inline"));
  Set_Comes_From_Source(pragma, true);
  Check_No_Use_Of_Pragma(pragma);
  EXPECT_EQ(Templates(), Strings{"<*<violation of restriction `No_Use_Of_Pragma '='> &` #"});
  EXPECT_FALSE(Erroutc::Msg_Insert_Warn);
}

TEST_F(Named_Restrict_Test, ChecksOfConstructs) {
  using namespace Einfo::Entities;
  // Implicit aliasing: only with the real restriction; aliased objects, dereferences and
  // components of arrays with aliased components pass; conversions and renamings are followed.
  Types::Node_Id x = Entity(E_Variable, "x", Standard);
  Types::Node_Id ref = Reference(x);
  // With the restriction not set, the check does not even record a violation.
  Check_Implicit_Aliasing(ref);
  EXPECT_FALSE(Compilation_Restrictions.Violated[No_Implicit_Aliasing]);
  Enable_Restriction(No_Implicit_Aliasing, Pragma);
  Set_Is_Aliased(x, true);
  Check_Implicit_Aliasing(ref);
  EXPECT_TRUE(Log.empty());
  Types::Node_Id y = Entity(E_Variable, "y", Standard);
  Types::Node_Id conversion = Atree::Create_Node(N_Type_Conversion, At_Line(P, 4));
  Set_Expression(conversion, Reference(y));
  // The conversion is followed to y, which is not aliased, and this gives the single message
  // expected below. The dereference after it passes.
  Check_Implicit_Aliasing(conversion);
  Types::Node_Id deref = Atree::Create_Node(N_Explicit_Dereference, At_Line(P, 4));
  Check_Implicit_Aliasing(deref);
  EXPECT_EQ(Templates(), Strings{"|violation of restriction `~`#!"});

  // Obsolescent character handling: Ada.Characters.Handling.To_String after Ada 95.
  Log.clear();
  // The function is known by its place as well as its name, so the whole chain Standard, ada,
  // characters, handling is built.
  Types::Node_Id ada = Entity(E_Package, "ada", Standard);
  Types::Node_Id characters = Entity(E_Package, "characters", ada);
  Types::Node_Id handling = Entity(E_Package, "handling", characters);
  Types::Node_Id to_string = Entity(E_Function, "to_string", handling);
  Types::Node_Id to_upper = Entity(E_Function, "to_upper", handling);
  Enable_Restriction(No_Obsolescent_Features, Pragma);
  Check_Obsolescent_Character_Handling(to_upper, Construct);
  Check_Obsolescent_Character_Handling(to_string, Construct);
  Opt::Ada_Version = Opt::Ada_95;
  // In Ada 95 the same call is accepted, so the log still holds just the one message.
  Check_Obsolescent_Character_Handling(to_string, Construct);
  // The version is a global and is set back before the next checks.
  Opt::Ada_Version = Opt::Ada_2012;
  EXPECT_EQ(Templates(), Strings{"|violation of restriction `~`#!"});

  // Wide characters: a type whose root is Standard's Wide_String, in source only.
  Log.clear();
  Types::Node_Id wide = Entity(E_Array_Type, "wide_string", Standard);
  // A type that is its own Etype is the root of its family; the subtype below leads to it by one
  // step.
  Set_Etype(wide, wide);
  Stand::Predefined_Entity_Table[Stand::S_Wide_String] = wide;
  Types::Node_Id sub = Entity(E_Array_Subtype, "s", Standard);
  Set_Etype(sub, wide);
  Enable_Restriction(No_Wide_Characters, Pragma);
  Check_Wide_Character_Use(sub, Construct);
  Set_Comes_From_Source(Construct, true);
  // An error has already been posted at Construct, but Observer sees a posting before the message
  // store can drop it.
  Check_Wide_Character_Use(sub, Construct);
  EXPECT_EQ(Templates(), Strings{"|violation of restriction `~`#!"});
  EXPECT_EQ(Log[0].String, "No_Wide_Characters");
}

TEST_F(Named_Restrict_Test, WithedPredefinedUnits) {
  // The file layer as a tool starts it: names are mapped along an empty source path.
  Osint::Initialize();
  Fmap::Initialize();
  Fname::UF::Initialize();
  Fname::UF::Initialize_Patterns();
  Enable_Restriction(No_Delay, Pragma);
  Enable_Restriction(No_Calendar, Pragma);
  Enable_Restriction(No_IO, Pragma);
  // Withs one unit and returns the restrictions reported, in order. Clearing Log first keeps the
  // calls independent, while the three restrictions set above stay in force throughout.
  auto with = [&](const char* unit) {
    Log.clear();
    Check_Withed_Unit(Namet::Lookup_Or_Enter_Name_From_String(unit), Construct);
    Strings names;
    for (const Posted& p : Log)
      names.push_back(p.String);
    return names;
  };
  // The renaming unit and the language unit both give the two violations, No_Calendar first.
  EXPECT_EQ(with("calendar%s"), (Strings{"No_Calendar", "No_Delay"}));
  EXPECT_EQ(with("ada.calendar%s"), (Strings{"No_Calendar", "No_Delay"}));
  // "text_io" is padded to the row "text_io ".
  EXPECT_EQ(with("text_io%s"), Strings{"No_Io"});
  EXPECT_EQ(with("ada.text_io%s"), Strings{"No_Io"});
  // Bodies, units outside the predefined ones and long file names are not looked at.
  EXPECT_EQ(with("calendar%b"), Strings{});
  // A name that merely ends or begins like a predefined unit must not match.
  EXPECT_EQ(with("my_calendar%s"), Strings{});
  EXPECT_EQ(with("calendar_x%s"), Strings{});
}

} // namespace
