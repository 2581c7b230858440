// The message template parser: continuation marks and kind prefixes, warning tags, quoting
// characters and backquotes, keywords, node and type insertions with their slots, names of
// nodes and entities (qualification, source casing, operators, internal types), units, files,
// locations, run-time raise texts, error codes, and a text past the buffer's capacity.
// Templates are classified first, as the posting routines do, then parsed.
#include "ada/frontend/errout.h"

#include "ada/frontend/casing.h"
#include "ada/frontend/errout_test_support.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/einfo_utils.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/stand.h"

#include <cstring>
#include <functional>

namespace {

using namespace Sinfo::Nodes;
using namespace Einfo::Entities;
using Types::Node_Id;

// Fixture that parses one template at a time against a small source p.adb. The parser takes its
// insertions from global slots of Errout, so a test fills the slots, calls Parse, and then reads
// the text together with the flags and shifted slots that the parser left behind.
class Template_Test : public Message_Test {
protected:
  void SetUp() override {
    Message_Test::SetUp();
    Start_Empty_Tree_And_Units();
    Nlists::Initialize_Lists();
    for (Node_Id& e : Stand::Predefined_Entity_Table)
      e = Types::Empty;
    Stand::Any_Type = Stand::Standard_Void_Type = Types::Empty;
    Errout::Posting_Continuation = Errout::Continuation_On_New_Line = false;
    Errout::Error_Node_Inserted = Errout::Internal_Name_Seen = false;
    Errout::Msg_Insert_Qualification = 0;
    P = Load("p.adb", "procedure P is\n"
                      "   type Count is range 1 .. 10;\n"
                      "   SUBTYPE Small is Count range 1 .. 5;\n"
                      "begin\n"
                      "   null;\n"
                      "end P;\n");
    Count = Entity(E_Signed_Integer_Type, "count", Line(2) + 8);
    // A type that is its own Etype is not described as derived; the type T7b in the table below
    // has Count as its Etype and reads "type derived from".
    Set_Etype(Count, Count);
  }

  static Node_Id Entity(Entity_Kind k, const char* name, Source_Ptr sloc) {
    Node_Id e = Atree::Create_Entity(N_Defining_Identifier, sloc);
    Atree::Change_Entity_Kind(e, k);
    Set_Chars(e, Name(name));
    return e;
  }

  // Classifies and parses TEMPL flagged at line 4 of p.adb; the text.
  std::string Parse(std::string_view templ) {
    Erroutc::Classify_Template(templ);
    Errout::Set_Msg_Text(templ, Line(4));
    return std::string(Erroutc::Msg_Text());
  }

public:
  // These members are public because the set-up functions of the table reach them through a
  // Template_Test reference, which a derived test class may not do with protected non-static
  // members. Entity is static, so it can stay protected.
  Source_Ptr Line(int n) const { return At_Line(P, n); }
  Sinput::Source_File_Index P = 0;
  Node_Id Count = Types::Empty;
};

TEST_F(Template_Test, Templates) {
  struct Case {
    const char* templ;
    std::function<void(Template_Test&)> setup;
    const char* text;
  };
  auto none = [](Template_Test&) {};
  // Some rows show where a mark loses its meaning: "info: " with no text after it is kept as text,
  // and a backslash inside the text is an ordinary character. Removing a mark leaves the blanks
  // around it, hence the two blanks in "lone  mark". A ? in the template also changes the run-time
  // phrases, from "will be" to "would have been raised" and from "may be" to "might have been
  // raised".
  const Case cases[] = {
      {"info: x", none, "x"},
      {"info: ", none, "info: "},
      {"(style) bad spacing", none, "bad spacing"},
      {"low: check", none, "check"},
      {"unit!! is| bad", none, "unit is bad"},
      {"x?k? y??z <.w< w", none, "x yz  w"},
      {"lone ? mark", none, "lone  mark"},
      {"missing WITH clause", none, "missing \"with\" clause"},
      {"a 'V'O'L'E-specific extension, see RM 3.1", none, "a VOLE-specific extension, see RM 3.1"},
      {"use `ALL TYPE` here", none, "use \"all type\" here"},
      {"back\\slash", none, "back\\slash"},
      {"value out of range, [?", none, "value out of range, would have been raised at run time"},
      {"value out of range, [", none, "value out of range, will be raised at run time"},
      {"?index check ]", none, "index check might have been raised at run time"},
      {"index check ]", none, "index check may be raised at run time"},
      {"[] bad", [](auto&) { Errout::Msg_Insert_Code = 7; }, "E0007 bad"},
      {"expected }",
       [](Template_Test& t) {
         // A type located in Standard has no source line to refer to, so the text qualifies the
         // name with Standard and gives no "defined at".
         Node_Id integer = Entity(E_Signed_Integer_Type, "integer", Types::Standard_Location);
         Errout::Msg_Insert_Node[1] = integer;
         (void)t;
       },
       "expected type \"Standard.Integer\""},
      {"} and &",
       [](Template_Test& t) {
         // The } reads slot 1 without shifting the slots, so the & after it names Count again and
         // "other" in slot 2 is not used. In the next row the & comes first and does shift, which
         // brings Count to slot 1 for the }.
         Errout::Msg_Insert_Node[1] = t.Count;
         Errout::Msg_Insert_Node[2] = Entity(E_Variable, "other", t.Line(3) + 3);
       },
       "type \"Count\" defined at line 2 and \"Count\""},
      {"& and }",
       [](Template_Test& t) {
         Errout::Msg_Insert_Node[1] = Entity(E_Variable, "other", t.Line(3) + 3);
         Errout::Msg_Insert_Node[2] = t.Count;
       },
       "\"Other\" and type \"Count\" defined at line 2"},
      {"& is undefined", [](auto&) { Errout::Msg_Insert_Node[1] = Atree::Error_Node; },
       "<error> is undefined"},
      {"no & for this",
       [](Template_Test& t) {
         Node_Id plus = Atree::Create_Entity(N_Defining_Operator_Symbol, t.Line(1));
         Set_Chars(plus, Name("Oadd"));
         Errout::Msg_Insert_Node[1] = plus;
       },
       "no \"+\" for this"},
      {"& is hidden",
       [](Template_Test& t) {
         Node_Id standard = Entity(E_Package, "standard", Types::Standard_Location);
         Stand::Predefined_Entity_Table[Stand::S_Standard] = standard;
         Node_Id q = Entity(E_Package, "q", t.Line(1));
         Set_Scope(q, standard);
         Node_Id x = Entity(E_Variable, "x", t.Line(1));
         Set_Scope(x, q);
         Errout::Msg_Insert_Node[1] = x;
         // Two levels of qualification are asked for but only one is written: the scope of q is
         // Standard, which ends the chain, so the name is Q.X and not Standard.Q.X.
         Errout::Msg_Insert_Qualification = 2;
       },
       "\"Q.X\" is hidden"},
      {"expected }",
       [](Template_Test& t) {
         // T3b is an internal name that would mean nothing to a reader, so the text describes the
         // type through its Etype. The line given is still that of the subtype, 3, and not that of
         // Count, 2.
         Node_Id small = Entity(E_Signed_Integer_Subtype, "T3b", t.Line(3) + 11);
         Set_Etype(small, t.Count);
         Errout::Msg_Insert_Node[1] = small;
       },
       "expected subtype of \"Count\" defined at line 3"},
      {"expected }",
       [](Template_Test& t) {
         Node_Id access = Entity(E_Access_Type, "A5b", t.Line(5));
         Set_Etype(access, access);
         Set_Directly_Designated_Type(access, t.Count);
         Errout::Msg_Insert_Node[1] = access;
       },
       "expected type access to \"Count\" defined at line 5"},
      {"expected }",
       [](Template_Test& t) {
         Node_Id shape = Entity(E_Record_Type, "shape", t.Line(1));
         Set_Etype(shape, shape);
         Node_Id class_wide = Entity(E_Class_Wide_Type, "T2c", t.Line(5));
         Set_Etype(class_wide, shape);
         Errout::Msg_Insert_Node[1] = class_wide;
       },
       "expected type \"Shape'Class\" defined at line 5"},
      {"expected }",
       [](Template_Test& t) {
         Node_Id derived = Entity(E_Signed_Integer_Type, "T7b", t.Line(3));
         Set_Etype(derived, t.Count);
         Errout::Msg_Insert_Node[1] = derived;
       },
       "expected type derived from \"Count\" defined at line 3"},
      {"missing %, %%",
       [](auto&) {
         // A single % adjusts the casing, first_name to First_Name, and passes slot 2 on to the
         // %%, which inserts the name as it is stored.
         Errout::Msg_Insert_Name[1] = Name("first_name");
         Errout::Msg_Insert_Name[2] = Name("Raw_Name");
       },
       "missing \"First_Name\", \"Raw_Name\""},
      {"unit $ and $$",
       [](auto&) {
         // The $ spells out the suffix %b as "(body)", while $$ drops the suffix, so r%s gives
         // plain R.
         Errout::Msg_Insert_Unit[1] = Name("p.q%b");
         Errout::Msg_Insert_Unit[2] = Name("r%s");
       },
       "unit \"P.Q (body)\" and \"R\""},
      {"file { not found", [](auto&) { Errout::Msg_Insert_File[1] = Name("q.ads"); },
       "file \"q.ads\" not found"},
      {"declared #", [](Template_Test& t) { Errout::Msg_Insert_Location = t.Line(2); },
       "declared at line 2"},
      {"keyword *", [](auto&) { Errout::Msg_Insert_Name[1] = Name("begin"); }, "keyword \"begin\""},
      {"value^", [](auto&) { Errout::Msg_Insert_Uint[1] = Uintp::Uint_From_Int(-5); }, "value -5"},
      {"say ~!",
       [](auto&) {
         // The slot is filled without a terminator, so the length has to be set with it: 6
         // characters, the two quotes included. The inserted text is not parsed as a template.
         std::memcpy(Errout::Msg_Insert_String, "RM \"x\"", 6);
         Errout::Msg_Insert_String_Length = 6;
       },
       "say RM \"x\""},
  };
  for (const Case& c : cases) {
    // Qualification has no mark of its own in a template, so the 2 set by one row would otherwise
    // alter the names in the rows after it.
    Errout::Msg_Insert_Qualification = 0;
    c.setup(*this);
    EXPECT_EQ(Parse(c.templ), c.text) << c.templ;
  }
}

TEST_F(Template_Test, ContinuationsAndFlags) {
  EXPECT_EQ(Parse("\\\\more text"), "more text");
  EXPECT_TRUE(Errout::Posting_Continuation);
  EXPECT_TRUE(Errout::Continuation_On_New_Line);

  Errout::Posting_Continuation = Errout::Continuation_On_New_Line = false;
  EXPECT_EQ(Parse("\\info: one"), "one");
  EXPECT_TRUE(Errout::Posting_Continuation);
  EXPECT_FALSE(Errout::Continuation_On_New_Line);

  Errout::Msg_Insert_Node[1] = Atree::Error_Node;
  Parse("& here");
  EXPECT_TRUE(Errout::Error_Node_Inserted);
  // The & has shifted the slots, so slot 1 must be filled again. The flag is not reset by hand:
  // parsing a template without an error node has to clear it.
  Errout::Msg_Insert_Node[1] = Count;
  Parse("& here");
  EXPECT_FALSE(Errout::Error_Node_Inserted);

  EXPECT_FALSE(Erroutc::Msg_Is_Runtime_Raise);
  Parse("raised [");
  EXPECT_TRUE(Erroutc::Msg_Is_Runtime_Raise);

  // The casing follows the flag's file: its keywords are upper case here.
  Sinput::Record_Keyword_Casing(P, Casing::All_Upper_Case);
  EXPECT_EQ(Parse("missing WITH"), "missing \"WITH\"");
}

TEST_F(Template_Test, NodeSlotsShiftAndAnEmptyNodeFails) {
  Node_Id a = Entity(E_Variable, "a", Line(1));
  Node_Id b = Entity(E_Variable, "b", Line(1));
  Errout::Msg_Insert_Node[1] = a;
  Errout::Msg_Insert_Node[2] = b;
  EXPECT_EQ(Parse("&"), "\"A\""); // "a" is not what the source holds there
  // Inserting a node uses up its slot: b has moved from slot 2 to slot 1, ready for a second &.
  EXPECT_EQ(Errout::Msg_Insert_Node[1], b);

  Errout::Msg_Insert_Node[1] = Types::Empty;
  EXPECT_EQ(Frontend_Test::Capture([&] { Parse("bad &"); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: errout:3606");
}

TEST_F(Template_Test, TextPastTheBufferIsCutWhileSlotsShift) {
  std::string templ(Erroutc::Max_Msg_Length + 100, 'x');
  // The marks stand 100 characters past the end of the buffer. Their text is lost, but they must
  // still be parsed, so that n2 and Count move to slot 1 just as they would in a short message.
  templ += " % &";
  Errout::Msg_Insert_Name[1] = Name("n1");
  Errout::Msg_Insert_Name[2] = Name("n2");
  Node_Id a = Entity(E_Variable, "a", Line(1));
  Errout::Msg_Insert_Node[1] = a;
  Errout::Msg_Insert_Node[2] = Count;
  std::string text = Parse(templ);
  EXPECT_EQ(text, std::string(Erroutc::Max_Msg_Length, 'x'));
  EXPECT_EQ(Errout::Msg_Insert_Name[1], Name("n2"));
  EXPECT_EQ(Errout::Msg_Insert_Node[1], Count);

  // A string length past the slot's capacity reads no further than the slot.
  std::memset(Errout::Msg_Insert_String, 's', Errout::Msg_Insert_String_Max);
  Errout::Msg_Insert_String_Length = Errout::Msg_Insert_String_Max + 500;
  EXPECT_EQ(Parse("~"), std::string(Errout::Msg_Insert_String_Max, 's'));
}

TEST_F(Template_Test, TypesOfPredefinedUnits) {
  // The main unit p, then Ada.Text_IO from its own source.
  Lib::Unit_Info main = Lib::Default_Unit_Info();
  main.Unit_Name = Name("p%b");
  main.Source_Index = P;
  Sinput::Set_Unit_Of_File(P, Lib::Add_Unit(main));
  Sinput::Source_File_Index text_io = Load("a-textio.ads", "package Ada.Text_IO is\n"
                                                           "   type File_Type is limited private;\n"
                                                           "end Ada.Text_IO;\n");
  Lib::Unit_Info unit = Lib::Default_Unit_Info();
  unit.Unit_Name = Name("ada.text_io%s");
  unit.Source_Index = text_io;
  Sinput::Set_Unit_Of_File(text_io, Lib::Add_Unit(unit));

  const Source_Ptr file_type_at = At_Line(text_io, 2) + 8;
  // For a type of a predefined unit the text gives the full name, with the unit's name in front,
  // in place of the line where it is defined. The unit's part is cased as Text_Io, although the
  // source writes Text_IO.
  Errout::Msg_Insert_Node[1] = Entity(E_Limited_Private_Type, "file_type", file_type_at);
  EXPECT_EQ(Parse("expected }"), "expected private type \"Ada.Text_Io.File_Type\"");

  // From an instance of a predefined unit the text says where the instance was made, unless
  // the instance lines are being posted.
  Sinput::Source_File_Index instance = Instance_Of(text_io, Line(5));
  // The instance has its own range of locations over the same text, so the type keeps its offset
  // from the start of the file and only the base changes.
  const Source_Ptr in_instance =
      Sinput::First_Source_Ptr(instance) + (file_type_at - Sinput::First_Source_Ptr(text_io));
  Errout::Msg_Insert_Node[1] = Entity(E_Limited_Private_Type, "file_type", in_instance);
  EXPECT_EQ(Parse("expected }"),
            "expected private type \"Ada.Text_Io.File_Type\" from instance at line 5");
  Errout::Omit_Instance_Location = true;
  // Slot 1 still holds the type of the instance, because } does not shift, so only the flag
  // differs from the parse before.
  EXPECT_EQ(Parse("expected }"), "expected private type \"Ada.Text_Io.File_Type\"");
}

TEST_F(Template_Test, NodeNameImageAndFileCasing) {
  // The source spells the name "Count"; the entity stores it in lower case.
  EXPECT_EQ(Errout::Node_Name_Image(Count), "\"Count\"");

  Sinput::Record_Identifier_Casing(P, Casing::All_Upper_Case);
  std::string path = Dir + "/p.adb";
  // The casing is looked up by path, so the path has to be that of the loaded p.adb. For a path
  // that matches no loaded file, as below, the name falls back to mixed case.
  Errout::Case_Identifier_For_File("text_io", path.c_str());
  EXPECT_EQ(Namet::Name_Buffer.View(), "TEXT_IO");
  Errout::Case_Identifier_For_File("text_io", "/no/such/file.adb");
  EXPECT_EQ(Namet::Name_Buffer.View(), "Text_Io");
}

} // namespace
