// The identifier table: one node per distinct UTF-8 spelling, created on first lookup and
// stable for the table's life, so that identifiers compare by node pointer. This is the
// least the literal interpreter needs (finding or creating the node of a converted
// identifier); the lexer's fuller node contents join the node as they are built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct identifier_node {
  std::string spelling; // UTF-8; the node's address never changes
};

class identifier_table {
public:
  // The node of the spelling; with `insert` a missing node is created, else null.
  identifier_node* lookup(const uint8_t* bytes, size_t length, bool insert);
  size_t size() const { return nodes_.size(); }

private:
  // Keys view the spelling held in their node.
  std::unordered_map<std::string_view, std::unique_ptr<identifier_node>> nodes_;
};

inline identifier_node* identifier_table_lookup(identifier_table* table, const uint8_t* bytes,
                                                size_t length, bool insert) {
  return table->lookup(bytes, length, insert);
}
