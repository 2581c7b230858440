// The node list tables and their readers.
#include "ada/frontend/tree/nlists.h"

#include "ada/frontend/tree/atree.h"
#include "ada/rtl/exceptions.h"

namespace Nlists {

using Ada::Assertions::Assert;

namespace {

constexpr uint32_t In_List_Bit = 1u << 20;
constexpr Int Link_Slot = 4;

// Any id that names no allocated list, No_List included.
bool Beyond(List_Id list) {
  return list > Highest_List_Id() || list < First_List_Id;
}

} // namespace

void Elaborate() {
  Lists.Init();
  Next_Node.Init();
  Prev_Node.Init();
}

void Allocate_Link_Slots(Node_Id n) {
  Assert(n >= Next_Node.Last(), "nlists.adb:128");
  Next_Node.Set_Last(n);
  Prev_Node.Set_Last(n);
}

Node_Id First_Of_List(List_Id list) {
  if (list == No_List)
    return Types::Empty;
  Assert(!Beyond(list), "nlists.adb:295");
  return Lists[list].First;
}

Node_Id Last_Of_List(List_Id list) {
  Assert(!Beyond(list), "nlists.adb:631");
  return Lists[list].Last;
}

bool Node_Is_In_List(Node_Id node) {
  return (Atree::Header_Word(node, 0) & In_List_Bit) != 0;
}

Node_Id Next_In_List(Node_Id node) {
  Assert(Node_Is_In_List(node), "nlists.adb:942");
  return Next_Node[node];
}

Node_Id Prev_In_List(Node_Id node) {
  Assert(Node_Is_In_List(node), "nlists.adb:1198");
  return Prev_Node[node];
}

void Next(Node_Id& node) {
  node = Next_In_List(node);
}

void Prev(Node_Id& node) {
  node = Prev_In_List(node);
}

List_Id Containing_List(Node_Id node) {
  Assert(Node_Is_In_List(node), "nlists.adb:664");
  return static_cast<List_Id>(Atree::Raw_Get_Slot(node, Link_Slot));
}

Node_Id Parent_Of_List(List_Id list) {
  Assert(list != No_List, "nlists.adb:1008");
  Assert(!Beyond(list), "nlists.adb:1009");
  return Lists[list].Parent;
}

uintptr_t Headers_Address() {
  return reinterpret_cast<uintptr_t>(Lists.Items);
}

uintptr_t Next_Links_Address() {
  return reinterpret_cast<uintptr_t>(Next_Node.Items);
}

uintptr_t Prev_Links_Address() {
  return reinterpret_cast<uintptr_t>(Prev_Node.Items);
}

void Freeze_List_Tables() {
  Lists.Release();
  Lists.Locked = true;
  Prev_Node.Release();
  Prev_Node.Locked = true;
  Next_Node.Release();
  Next_Node.Locked = true;
}

void Thaw_List_Tables() {
  Lists.Locked = false;
  Prev_Node.Locked = false;
  Next_Node.Locked = false;
}

} // namespace Nlists
