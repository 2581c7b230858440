// Test helpers of the entity units: entities of a chosen kind and the texts of their messages.
#pragma once

#include "ada/frontend/erroutc.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/tree/einfo_utils.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <string>

class Entity_Test : public Tree_With_Lists_Test {
protected:
  void SetUp() override {
    Tree_With_Lists_Test::SetUp();
    for (Types::Node_Id& e : Stand::Predefined_Entity_Table)
      e = Types::Empty;
    for (Types::Node_Id& e : Stand::Standard_Unsigned_Types)
      e = Types::Empty;
    Stand::Error_Type_Entity = Types::Empty;
    Erroutc::Serious_Error_Count = 0;
    Errout::Run_Time_Configuration_Violations = 0;
  }
  void TearDown() override {
    Erroutc::Serious_Error_Count = 0;
    Tree_With_Lists_Test::TearDown();
  }

  // A new defining identifier of entity kind K, every attribute zero.
  static Types::Node_Id New_Entity(Einfo::Entities::Entity_Kind k) {
    Types::Node_Id e =
        Atree::Create_Entity(Sinfo::Nodes::N_Defining_Identifier, Types::No_Location);
    if (k != Einfo::Entities::E_Void)
      Atree::Change_Entity_Kind(e, k);
    return e;
  }
  // A type entity of kind K whose Etype is B (itself when B is Empty).
  static Types::Node_Id New_Type(Einfo::Entities::Entity_Kind k, Types::Node_Id b = Types::Empty) {
    Types::Node_Id e = New_Entity(k);
    Sinfo::Nodes::Set_Etype(e, b == Types::Empty ? e : b);
    return e;
  }
};

// With the name table and the predefined names entered, for entities with names.
class Named_Entity_Test : public Entity_Test {
protected:
  void SetUp() override {
    Entity_Test::SetUp();
    Types::Initialize();
    Namet::Start();
    Snames::Elaborate();
    Namet::Initialize();
    Snames::Initialize();
  }
  // A new entity of kind K named NAME.
  static Types::Node_Id Named(Einfo::Entities::Entity_Kind k, const char* name) {
    Types::Node_Id e = New_Entity(k);
    Sinfo::Nodes::Set_Chars(e, Namet::Lookup_Or_Enter_Name_From_String(name));
    return e;
  }
};

inline const std::string Assertion = "ADA.ASSERTIONS.ASSERTION_ERROR: ";
inline std::string Pre(Types::Int line) {
  return Assertion + "failed precondition from einfo-entities:" + std::to_string(line);
}
inline std::string Body(Types::Int line) {
  return Assertion + "einfo-entities:" + std::to_string(line);
}
inline std::string Utils_Body(Types::Int line) {
  return Assertion + "einfo-utils:" + std::to_string(line);
}
inline const std::string Ekind_Message = Assertion + "failed precondition from einfo-entities:219";
