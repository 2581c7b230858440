// The entity summary, against its exact text.
#include "ada/frontend/namet.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/tree/einfo_queries.h"
#include "ada/frontend/tree/einfo_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Einfo::Entities;
using namespace Einfo::Utils;
using namespace Sinfo::Nodes;
using Types::Empty;
using Types::Node_Id;

// Each test builds a few named entities, captures what the summary writes and compares it as text,
// so a changed blank or line end in the dump fails here.
class Dump : public Named_Entity_Test {
protected:
  static std::string Summary(Node_Id e, const char* prefix) {
    return Frontend_Test::Capture([&] { Dump_Entity_Summary(e, prefix); }).Out;
  }
  // Gives the id and one blank, the way a reference begins in the summary; the name follows in the
  // expected text.
  static std::string Ref(Node_Id e) { return std::to_string(e) + " "; }
};

TEST_F(Dump, ConstantWithTypeAndScope) {
  Node_Id integer = Named(E_Signed_Integer_Type, "integer");
  Node_Id pkg = Named(E_Package, "p");
  // Fills the node table until an id of at least 4999 is handed out, so that the next entity gets
  // 5000 and the expected text can hold a literal id. The assertion below stops the test if ids
  // are not handed out one by one.
  while (Atree::Create_Node(N_Null_Statement, Types::No_Location) < 4999) {
  }
  Node_Id c = Named(E_Constant, "c");
  ASSERT_EQ(c, 5000);
  Set_Etype(c, integer);
  Set_Scope(c, pkg);
  // The expected lines end right after the name, although the writer puts a blank behind each
  // reference: the line end drops trailing blanks.
  EXPECT_EQ(Summary(c, "P"), "\n"
                             "PName 5000 c 5000\n"
                             "P   Kind    CONSTANT\n"
                             "P   Type    " +
                                 Ref(integer) +
                                 "integer\n"
                                 "P   Scope   " +
                                 Ref(pkg) + "p\n");
}

TEST_F(Dump, KindLines) {
  Node_Id standard = Named(E_Package, "standard");
  // The summary compares the entity with this slot to leave out the scope, so the slot must be
  // filled before the first call.
  Stand::Predefined_Entity_Table[Stand::S_Standard] = standard;
  Set_Etype(standard, standard);
  std::string s = Ref(standard);
  // The id closing the first line has no blank after it, hence the shortened copy of s. The two
  // line ends at the end are that of the type line and that of the omitted scope.
  EXPECT_EQ(Summary(standard, ""), "\nName " + s + "standard " + s.substr(0, s.size() - 1) +
                                       "\n   Kind    PACKAGE\n   Type    " + s + "standard\n\n");

  // A tagged record type depending on a private type.
  Node_Id rec = Named(E_Record_Type, "r");
  Set_Etype(rec, rec);
  Set_Scope(rec, standard);
  Set_Is_Tagged_Type(rec, true);
  Set_Depends_On_Private(rec, true);
  EXPECT_NE(Summary(rec, "").find("   Kind    TAGGED RECORD_TYPE Depends_On_Private\n"),
            std::string::npos);

  Node_Id discrete = Named(E_Enumeration_Type, "e");
  Set_Etype(discrete, discrete);
  Set_Scope(discrete, standard);
  std::string out = Summary(discrete, "> ");
  // With the prefix "> " the scope line starts with it and the bounds line does not. No range was
  // set, so the bounds read as Empty.
  EXPECT_EQ(out.substr(out.find(">    Scope")),
            ">    Scope   " + s + "standard\nBounds: Id = Empty\n");

  Node_Id proc = Named(E_Procedure, "q");
  Node_Id other = Named(E_Procedure, "q");
  Set_Scope(proc, standard);
  Set_Etype(proc, standard);
  Set_Etype(other, standard);
  Set_Scope(other, standard);
  // The link goes one way: proc has a homonym and other has none, so the two summaries cover both
  // branches.
  Set_Homonym(proc, other);
  out = Summary(proc, "");
  EXPECT_EQ(out.substr(out.find("   Homonym")),
            "   Homonym   q   " + std::to_string(other) + "\n\n");
  out = Summary(other, "");
  EXPECT_EQ(out.substr(out.size() - 2), "\n\n"); // the scope line, then one end of line

  // A matrix: the prefix before each index type.
  Node_Id matrix = Named(E_Array_Type, "m");
  Set_Scope(matrix, standard);
  Set_Etype(matrix, matrix);
  Set_Component_Type(matrix, discrete);
  List_Id indexes = Nlists::New_List();
  for (int i = 0; i < 2; ++i) {
    Node_Id index = Atree::Create_Node(N_Identifier, Types::No_Location);
    Set_Etype(index, discrete);
    Nlists::Append_Node(index, indexes);
  }
  Set_First_Index(matrix, Nlists::First_Of_List(indexes));
  out = Summary(matrix, "| ");
  // The prefix ends in a blank and the label starts with three, which makes four after the bar;
  // before an index the prefix and one more blank make two.
  EXPECT_EQ(out.substr(out.find("|    Component")), "|    Component Type    " + Ref(discrete) +
                                                        "e\n|    Indexes |  " + Ref(discrete) +
                                                        "e |  " + Ref(discrete) + "e\n");

  // A protected type's component has no fourth line; a record's names its original.
  Node_Id prot = Named(E_Protected_Type, "pt");
  Set_Etype(prot, prot);
  Node_Id pc = Named(E_Component, "x");
  Set_Scope(pc, prot);
  Set_Etype(pc, discrete);
  out = Summary(pc, "");
  EXPECT_EQ(out.substr(out.find("   Scope")), "   Scope   " + Ref(prot) + "pt\n");
  Node_Id rc = Named(E_Component, "y");
  Set_Scope(rc, rec);
  Set_Etype(rc, discrete);
  // The component is its own original, so its id appears twice on the line, once before the name
  // and once after it.
  Set_Original_Record_Component(rc, rc);
  out = Summary(rc, "");
  EXPECT_EQ(out.substr(out.find("   Original")),
            "   Original_Record_Component   " + Ref(rc) + "y " + std::to_string(rc) + "\n");
  EXPECT_EQ(Raised([] { Dump_Entity_Summary(Empty, ""); }), Ekind_Message);
}

} // namespace
