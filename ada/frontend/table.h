// Unit Table: the growable table behind every process-wide table of the Ada tools. An
// instance is one contiguous array of fixed-size components indexed from its low bound,
// with a last index in use and a capacity that grows geometrically: when an index beyond
// the capacity is needed, the length starts from max(length, initial) and becomes
// max(length x (100 + increment) / 100, length + 10) until the index fits, all steps being
// applied before the one allocation. Identifiers such as Name_Id are indexes into such
// tables, which is why the low bounds are far apart.
//
// Each instance carries the texts its checks name: the generic ("table") and the site of the
// instance ("namet:562"), so a locked Append fails "table:75 instantiated at namet:562". An
// exhausted memory prints "available memory exhausted" on standard error and raises
// Types.Unrecoverable_Error ("table:224 instantiated at ..."), leaving the table as it was.
// With the debug flag d every growth writes "--> Allocating new NAME table, size = N".
//
// The arrays come from malloc and realloc (never value-initialised, so a table costs no
// touched pages until it is used), which is why components must be trivially copyable.
#pragma once

#include "ada/frontend/debug.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/frontend/types.h"
#include "ada/rtl/exceptions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <type_traits>

namespace Table {

using Types::Int;

// The generic's check lines.
inline constexpr Int Append_Check_Line = 75;
inline constexpr Int Increment_Last_Check_Line = 116;
inline constexpr Int Reallocate_Check_Line = 173;
inline constexpr Int Exhausted_Line = 224;
inline constexpr Int Set_Last_Check_Line = 399;

template <typename Component, Int Low, Int Initial, Int Increment> class Table {
  static_assert(std::is_trivially_copyable_v<Component>, "table arrays move with realloc");
  static_assert(Initial >= 0 && Increment > 0);

public:
  using Component_Type = Component;
  static constexpr Int First = Low;

  // The result of Save: the array now belongs to it.
  struct Saved_Table {
    Int Last_Val;
    Int Max;
    Component* Items;
  };

  // name: for the growth trace; generic and site: for the check messages.
  constexpr Table(const char* name, const char* generic, const char* site)
      : Table_Name(name), Generic(generic), Site(site) {}
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // --- State (read directly; Locked is set and cleared by the owning unit)

  Component* Items = nullptr; // component Low is Items[0]
  bool Locked = false;
  Int Last_Val = Low - 1;
  Int Length = 0;
  Int Max = Low - 1;

  // Component index, Low <= index <= Max; no check. A reference stays valid until the next
  // operation that may reallocate.
  Component& operator[](Int index) { return Items[static_cast<int64_t>(index) - Low]; }
  const Component& operator[](Int index) const { return Items[static_cast<int64_t>(index) - Low]; }

  // Empty, with the initial capacity (table factor x Initial). A second Init with the same
  // size keeps the array.
  void Init() {
    Int old_length = Length;
    Int old_max = Max;
    Locked = false;
    Last_Val = Low - 1;
    int64_t scaled = static_cast<int64_t>(Opt::Table_Size_Factor) * Initial;
    if (!Fits(scaled))
      Exhausted(Last_Val, old_length, old_max);
    Length = static_cast<Int>(scaled);
    Max = Low + Length - 1;
    if (Length != old_length)
      Reallocate_Keeping(Last_Val, old_length, old_max);
  }

  Int Last() const { return Last_Val; }
  bool Is_Empty() const { return Last_Val == Low - 1; }
  void Set_Empty() { Last_Val = Low - 1; }

  // Raising Last_Val on a locked table fails; lowering it never reallocates.
  void Set_Last(Int new_val) {
    if (new_val > Last_Val) {
      Check_Unlocked(Set_Last_Check_Line);
      Move_Last(new_val);
    } else {
      Last_Val = new_val;
    }
  }

  void Increment_Last() {
    Check_Unlocked(Increment_Last_Check_Line);
    Move_Last(static_cast<int64_t>(Last_Val) + 1);
  }

  void Decrement_Last() { --Last_Val; }

  // The item is copied before the array may move, so it may be a component of this table.
  void Append(const Component& item) {
    Check_Unlocked(Append_Check_Line);
    Component copy = item;
    Move_Last(static_cast<int64_t>(Last_Val) + 1);
    (*this)[Last_Val] = copy;
  }

  void Append_All(std::span<const Component> items) {
    for (const Component& item : items)
      Append(item);
  }

  void Set_Item(Int index, const Component& item) {
    Component copy = item;
    if (index > Last_Val)
      Set_Last(index);
    (*this)[index] = copy;
  }

  // The allocation shrinks to the components in use.
  void Release() {
    Int old_length = Length;
    Int old_max = Max;
    Length = Last_Val - Low + 1;
    Max = Last_Val;
    Reallocate_Keeping(Last_Val, old_length, old_max);
  }

  void Free() {
    std::free(Items);
    Items = nullptr;
    Length = 0;
  }

  // Hands the array over and starts again empty with a fresh one.
  Saved_Table Save() {
    Saved_Table saved{Last_Val, Max, Items};
    Locked = false;
    Items = nullptr;
    Last_Val = Low - 1;
    int64_t scaled = static_cast<int64_t>(Opt::Table_Size_Factor) * Initial;
    Length = Fits(scaled) ? static_cast<Int>(scaled) : 0;
    Max = Low + Length - 1;
    if (!Fits(scaled))
      Exhausted(Last_Val, 0, Low - 1);
    if (Opt::Table_Size_Factor != 0)
      Reallocate_Keeping(Last_Val, 0, Low - 1);
    return saved;
  }

  // Frees the current array and takes back a saved one.
  void Restore(const Saved_Table& saved) {
    std::free(Items);
    Last_Val = saved.Last_Val;
    Max = saved.Max;
    Items = saved.Items;
    Length = Max - Low + 1;
  }

  // Grows when Last_Val is beyond Max, else resizes the array to Length.
  void Reallocate() { Reallocate_Keeping(Last_Val, Length, Max); }

  // "table:75 instantiated at namet:562"
  std::string Check_Message(Int line) const {
    return std::string(Generic) + ":" + std::to_string(line) + " instantiated at " + Site;
  }

private:
  // A length whose last index stays in the index range.
  static bool Fits(int64_t length) {
    return length >= 0 && Low + length - 1 <= std::numeric_limits<Int>::max();
  }

  void Check_Unlocked(Int line) const {
    if (Locked) [[unlikely]]
      Ada::Assertions::Raise_Assert_Failure(Check_Message(line));
  }

  void Move_Last(int64_t new_last) {
    Int old_last = Last_Val;
    if (new_last > std::numeric_limits<Int>::max())
      Exhausted(old_last, Length, Max);
    Last_Val = static_cast<Int>(new_last);
    if (Last_Val > Max)
      Reallocate_Keeping(old_last, Length, Max);
  }

  // The old_* values are what the table goes back to when no memory can be had.
  void Reallocate_Keeping(Int old_last, Int old_length, Int old_max) {
    if (Max < Last_Val) {
      Check_Unlocked(Reallocate_Check_Line);
      // 64-bit steps: a length past the index range is exhausted memory, not a wrap.
      int64_t c = std::max<int64_t>(Length, Initial);
      while (Low + c - 1 < Last_Val) {
        c = std::max<int64_t>(c * (100 + Increment) / 100, c + 10);
        if (!Fits(c))
          Exhausted(old_last, old_length, old_max);
      }
      Length = static_cast<Int>(c);
      Max = static_cast<Int>(Low + c - 1);
      if (Debug::Debug_Flag_D) {
        Output::Write_String("--> Allocating new ");
        Output::Write_String(Table_Name);
        Output::Write_String(" table, size = ");
        Output::Write_Integer(Length);
        Output::Write_End_Of_Line();
      }
    }
    if (Length == 0)
      return; // nothing to allocate, or an existing array is kept
    std::size_t size = static_cast<std::size_t>(Length) * sizeof(Component);
    void* array = Items == nullptr ? std::malloc(size) : std::realloc(Items, size);
    if (array == nullptr)
      Exhausted(old_last, old_length, old_max);
    Items = static_cast<Component*>(array);
  }

  [[noreturn]] void Exhausted(Int old_last, Int old_length, Int old_max) {
    Last_Val = old_last;
    Length = old_length;
    Max = old_max;
    Output::Use_Standard_Error();
    Output::Write_String("available memory exhausted");
    Output::Write_End_Of_Line();
    Output::Use_Standard_Output();
    Ada::Exceptions::Raise_Exception(Types::Unrecoverable_Error, Check_Message(Exhausted_Line));
  }

  const char* Table_Name;
  const char* Generic;
  const char* Site;
};

} // namespace Table
