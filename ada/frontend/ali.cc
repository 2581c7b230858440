// The ALI tables: start-up and reset, the version texts, the invocation graph records with
// their letters and the signature map, and the canonical dump of rows.
#include "ada/frontend/ali.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/output.h"
#include "ada/rtl/dynamic_htables.h"

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace ALI {

// Keeps the process-wide rows consistent across start-up and reset, translates enumeration values
// to letters and back, and stores the invocation graph. A signature comes first:
// Invocation_Signature_Of gives equal records one id, and constructs and relations are then
// appended with that id. With update_units the newest Unit row's range is stretched to take in the
// new row, which the per-unit iterators later walk. The signature map holds ids of
// Invocation_Signatures rows, so the two are emptied together.
Version_Set Referenced_Versions{false};

// Unsigned arithmetic wraps, so the result is never negative: "AB" gives 65 * 2 + 66 = 196. Each
// step doubles what came before, so only the last 32 characters of a longer text influence the
// value.
int64_t Version_Hash::operator()(const std::string& text) const {
  uint32_t h = 0;
  for (char c : text)
    h = h * 2 + static_cast<unsigned char>(c);
  return h;
}

// --- The signature map

namespace {

struct Signature_Hash {
  uint32_t operator()(const Invocation_Signature_Record& rec) const {
    return Hash_Invocation_Signature(rec);
  }
};

// A string literal cannot be a template argument, hence a named array with static storage.
constexpr char Signature_Map_Name[] = "ALI.SIG_MAP";
using Signature_Map =
    Vole::Dynamic_HTables::Dynamic_Hash_Table<Signature_Map_Name, Invocation_Signature_Record,
                                              IS_Id, Signature_Hash>;

// Made at first use: start-up order across units does not matter then.
Signature_Map& Sig_Map() {
  // No_IS_Id is what Get returns for an absent key; Invocation_Signature_Of relies on that to tell
  // a new signature from a known one.
  static Signature_Map map(500, No_IS_Id);
  return map;
}

} // namespace

// Unlike Reset_ALI_Tables, this empties Args and the kernel, interrupt and dispatching tables too,
// but it frees no argument text, adds no placeholder rows and leaves the partition settings alone.
void Initialize() {
  Ada::Exceptions::Register_Exception(Bad_ALI_Format);
  ALIs.Init();
  Cuda_Kernels.Init();
  Unit.Init();
  Interrupt_States.Init();
  Priority_Specific_Dispatching.Init();
  Withs.Init();
  Args.Init();
  Linker_Options.Init();
  Notes.Init();
  Referenced_Versions.Reset();
  No_Deps.Init();
  Sdep.Init();
  Xref_Section.Init();
  Xref_Entity.Init();
  Xref.Init();
  Invocation_Constructs.Init();
  Invocation_Relation.Init();
  Invocation_Signatures.Init();
  Sig_Map().Reset();
}

void Reset_ALI_Tables() {
  // The name table is cleaned while the rows still exist, because they are the only record here of
  // which names were marked. After the Init calls below, stale row numbers could no longer be
  // found and would point into emptied tables.
  for (ALI_Id a = 1; a <= ALIs.Last(); ++a)
    Namet::Set_Int_Info(ALIs[a].ALI_File_Name, 0);
  for (Unit_Id u = 1; u <= Unit.Last(); ++u)
    if (Namet::Is_Valid_Name(Unit[u].Unit_Name))
      Namet::Set_Int_Info(Unit[u].Unit_Name, 0);
  // Args is not emptied below, so its rows survive the reset. Nulling each one keeps View valid as
  // an empty text and makes the free of a later reset do nothing.
  for (Arg_Id a = 1; a <= Args.Last(); ++a) {
    std::free(Args[a].Text);
    Args[a] = {nullptr, 0};
  }

  ALIs.Init();
  Invocation_Constructs.Init();
  Invocation_Relation.Init();
  Invocation_Signatures.Init();
  Sig_Map().Reset();
  Linker_Options.Init();
  No_Deps.Init();
  Notes.Init();
  Sdep.Init();
  Unit.Init();
  Referenced_Versions.Reset();
  Withs.Init();
  Xref_Entity.Init();
  Xref.Init();
  Xref_Section.Init();

  // Both tables are indexed from 0, so with row 0 taken the first real row is 1.
  Linker_Options.Increment_Last();
  Notes.Increment_Last();

  Dynamic_Elaboration_Checks_Specified = false;
  No_Normalize_Scalars_Specified = false;
  No_Object_Specified = false;
  No_Component_Reordering_Specified = false;
  Voleprove_Mode_Specified = false;
  Interrupts_Default_To_System_Specified = false;
  Normalize_Scalars_Specified = false;
  Default_SSO_Specified = false;
  Unreserve_All_Interrupts_Specified = false;
  Exception_Mechanism_Specified = false;
  // A blank stands for a policy that no file has specified yet.
  Locking_Policy_Specified = ' ';
  Partition_Elaboration_Policy_Specified = ' ';
  Queuing_Policy_Specified = ' ';
  Task_Dispatching_Policy_Specified = ' ';
}

// --- Letters and images

namespace {

// The position of a letter is the value of its enumerator: 'c' at index 2 is Call and 'Z' at index
// 19 is No_Invocation. Reordering either the enumeration or the string changes how library files
// are read.
constexpr char Invocation_Kind_Codes[] = "abcdefghijklmnopqrsZ";
// Two enumerations share these letters because their values run in parallel: 'b' is
// Elaborate_Body_Procedure or In_Body, 's' the spec counterpart, and 'Z' is Regular_Construct or
// No_Declaration_Placement.
constexpr char Three_Codes[] = "bsZ"; // construct kinds and placements
constexpr char Encoding_Codes[] = "efZ";
constexpr char Line_Codes[] = "car";

// N counts the terminating NUL, and the bound i + 1 < N keeps it out, so a NUL character never
// matches. With Line_Codes N is 4 and 'r' is found at index 2, giving Invocation_Relation_Line. On
// failure the value is left untouched.
template <typename E, std::size_t N> bool From_Code(const char (&codes)[N], char c, E& value) {
  for (std::size_t i = 0; i + 1 < N; ++i)
    if (codes[i] == c) {
      value = static_cast<E>(i);
      return true;
    }
  return false;
}

constexpr std::string_view Invocation_Kind_Images[] = {
    "ACCEPT_ALTERNATIVE",
    "ACCESS_TAKEN",
    "CALL",
    "CONTROLLED_ADJUSTMENT",
    "CONTROLLED_FINALIZATION",
    "CONTROLLED_INITIALIZATION",
    "DEFAULT_INITIAL_CONDITION_VERIFICATION",
    "INITIAL_CONDITION_VERIFICATION",
    "INSTANTIATION",
    "INTERNAL_CONTROLLED_ADJUSTMENT",
    "INTERNAL_CONTROLLED_FINALIZATION",
    "INTERNAL_CONTROLLED_INITIALIZATION",
    "INVARIANT_VERIFICATION",
    "POSTCONDITION_VERIFICATION",
    "PROTECTED_ENTRY_CALL",
    "PROTECTED_SUBPROGRAM_CALL",
    "TASK_ACTIVATION",
    "TASK_ENTRY_CALL",
    "TYPE_INITIALIZATION",
    "NO_INVOCATION",
};
// These checks catch a missing or surplus entry (20 images; 20 letters plus the NUL make 21), but
// not a wrong order.
static_assert(std::size(Invocation_Kind_Images) == No_Invocation + 1);
static_assert(sizeof Invocation_Kind_Codes == No_Invocation + 2);

} // namespace

char Invocation_Kind_To_Code(Invocation_Kind k) {
  return Invocation_Kind_Codes[k];
}
char Invocation_Construct_Kind_To_Code(Invocation_Construct_Kind k) {
  return Three_Codes[k];
}
char Declaration_Placement_Kind_To_Code(Declaration_Placement_Kind k) {
  return Three_Codes[k];
}
char Invocation_Graph_Encoding_Kind_To_Code(Invocation_Graph_Encoding_Kind k) {
  return Encoding_Codes[k];
}
char Invocation_Graph_Line_Kind_To_Code(Invocation_Graph_Line_Kind k) {
  return Line_Codes[k];
}
bool Code_To_Invocation_Kind(char c, Invocation_Kind& k) {
  return From_Code(Invocation_Kind_Codes, c, k);
}
bool Code_To_Invocation_Construct_Kind(char c, Invocation_Construct_Kind& k) {
  return From_Code(Three_Codes, c, k);
}
bool Code_To_Declaration_Placement_Kind(char c, Declaration_Placement_Kind& k) {
  return From_Code(Three_Codes, c, k);
}
bool Code_To_Invocation_Graph_Encoding_Kind(char c, Invocation_Graph_Encoding_Kind& k) {
  return From_Code(Encoding_Codes, c, k);
}
bool Code_To_Invocation_Graph_Line_Kind(char c, Invocation_Graph_Line_Kind& k) {
  return From_Code(Line_Codes, c, k);
}

std::string_view Image(Invocation_Kind k) {
  return Invocation_Kind_Images[k];
}
std::string_view Image(Invocation_Construct_Kind k) {
  // The array is local, but the returned view points to a string literal, which lives as long as
  // the program.
  constexpr std::string_view images[] = {"ELABORATE_BODY_PROCEDURE", "ELABORATE_SPEC_PROCEDURE",
                                         "REGULAR_CONSTRUCT"};
  return images[k];
}
std::string_view Image(Declaration_Placement_Kind k) {
  constexpr std::string_view images[] = {"IN_BODY", "IN_SPEC", "NO_DECLARATION_PLACEMENT"};
  return images[k];
}
std::string_view Image(Invocation_Graph_Encoding_Kind k) {
  constexpr std::string_view images[] = {"ENDPOINTS_ENCODING", "FULL_PATH_ENCODING", "NO_ENCODING"};
  return images[k];
}

// --- Invocation records

void Add_Invocation_Construct(Declaration_Placement_Kind body_placement,
                              Invocation_Construct_Kind kind, IS_Id signature,
                              Declaration_Placement_Kind spec_placement, bool update_units) {
  // The signature has to be interned beforehand, since the construct stores only its id.
  Ada::Assertions::Assert(Present(signature), "ali:287");
  Invocation_Constructs.Append({body_placement, kind, signature, spec_placement});
  if (update_units) {
    Ada::Assertions::Assert(Unit.Last() >= 1, "ali:298");
    // Only the upper end moves; First_Invocation_Construct is left as it is. Because a unit's
    // constructs form one index range, they must be appended without those of another unit in
    // between.
    Unit[Unit.Last()].Last_Invocation_Construct = Invocation_Constructs.Last();
  }
}

// Invoker and target must be present and the kind a real one, while extra is stored unchecked. The
// unit's range is extended as for constructs.
void Add_Invocation_Relation(Name_Id extra, IS_Id invoker, Invocation_Kind kind, IS_Id target,
                             bool update_units) {
  Ada::Assertions::Assert(Present(invoker), "ali:322");
  Ada::Assertions::Assert(kind != No_Invocation, "ali:323");
  Ada::Assertions::Assert(Present(target), "ali:324");
  Invocation_Relation.Append({extra, invoker, kind, target});
  if (update_units) {
    Ada::Assertions::Assert(Unit.Last() >= 1, "ali:334");
    Unit[Unit.Last()].Last_Invocation_Relation = Invocation_Relation.Last();
  }
}

uint32_t Hash_Invocation_Signature(const Invocation_Signature_Record& rec) {
  // The text Scope__Name__Line_Column, then __Locations when present, hashed as it is made
  // up rather than built: every character counts, whatever the length. A name that a
  // tolerated error left missing adds no characters.
  uint32_t h = 0;
  const auto add = [&h](std::string_view text) {
    for (char c : text)
      h = h * 65599u + static_cast<unsigned char>(c);
  };
  const auto add_name = [&add](Name_Id n) {
    if (Namet::Is_Valid_Name(n)) {
      // A name's characters begin one past Chars_Index. The view reads them in place, so nothing
      // may be added to the name table while it is in use.
      const Namet::Name_Entry& e = Namet::Name_Entries[n];
      add({&Namet::Name_Chars[e.Chars_Index + 1], static_cast<std::size_t>(e.Len)});
    }
  };
  const auto add_number = [&add](Int value) {
    char digits[16];
    // to_chars writes no terminating NUL, so the length comes from the end pointer.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    add({digits, static_cast<std::size_t>(end - digits)});
  };
  add_name(rec.Scope);
  add("__");
  add_name(rec.Name);
  add("__");
  add_number(rec.Line);
  add("_");
  add_number(rec.Column);
  // Without locations the separator is dropped as well.
  if (rec.Locations != No_Name) {
    add("__");
    add_name(rec.Locations);
  }
  return h;
}

// Returns the existing id when all five values match an earlier signature, otherwise adds a row.
// The first signature gets id 1, and asking again with the same values returns 1 without growing
// the table. Ids can therefore be compared in place of records.
IS_Id Invocation_Signature_Of(Int column, Int line, Name_Id locations, Name_Id name,
                              Name_Id scope) {
  Invocation_Signature_Record rec{column, line, locations, name, scope};
  IS_Id found = Sig_Map().Get(rec);
  if (Present(found))
    return found;
  // The row goes in before the map entry because its index is the id to be stored.
  Invocation_Signatures.Append(rec);
  IS_Id id = Invocation_Signatures.Last();
  Sig_Map().Put(rec, id);
  return id;
}

std::size_t Invocation_Signature_Map_Buckets() {
  return Sig_Map().Bucket_Count();
}

// The encoding is always kept as the process-wide current one; with update_units it is also
// written to the file that owns the newest unit.
void Set_Invocation_Graph_Encoding(Invocation_Graph_Encoding_Kind kind, bool update_units) {
  Current_Invocation_Graph_Encoding = kind;
  if (update_units) {
    Ada::Assertions::Assert(Unit.Last() >= 1, "ali:3420");
    ALIs[Unit[Unit.Last()].Owning_ALI].Invocation_Graph_Encoding = kind;
  }
}

Invocation_Graph_Encoding_Kind Invocation_Graph_Encoding() {
  return Current_Invocation_Graph_Encoding;
}

void For_Each_Invocation_Construct(IC_Proc processor) {
  Ada::Assertions::Assert(processor != nullptr, "ali:508");
  // Last is read again on every pass, so constructs that the processor appends are visited too.
  for (IC_Id ic = 1; ic <= Invocation_Constructs.Last(); ++ic)
    processor(ic);
}

void For_Each_Invocation_Construct(Unit_Id u, IC_Proc processor) {
  Ada::Assertions::Assert(Present(u), "ali:525");
  Ada::Assertions::Assert(processor != nullptr, "ali:526");
  // A range whose first index exceeds its last, such as 5 .. 4, makes no call.
  for (IC_Id ic = Unit[u].First_Invocation_Construct; ic <= Unit[u].Last_Invocation_Construct; ++ic)
    processor(ic);
}

void For_Each_Invocation_Relation(IR_Proc processor) {
  Ada::Assertions::Assert(processor != nullptr, "ali:546");
  for (IR_Id ir = 1; ir <= Invocation_Relation.Last(); ++ir)
    processor(ir);
}

void For_Each_Invocation_Relation(Unit_Id u, IR_Proc processor) {
  Ada::Assertions::Assert(Present(u), "ali:563");
  Ada::Assertions::Assert(processor != nullptr, "ali:564");
  for (IR_Id ir = Unit[u].First_Invocation_Relation; ir <= Unit[u].Last_Invocation_Relation; ++ir)
    processor(ir);
}

// In this and the following accessors the check rejects only id 0; any other id must be that of an
// existing row.
Declaration_Placement_Kind Body_Placement(IC_Id ic) {
  Ada::Assertions::Assert(Present(ic), "ali:355");
  return Invocation_Constructs[ic].Body_Placement;
}
Invocation_Construct_Kind Kind(IC_Id ic) {
  Ada::Assertions::Assert(Present(ic), "ali:789");
  return Invocation_Constructs[ic].Kind;
}
IS_Id Signature(IC_Id ic) {
  Ada::Assertions::Assert(Present(ic), "ali:3451");
  return Invocation_Constructs[ic].Signature;
}
Declaration_Placement_Kind Spec_Placement(IC_Id ic) {
  Ada::Assertions::Assert(Present(ic), "ali:3463");
  return Invocation_Constructs[ic].Spec_Placement;
}
Name_Id Extra(IR_Id ir) {
  Ada::Assertions::Assert(Present(ir), "ali:496");
  return Invocation_Relation[ir].Extra;
}
IS_Id Invoker(IR_Id ir) {
  Ada::Assertions::Assert(Present(ir), "ali:777");
  return Invocation_Relation[ir].Invoker;
}
// This cannot be an overload of Kind: IC_Id and IR_Id are both Int, so the signatures would clash.
// For the same reason the compiler does not notice an id of the wrong sort.
Invocation_Kind Relation_Kind(IR_Id ir) {
  Ada::Assertions::Assert(Present(ir), "ali:799");
  return Invocation_Relation[ir].Kind;
}
IS_Id Target(IR_Id ir) {
  Ada::Assertions::Assert(Present(ir), "ali:3475");
  return Invocation_Relation[ir].Target;
}
Int Column(IS_Id is) {
  Ada::Assertions::Assert(Present(is), "ali:465");
  return Invocation_Signatures[is].Column;
}
Int Line(IS_Id is) {
  Ada::Assertions::Assert(Present(is), "ali:809");
  return Invocation_Signatures[is].Line;
}
// May be No_Name, the case in which the hash leaves the locations out.
Name_Id Locations(IS_Id is) {
  Ada::Assertions::Assert(Present(is), "ali:819");
  return Invocation_Signatures[is].Locations;
}
Name_Id Name(IS_Id is) {
  Ada::Assertions::Assert(Present(is), "ali:829");
  return Invocation_Signatures[is].Name;
}
Name_Id Scope(IS_Id is) {
  Ada::Assertions::Assert(Present(is), "ali:3389");
  return Invocation_Signatures[is].Scope;
}

} // namespace ALI
