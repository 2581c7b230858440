// Recording -V key=value pairs.
#include "ada/bind/bind_env.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"

#include <string>

// Enters key and value in the name table and stores their ids, so a repeated key is recognised by
// comparing ids.
void Add_Bind_Environment_Pair(std::string_view key, std::string_view value) {
  if (key.size() > 255)
    Osint::Fail_With_Message("bind environment key \"" + std::string(key) + "\" too long");
  if (value.size() > 255)
    Osint::Fail_With_Message("bind environment value \"" + std::string(value) + "\" too long");
  const Types::Name_Id k = Namet::Lookup_Or_Enter_Name_From_String(key);
  const Types::Name_Id v = Namet::Lookup_Or_Enter_Name_From_String(value);
  for (auto& pair : Volebind::Bind_Environment_Table) {
    if (pair.first == k) {
      pair.second = v;
      return;
    }
  }
  // Reached only when no stored key has this id, which keeps the keys unique.
  Volebind::Bind_Environment_Table.emplace_back(k, v);
}
