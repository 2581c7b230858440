// Any text read as the run time's "system.ads" by Targparm.Get_Target_Parameters_From_Text,
// with the client's optional operations given (so the named restrictions are parsed too).
// The messages go to an output hook that drops them. Only Types.Unrecoverable_Error may
// escape: the reader refuses a malformed file, it never reads past the text nor fails
// otherwise. The reader's state and the name table start again for every input.
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/targparm.h"
#include "ada/rtl/exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void Drop(std::string_view) {}

Types::Node_Id Nodes = 0;
Types::Node_Id Make_Identifier(std::string_view) {
  return ++Nodes;
}
Types::Node_Id Make_Selected_Component(Types::Node_Id prefix, Types::Node_Id selector) {
  if (prefix <= 0 || selector <= 0)
    std::abort();
  return ++Nodes;
}
void Record_No_Dependence(Types::Node_Id unit) {
  if (unit <= 0)
    std::abort();
}
bool Record_Name(Types::Name_Id name) {
  return Namet::Name_Length(name) % 2 == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool done = false;
  if (!done) {
    done = true;
    Types::Initialize();
    Namet::Start();
    Output::Set_Output_Hook(Drop);
  }
  Namet::Initialize();
  Targparm::Parameters_Read = false;
  Targparm::Target_Restrictions = {};
  // Exactly the text and its end-of-file character, so that a read past it is seen.
  Osint::Text_Buffer text;
  text.Chars = std::make_unique<char[]>(size + 1);
  std::memcpy(text.Chars.get(), data, size);
  text.Chars[size] = Osint::EOF_Character;
  text.Lo = 0;
  text.Hi = static_cast<Types::Source_Ptr>(size);
  Targparm::Optional_Operations ops{Make_Identifier,      Make_Selected_Component,
                                    Record_No_Dependence, Record_Name,
                                    Record_Name,          Record_Name};
  try {
    Targparm::Get_Target_Parameters_From_Text(text, text.Lo, text.Hi, ops);
  } catch (const Ada::Exceptions::Occurrence& e) {
    if (e.Id != Types::Unrecoverable_Error) {
      std::fprintf(stderr, "escaped: %s: %s\n", Ada::Exceptions::Exception_Name(e).c_str(),
                   e.Message.c_str());
      std::abort();
    }
  }
  return 0;
}
