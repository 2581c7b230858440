// Chained hash maps that grow (unit Vole::Dynamic_HTables). Each bucket is a doubly linked
// chain with new keys at its head; when the number of entries exceeds 1.5 per bucket the
// bucket count doubles and every entry is chained again. A missing key reads as the no-value
// value given at creation. The entries live in blocks owned by the table (a deleted entry's
// place is reused), so a table of many entries costs a few allocations and frees them at once.
//
// Misuse raises the instance's exceptions of Vole::Container_Checks (Not_Created after
// Destroy, Iterated for a change while an iterator is active); Next on an exhausted
// iterator raises Vole::Iterator_Exhausted.
#pragma once

#include "ada/rtl/container_checks.h"
#include "ada/rtl/exceptions.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vole::Dynamic_HTables {

template <const char* Name, typename Key, typename Value, typename Hash,
          typename Equal = std::equal_to<Key>>
class Dynamic_Hash_Table : public Container_Checks::Guarded<Name> {
  struct Node;
  using Guard = Container_Checks::Guarded<Name>;
  using Guard::Check_Created;
  using Guard::Check_Mutable;

public:
  Dynamic_Hash_Table(std::size_t initial_size, Value no_value, Hash hash = Hash(),
                     Equal equal = Equal())
      : No_Value(std::move(no_value)), Hash_Of(hash), Equal_To(equal),
        Buckets(initial_size > 0 ? initial_size : 1, nullptr) {}
  Dynamic_Hash_Table(const Dynamic_Hash_Table&) = delete;
  Dynamic_Hash_Table& operator=(const Dynamic_Hash_Table&) = delete;
  ~Dynamic_Hash_Table() { Destroy_Nodes(); }

  class Iterator {
  public:
    bool Has_Next() const { return Current != nullptr; }
    // The next key; Vole::Iterator_Exhausted when there is none.
    const Key& Next() {
      if (!Current)
        Ada::Exceptions::Raise_Exception(Vole::Iterator_Exhausted);
      const Key& key = Current->K;
      Advance();
      return key;
    }

  private:
    friend class Dynamic_Hash_Table;
    Iterator(Dynamic_Hash_Table* table) : Table(table) {
      Table->Iteration_Started();
      Find_From(0);
    }
    void Find_From(std::size_t bucket) {
      for (Bucket = bucket; Bucket < Table->Buckets.size(); ++Bucket)
        if ((Current = Table->Buckets[Bucket]))
          return;
      Current = nullptr;
      Table->Iteration_Ended();
    }
    void Advance() {
      if (Current->Next)
        Current = Current->Next;
      else
        Find_From(Bucket + 1);
    }
    Dynamic_Hash_Table* Table;
    std::size_t Bucket = 0;
    Node* Current = nullptr;
  };

  void Put(const Key& key, const Value& value) {
    Check_Mutable();
    std::size_t bucket = Bucket_Of(key);
    if (Node* node = Find(bucket, key)) {
      node->V = value;
      return;
    }
    Link_At_Head(bucket, New_Node(key, value));
    ++Count;
    if (Count * 2 > Buckets.size() * 3)
      Grow();
  }

  Value Get(const Key& key) const {
    Check_Created();
    Node* node = Find(Bucket_Of(key), key);
    return node ? node->V : No_Value;
  }

  bool Contains(const Key& key) const {
    Check_Created();
    return Find(Bucket_Of(key), key) != nullptr;
  }

  void Delete(const Key& key) {
    Check_Mutable();
    std::size_t bucket = Bucket_Of(key);
    Node* node = Find(bucket, key);
    if (!node)
      return;
    if (node->Prev)
      node->Prev->Next = node->Next;
    else
      Buckets[bucket] = node->Next;
    if (node->Next)
      node->Next->Prev = node->Prev;
    Free_Node(node);
    --Count;
  }

  std::size_t Size() const {
    Check_Created();
    return Count;
  }
  bool Is_Empty() const { return Size() == 0; }
  std::size_t Bucket_Count() const {
    Check_Created();
    return Buckets.size();
  }

  // Removes every entry; the bucket count stays.
  void Reset() {
    Check_Mutable();
    Release_All();
  }

  // Releases everything; any later use raises Not_Created.
  void Destroy() {
    Check_Mutable();
    Destroy_Nodes();
    Count = 0;
    Buckets.clear();
    Buckets.shrink_to_fit();
    Blocks.clear();
    Free_List = nullptr;
    Block_Used = Block_Size = 0;
    this->Mark_Destroyed();
  }

  Iterator Iterate() {
    Check_Created();
    return Iterator(this);
  }

private:
  struct Node {
    Key K;
    Value V;
    Node* Prev;
    Node* Next;
  };

  std::size_t Bucket_Of(const Key& key) const {
    auto hash = static_cast<uint64_t>(Hash_Of(key));
    return static_cast<std::size_t>(hash % Buckets.size());
  }

  Node* Find(std::size_t bucket, const Key& key) const {
    for (Node* node = Buckets[bucket]; node; node = node->Next)
      if (Equal_To(node->K, key))
        return node;
    return nullptr;
  }

  void Link_At_Head(std::size_t bucket, Node* node) {
    node->Prev = nullptr;
    node->Next = Buckets[bucket];
    if (node->Next)
      node->Next->Prev = node;
    Buckets[bucket] = node;
  }

  void Grow() {
    std::vector<Node*> old(Buckets.size() * 2, nullptr);
    old.swap(Buckets);
    for (Node* head : old)
      while (head) {
        Node* node = head;
        head = head->Next;
        Link_At_Head(Bucket_Of(node->K), node);
      }
  }

  // A node for KEY and VALUE: a freed one, else the next place of the last block, else a new
  // block twice the size of the last one (16 to 4096 nodes).
  Node* New_Node(const Key& key, const Value& value) {
    void* place;
    if (Free_List) {
      place = Free_List;
      Free_List = Free_List->Next;
    } else {
      if (Block_Used == Block_Size) {
        Block_Size = Block_Size == 0 ? 16 : Block_Size < 4096 ? Block_Size * 2 : 4096;
        Blocks.emplace_back(new Node_Storage[Block_Size]);
        Block_Used = 0;
      }
      place = &Blocks.back()[Block_Used++];
    }
    return ::new (place) Node{key, value, nullptr, nullptr};
  }

  void Free_Node(Node* node) {
    node->~Node();
    Free_List = ::new (static_cast<void*>(node)) Free_Place{Free_List};
  }

  // Ends the lives of the nodes before their blocks go; the chains are left as they were.
  void Destroy_Nodes() {
    if constexpr (!std::is_trivially_destructible_v<Node>)
      for (Node* node : Buckets)
        while (node) {
          Node* gone = node;
          node = node->Next;
          gone->~Node();
        }
  }

  void Release_All() {
    for (Node*& head : Buckets)
      while (head) {
        Node* gone = head;
        head = head->Next;
        Free_Node(gone);
      }
    Count = 0;
  }

  Value No_Value;
  Hash Hash_Of;
  Equal Equal_To;
  std::vector<Node*> Buckets;
  std::size_t Count = 0;
  struct Node_Storage {
    alignas(Node) unsigned char Bytes[sizeof(Node)];
  };
  std::vector<std::unique_ptr<Node_Storage[]>> Blocks;
  std::size_t Block_Used = 0, Block_Size = 0;
  struct Free_Place {
    Free_Place* Next;
  };
  Free_Place* Free_List = nullptr; // the places of deleted nodes
};

} // namespace Vole::Dynamic_HTables
