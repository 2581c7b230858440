// Chained hash tables with a fixed number of buckets (unit Vole::HTable). The caller gives
// the hash function; the bucket of a key is its hash modulo the bucket count taken as a
// mathematical modulus (a negative hash still lands in 0 .. Buckets - 1, and a hash already
// in that range is its own bucket). A new key goes to the head of its bucket's chain, and
// iteration visits the buckets in order and each chain from its head, so the order of
// elements is observable and stable. A key not in the table reads as the no-element value
// given at construction. Entries are released by Remove and Reset only.
#pragma once

#include <cstdint>
#include <functional>

namespace Vole::HTable {

template <typename Key, typename Element, int Buckets, typename Hash,
          typename Equal = std::equal_to<Key>>
class Simple_HTable {
  static_assert(Buckets > 0);

public:
  explicit Simple_HTable(Element no_element, Hash hash = Hash(), Equal equal = Equal())
      : No_Element(no_element), Hash_Of(hash), Equal_To(equal) {}
  Simple_HTable(const Simple_HTable&) = delete;
  Simple_HTable& operator=(const Simple_HTable&) = delete;
  ~Simple_HTable() { Reset(); }

  static int Bucket_Of(int64_t hash) {
    int64_t bucket = hash % Buckets;
    return static_cast<int>(bucket < 0 ? bucket + Buckets : bucket);
  }

  // Replaces the element of key, or puts a new entry at the head of its bucket.
  void Set(const Key& key, const Element& element) {
    Node*& head = Table[Bucket_Of(Hash_Of(key))];
    for (Node* node = head; node; node = node->Next)
      if (Equal_To(node->K, key)) {
        node->E = element;
        return;
      }
    head = new Node{key, element, head};
  }

  Element Get(const Key& key) const {
    for (Node* node = Table[Bucket_Of(Hash_Of(key))]; node; node = node->Next)
      if (Equal_To(node->K, key))
        return node->E;
    return No_Element;
  }

  bool Present(const Key& key) const {
    for (Node* node = Table[Bucket_Of(Hash_Of(key))]; node; node = node->Next)
      if (Equal_To(node->K, key))
        return true;
    return false;
  }

  void Remove(const Key& key) {
    for (Node** link = &Table[Bucket_Of(Hash_Of(key))]; *link; link = &(*link)->Next)
      if (Equal_To((*link)->K, key)) {
        Node* gone = *link;
        *link = gone->Next;
        if (Cursor == gone)
          Cursor = nullptr;
        delete gone;
        return;
      }
  }

  void Reset() {
    for (Node*& head : Table)
      while (head) {
        Node* gone = head;
        head = head->Next;
        delete gone;
      }
    Cursor = nullptr;
    Cursor_Bucket = Buckets;
  }

  // Iteration: Get_First, then Get_Next until it gives the no-element value. Changing the
  // table in between leaves the rest of that iteration unspecified, never unsafe.
  Element Get_First() {
    Cursor_Bucket = -1;
    Cursor = nullptr;
    return Get_Next();
  }
  Element Get_Next() {
    if (Cursor)
      Cursor = Cursor->Next;
    while (!Cursor && ++Cursor_Bucket < Buckets)
      Cursor = Table[Cursor_Bucket];
    return Cursor ? Cursor->E : No_Element;
  }
  // The key of the element the last Get_First or Get_Next gave (defined while it gave one).
  const Key& Current_Key() const { return Cursor->K; }

private:
  struct Node {
    Key K;
    Element E;
    Node* Next;
  };

  Element No_Element;
  Hash Hash_Of;
  Equal Equal_To;
  Node* Table[Buckets] = {};
  Node* Cursor = nullptr;
  int Cursor_Bucket = Buckets;
};

} // namespace Vole::HTable
