// Doubly linked lists of values or records (unit Vole::Lists), with the operations the Ada
// tools use: append, prepend, insert before or after an element, find, delete, first and
// last, iterate, destroy. Elements are compared with Equal.
//
// Misuse raises the instance's exceptions, named after the instance (Name
// "BINDO.GRAPHS.LGV_LISTS" gives "BINDO.GRAPHS.LGV_LISTS.LIST_EMPTY"):
//   List_Empty         First, Last, Delete_First or Delete_Last on an empty list
//   Element_Not_Found  Insert_After or Insert_Before next to an element that is not there
//   Not_Created, Iterated  as for every container (Vole::Container_Checks)
// Next on an exhausted iterator raises Vole::Iterator_Exhausted.
#pragma once

#include "ada/rtl/container_checks.h"
#include "ada/rtl/exceptions.h"

#include <cstddef>
#include <functional>

namespace Vole::Lists {

template <const char* Name, typename Element, typename Equal = std::equal_to<Element>>
class Doubly_Linked_List : public Container_Checks::Guarded<Name> {
  struct Node;
  using Guard = Container_Checks::Guarded<Name>;
  using Guard::Check_Created;
  using Guard::Check_Mutable;

public:
  static constexpr Ada::Exceptions::Exception_Data List_Empty_Data{Name, "LIST_EMPTY"};
  static constexpr Ada::Exceptions::Exception_Data Element_Not_Found_Data{Name,
                                                                          "ELEMENT_NOT_FOUND"};
  static constexpr Ada::Exceptions::Exception_Id List_Empty = &List_Empty_Data;
  static constexpr Ada::Exceptions::Exception_Id Element_Not_Found = &Element_Not_Found_Data;

  explicit Doubly_Linked_List(Equal equal = Equal()) : Equal_To(equal) {}
  Doubly_Linked_List(const Doubly_Linked_List&) = delete;
  Doubly_Linked_List& operator=(const Doubly_Linked_List&) = delete;
  ~Doubly_Linked_List() { Release_All(); }

  class Iterator {
  public:
    bool Has_Next() const { return Current != nullptr; }
    const Element& Next() {
      if (!Current)
        Ada::Exceptions::Raise_Exception(Vole::Iterator_Exhausted);
      const Element& element = Current->E;
      Current = Current->Next;
      if (!Current)
        List->Iteration_Ended();
      return element;
    }

  private:
    friend class Doubly_Linked_List;
    explicit Iterator(Doubly_Linked_List* list) : List(list), Current(list->Head) {
      if (Current)
        List->Iteration_Started();
    }
    Doubly_Linked_List* List;
    Node* Current;
  };

  void Append(const Element& element) {
    Check_Mutable();
    Link_Before(nullptr, element);
  }
  void Prepend(const Element& element) {
    Check_Mutable();
    Link_Before(Head, element);
  }
  void Insert_After(const Element& after, const Element& element) {
    Check_Mutable();
    Link_Before(Find_Or_Raise(after)->Next, element);
  }
  void Insert_Before(const Element& before, const Element& element) {
    Check_Mutable();
    Link_Before(Find_Or_Raise(before), element);
  }

  bool Contains(const Element& element) const {
    Check_Created();
    return Find(element) != nullptr;
  }

  // Removes the first element equal to element; nothing when there is none.
  void Delete(const Element& element) {
    Check_Mutable();
    if (Node* node = Find(element))
      Unlink(node);
  }
  void Delete_First() {
    Check_Mutable();
    Check_Not_Empty();
    Unlink(Head);
  }
  void Delete_Last() {
    Check_Mutable();
    Check_Not_Empty();
    Unlink(Tail);
  }

  const Element& First() const {
    Check_Created();
    Check_Not_Empty();
    return Head->E;
  }
  const Element& Last() const {
    Check_Created();
    Check_Not_Empty();
    return Tail->E;
  }

  std::size_t Size() const {
    Check_Created();
    return Count;
  }
  bool Is_Empty() const { return Size() == 0; }

  // Releases every element; any later use raises Not_Created.
  void Destroy() {
    Check_Mutable();
    Release_All();
    this->Mark_Destroyed();
  }

  Iterator Iterate() {
    Check_Created();
    return Iterator(this);
  }

private:
  struct Node {
    Element E;
    Node* Prev;
    Node* Next;
  };

  Node* Find(const Element& element) const {
    for (Node* node = Head; node; node = node->Next)
      if (Equal_To(node->E, element))
        return node;
    return nullptr;
  }
  Node* Find_Or_Raise(const Element& element) const {
    Node* node = Find(element);
    if (!node)
      Ada::Exceptions::Raise_Exception(Element_Not_Found);
    return node;
  }

  // Links a new node before next (at the end when next is null).
  void Link_Before(Node* next, const Element& element) {
    Node* prev = next ? next->Prev : Tail;
    Node* node = new Node{element, prev, next};
    (prev ? prev->Next : Head) = node;
    (next ? next->Prev : Tail) = node;
    ++Count;
  }
  void Unlink(Node* node) {
    (node->Prev ? node->Prev->Next : Head) = node->Next;
    (node->Next ? node->Next->Prev : Tail) = node->Prev;
    delete node;
    --Count;
  }
  void Release_All() {
    while (Head) {
      Node* gone = Head;
      Head = Head->Next;
      delete gone;
    }
    Tail = nullptr;
    Count = 0;
  }

  void Check_Not_Empty() const {
    if (Count == 0)
      Ada::Exceptions::Raise_Exception(List_Empty);
  }

  Equal Equal_To;
  Node* Head = nullptr;
  Node* Tail = nullptr;
  std::size_t Count = 0;
};

} // namespace Vole::Lists
