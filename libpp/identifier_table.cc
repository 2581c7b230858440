// Finds or creates identifier nodes by spelling.
#include "libpp/identifier_table.h"

identifier_node* identifier_table::lookup(const uint8_t* bytes, size_t length, bool insert) {
  std::string_view key(reinterpret_cast<const char*>(bytes), length);
  auto found = nodes_.find(key);
  if (found != nodes_.end())
    return found->second.get();
  if (!insert)
    return nullptr;
  auto node = std::make_unique<identifier_node>();
  node->spelling.assign(key);
  // Taken before the move below empties `node`.
  identifier_node* result = node.get();
  // The key must view the node's own spelling, not `key`, whose bytes belong to the caller and may
  // not outlive this call.
  nodes_.emplace(std::string_view(result->spelling), std::move(node));
  return result;
}
