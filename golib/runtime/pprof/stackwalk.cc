// The walk reads each frame's call frame information (the CIE and FDE of .eh_frame, found
// through the sorted table of .eh_frame_hdr), runs its instructions up to the frame's
// address to learn where the caller's registers and return address are, and moves to the
// caller. The platform's unwinder is of no use in a signal handler: its first search may
// allocate, and every search takes a lock, so a sample taken inside malloc or inside an
// exception's unwinding deadlocks.
#include "golib/runtime/pprof/stackwalk.h"

#include <link.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace golib::pprof {
namespace {

// Pointer encodings of .eh_frame.
constexpr uint8_t kOmit = 0xff, kPcrel = 0x10, kDatarel = 0x30;
constexpr uint8_t kTableEncoding = kDatarel | 0x0b; // signed 4 bytes from the table's start

// DWARF register numbers: the stack pointer and how many registers the walk follows.
#if defined(__x86_64__)
constexpr int kSP = 7;
#elif defined(__powerpc64__)
constexpr int kSP = 1;
#elif defined(__aarch64__)
constexpr int kSP = 31;
#else
constexpr int kSP = -1;
#endif
constexpr int kRegs = 67;

bool ReadMemory(uintptr_t address, uintptr_t& value) {
  // A frame table that does not describe its code, or code without one, must not make the
  // handler fault: the kernel checks the address.
  iovec local{&value, sizeof value};
  iovec remote{reinterpret_cast<void*>(address), sizeof value};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == sizeof value;
}

struct Reader {
  const uint8_t* p;
  const uint8_t* end;
  bool ok = true;

  template <typename T> T Fixed() {
    T v{};
    if (end - p < static_cast<ptrdiff_t>(sizeof v)) {
      ok = false;
      p = end;
      return v;
    }
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
  }
  uint64_t Uleb() {
    uint64_t v = 0;
    for (int shift = 0; p < end; shift += 7) {
      uint8_t b = *p++;
      if (shift < 64)
        v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80))
        return v;
    }
    ok = false;
    return v;
  }
  int64_t Sleb() {
    uint64_t v = 0;
    int shift = 0;
    for (; p < end; shift += 7) {
      uint8_t b = *p++;
      if (shift < 64)
        v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) {
        if (shift + 7 < 64 && (b & 0x40))
          v |= ~uint64_t{0} << (shift + 7);
        return static_cast<int64_t>(v);
      }
    }
    ok = false;
    return static_cast<int64_t>(v);
  }
  void Skip(uint64_t n) {
    if (static_cast<uint64_t>(end - p) < n) {
      ok = false;
      p = end;
    } else {
      p += n;
    }
  }
  // A pointer in the given encoding (not followed when indirect); data is the base of
  // data-relative values.
  uintptr_t Encoded(uint8_t encoding, uintptr_t data = 0) {
    if (encoding == kOmit) {
      ok = false;
      return 0;
    }
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    uint64_t v;
    switch (encoding & 0x0f) {
    case 0x00:
    case 0x04:
      v = Fixed<uint64_t>();
      break;
    case 0x01:
      v = Uleb();
      break;
    case 0x02:
      v = Fixed<uint16_t>();
      break;
    case 0x03:
      v = Fixed<uint32_t>();
      break;
    case 0x09:
      v = static_cast<uint64_t>(Sleb());
      break;
    case 0x0a:
      v = static_cast<uint64_t>(static_cast<int64_t>(Fixed<int16_t>()));
      break;
    case 0x0b:
      v = static_cast<uint64_t>(static_cast<int64_t>(Fixed<int32_t>()));
      break;
    case 0x0c:
      v = Fixed<uint64_t>();
      break;
    default:
      ok = false;
      return 0;
    }
    switch (encoding & 0x70) {
    case 0:
      break;
    case kPcrel:
      v += at;
      break;
    case kDatarel:
      v += data;
      break;
    default: // relative to text or function starts: not used on these systems
      ok = false;
    }
    return static_cast<uintptr_t>(v);
  }
};

// An .eh_frame record (CIE or FDE): its contents, after the length.
bool Record(const uint8_t* at, Reader& r) {
  Reader len{at, at + 12};
  uint64_t n = len.Fixed<uint32_t>();
  if (n == 0xffffffff)
    n = len.Fixed<uint64_t>();
  if (!len.ok || n == 0)
    return false;
  r = Reader{len.p, len.p + n};
  return true;
}

struct Cie {
  uint64_t code_align = 1;
  int64_t data_align = 1;
  uint64_t ra = 0;
  uint8_t fde_encoding = 0;
  bool has_augmentation_data = false;
  Reader program{nullptr, nullptr};
};

bool ParseCie(const uint8_t* at, Cie& cie) {
  Reader r{nullptr, nullptr};
  if (!Record(at, r) || r.Fixed<uint32_t>() != 0)
    return false;
  uint8_t version = r.Fixed<uint8_t>();
  const char* augmentation = reinterpret_cast<const char*>(r.p);
  size_t alen = strnlen(augmentation, static_cast<size_t>(r.end - r.p));
  r.Skip(alen + 1);
  if (augmentation[0] == 'e' && augmentation[1] == 'h')
    r.Skip(sizeof(void*));
  cie.code_align = r.Uleb();
  cie.data_align = r.Sleb();
  cie.ra = version == 1 ? r.Fixed<uint8_t>() : r.Uleb();
  if (augmentation[0] == 'z') {
    cie.has_augmentation_data = true;
    uint64_t n = r.Uleb();
    Reader data{r.p, r.p + std::min<uint64_t>(n, static_cast<uint64_t>(r.end - r.p))};
    for (size_t i = 1; i < alen && data.ok; ++i) {
      char c = augmentation[i];
      if (c == 'R')
        cie.fde_encoding = data.Fixed<uint8_t>();
      else if (c == 'P')
        data.Encoded(data.Fixed<uint8_t>() & 0x7f); // the personality routine: skipped
      else if (c == 'L')
        data.Fixed<uint8_t>();
      else if (c != 'S' && c != 'B' && c != 'G')
        break; // the rest is unknown, but its size is not
    }
    r.Skip(n);
  } else if (augmentation[0] != '\0' && !(augmentation[0] == 'e' && augmentation[1] == 'h')) {
    return false;
  }
  cie.program = r;
  return r.ok && cie.ra < kRegs;
}

enum RuleKind : uint8_t { kSame, kUndefined, kOffset, kValOffset, kRegister };

struct Rule {
  RuleKind kind = kSame;
  int64_t value = 0;
};

struct RuleSet {
  int cfa_reg = -1;
  int64_t cfa_offset = 0;
  Rule regs[kRegs];
};

// Runs a CFA program up to the instructions that hold at pc.
bool Run(Reader r, const Cie& cie, uintptr_t& loc, uintptr_t pc, RuleSet& rules,
         const RuleSet& initial) {
  constexpr int kDepth = 8;
  RuleSet saved[kDepth];
  int depth = 0;
  auto set = [&](uint64_t reg, RuleKind kind, int64_t value) {
    if (reg < kRegs)
      rules.regs[reg] = {kind, value};
  };
  auto advance = [&](uint64_t delta) {
    loc += delta * cie.code_align;
    return loc <= pc;
  };
  while (r.ok && r.p < r.end) {
    uint8_t op = r.Fixed<uint8_t>();
    uint8_t low = op & 0x3f;
    switch (op & 0xc0) {
    case 0x40:
      if (!advance(low))
        return true;
      continue;
    case 0x80:
      set(low, kOffset, static_cast<int64_t>(r.Uleb()) * cie.data_align);
      continue;
    case 0xc0:
      rules.regs[low] = initial.regs[low];
      continue;
    default:
      break;
    }
    uint64_t reg;
    switch (op) {
    case 0x00: // nop
      break;
    case 0x01: // set_loc
      loc = r.Encoded(cie.fde_encoding);
      if (loc > pc)
        return r.ok;
      break;
    case 0x02:
      if (!advance(r.Fixed<uint8_t>()))
        return r.ok;
      break;
    case 0x03:
      if (!advance(r.Fixed<uint16_t>()))
        return r.ok;
      break;
    case 0x04:
      if (!advance(r.Fixed<uint32_t>()))
        return r.ok;
      break;
    case 0x05: // offset_extended
      reg = r.Uleb();
      set(reg, kOffset, static_cast<int64_t>(r.Uleb()) * cie.data_align);
      break;
    case 0x06: // restore_extended
      reg = r.Uleb();
      if (reg < kRegs)
        rules.regs[reg] = initial.regs[reg];
      break;
    case 0x07: // undefined
      set(r.Uleb(), kUndefined, 0);
      break;
    case 0x08: // same_value
      set(r.Uleb(), kSame, 0);
      break;
    case 0x09: // register
      reg = r.Uleb();
      set(reg, kRegister, static_cast<int64_t>(r.Uleb()));
      break;
    case 0x0a: // remember_state
      if (depth == kDepth)
        return false;
      saved[depth++] = rules;
      break;
    case 0x0b: // restore_state
      if (depth == 0)
        return false;
      rules = saved[--depth];
      break;
    case 0x0c: // def_cfa
      rules.cfa_reg = static_cast<int>(r.Uleb());
      rules.cfa_offset = static_cast<int64_t>(r.Uleb());
      break;
    case 0x0d: // def_cfa_register
      rules.cfa_reg = static_cast<int>(r.Uleb());
      break;
    case 0x0e: // def_cfa_offset
      rules.cfa_offset = static_cast<int64_t>(r.Uleb());
      break;
    case 0x0f: // def_cfa_expression: not followed
      r.Skip(r.Uleb());
      rules.cfa_reg = -1;
      break;
    case 0x10: // expression
    case 0x16: // val_expression
      reg = r.Uleb();
      r.Skip(r.Uleb());
      set(reg, kUndefined, 0);
      break;
    case 0x11: // offset_extended_sf
      reg = r.Uleb();
      set(reg, kOffset, r.Sleb() * cie.data_align);
      break;
    case 0x12: // def_cfa_sf
      rules.cfa_reg = static_cast<int>(r.Uleb());
      rules.cfa_offset = r.Sleb() * cie.data_align;
      break;
    case 0x13: // def_cfa_offset_sf
      rules.cfa_offset = r.Sleb() * cie.data_align;
      break;
    case 0x14: // val_offset
      reg = r.Uleb();
      set(reg, kValOffset, static_cast<int64_t>(r.Uleb()) * cie.data_align);
      break;
    case 0x15: // val_offset_sf
      reg = r.Uleb();
      set(reg, kValOffset, r.Sleb() * cie.data_align);
      break;
    case 0x2d: // GNU_window_save (return address signing on aarch64): nothing to follow
      break;
    case 0x2e: // GNU_args_size
      r.Uleb();
      break;
    case 0x2f: // GNU_negative_offset_extended
      reg = r.Uleb();
      set(reg, kOffset, -static_cast<int64_t>(r.Uleb()) * cie.data_align);
      break;
    default:
      return false;
    }
  }
  return r.ok;
}

// The registers of the interrupted code, by DWARF number; false where not known.
void FromContext(void* context, uintptr_t* regs, bool* known, uintptr_t& pc) {
  auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  static constexpr int kGregs[17] = {REG_RAX, REG_RDX, REG_RCX, REG_RBX, REG_RSI, REG_RDI,
                                     REG_RBP, REG_RSP, REG_R8,  REG_R9,  REG_R10, REG_R11,
                                     REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP};
  for (int i = 0; i < 17; ++i) {
    regs[i] = static_cast<uintptr_t>(uc->uc_mcontext.gregs[kGregs[i]]);
    known[i] = true;
  }
  pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__powerpc64__)
  for (int i = 0; i < 32; ++i) {
    regs[i] = static_cast<uintptr_t>(uc->uc_mcontext.gp_regs[i]);
    known[i] = true;
  }
  regs[65] = static_cast<uintptr_t>(uc->uc_mcontext.gp_regs[36]); // the link register
  known[65] = true;
  pc = static_cast<uintptr_t>(uc->uc_mcontext.gp_regs[32]); // the next instruction pointer
#elif defined(__aarch64__)
  for (int i = 0; i < 31; ++i) {
    regs[i] = static_cast<uintptr_t>(uc->uc_mcontext.regs[i]);
    known[i] = true;
  }
  regs[31] = static_cast<uintptr_t>(uc->uc_mcontext.sp);
  known[31] = true;
  pc = static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  (void)regs;
  (void)known;
  pc = 0;
#endif
}

} // namespace

int StackWalker::AddTable(dl_phdr_info* info, size_t, void* data) {
  auto* walker = static_cast<StackWalker*>(data);
  if (walker->ntables_ == kMaxTables)
    return 1;
  Table t;
  const uint8_t* hdr = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X)) {
      if (t.hi == 0 || start < t.lo)
        t.lo = start;
      t.hi = std::max<uintptr_t>(t.hi, start + ph.p_memsz);
    } else if (ph.p_type == PT_GNU_EH_FRAME) {
      hdr = reinterpret_cast<const uint8_t*>(start);
    }
  }
  if (!hdr || t.hi == 0 || hdr[0] != 1 || hdr[3] != kTableEncoding)
    return 0;
  Reader r{hdr + 4, hdr + 4 + 16};
  r.Encoded(hdr[1], reinterpret_cast<uintptr_t>(hdr));
  t.count = r.Encoded(hdr[2], reinterpret_cast<uintptr_t>(hdr));
  if (!r.ok)
    return 0;
  t.hdr = hdr;
  t.entries = r.p;
  walker->tables_[walker->ntables_++] = t;
  return 0;
}

void StackWalker::Load() {
  ntables_ = 0;
  dl_iterate_phdr(AddTable, this);
}

const StackWalker::Table* StackWalker::TableFor(uintptr_t pc) const {
  for (int i = 0; i < ntables_; ++i)
    if (tables_[i].lo <= pc && pc < tables_[i].hi)
      return &tables_[i];
  return nullptr;
}

int StackWalker::Walk(void* signal_context, uintptr_t* pcs, int max) const {
  uintptr_t regs[kRegs] = {};
  bool known[kRegs] = {};
  uintptr_t pc;
  FromContext(signal_context, regs, known, pc);
  if (pc == 0 || max <= 0)
    return 0;
  int n = 0;
  pcs[n++] = pc;
  uintptr_t at = pc; // an address within the instruction the frame is at
  while (n < max && kSP >= 0) {
    const Table* t = TableFor(at);
    if (!t || t->count == 0)
      break;
    // The last entry that begins at or before the address.
    auto entry = [t](size_t i, int which) {
      int32_t v;
      std::memcpy(&v, t->entries + i * 8 + which * 4, 4);
      return reinterpret_cast<uintptr_t>(t->hdr) + static_cast<intptr_t>(v);
    };
    size_t lo = 0, hi = t->count;
    while (hi - lo > 1) {
      size_t mid = lo + (hi - lo) / 2;
      if (entry(mid, 0) <= at)
        lo = mid;
      else
        hi = mid;
    }
    if (entry(lo, 0) > at)
      break;
    const auto* fde_at = reinterpret_cast<const uint8_t*>(entry(lo, 1));
    Reader fde{nullptr, nullptr};
    if (!Record(fde_at, fde))
      break;
    const uint8_t* id_at = fde.p;
    uint32_t cie_offset = fde.Fixed<uint32_t>();
    Cie cie;
    if (cie_offset == 0 || !ParseCie(id_at - cie_offset, cie))
      break;
    uintptr_t begin = fde.Encoded(cie.fde_encoding);
    uintptr_t range = fde.Encoded(cie.fde_encoding & 0x0f);
    if (cie.has_augmentation_data)
      fde.Skip(fde.Uleb());
    if (!fde.ok || at < begin || at - begin >= range)
      break;

    RuleSet initial;
    uintptr_t loc = begin;
    if (!Run(cie.program, cie, loc, at, initial, initial))
      break;
    RuleSet rules = initial;
    loc = begin;
    if (!Run(fde, cie, loc, at, rules, initial))
      break;
    if (rules.cfa_reg < 0 || rules.cfa_reg >= kRegs || !known[rules.cfa_reg])
      break;
    uintptr_t cfa = regs[rules.cfa_reg] + static_cast<uintptr_t>(rules.cfa_offset);

    uintptr_t caller[kRegs];
    bool caller_known[kRegs];
    for (int r = 0; r < kRegs; ++r) {
      const Rule& rule = rules.regs[r];
      caller[r] = regs[r];
      caller_known[r] = known[r];
      switch (rule.kind) {
      case kSame:
        break;
      case kUndefined:
        caller_known[r] = false;
        break;
      case kOffset:
        caller_known[r] = ReadMemory(cfa + static_cast<uintptr_t>(rule.value), caller[r]);
        break;
      case kValOffset:
        caller[r] = cfa + static_cast<uintptr_t>(rule.value);
        break;
      case kRegister:
        caller_known[r] = rule.value >= 0 && rule.value < kRegs && known[rule.value];
        if (caller_known[r])
          caller[r] = regs[rule.value];
        break;
      }
    }
    caller[kSP] = cfa;
    caller_known[kSP] = true;
    if (!caller_known[cie.ra] || caller[cie.ra] == 0)
      break; // the outermost frame
    std::memcpy(regs, caller, sizeof regs);
    std::memcpy(known, caller_known, sizeof known);
    // A return address points after the call; keep the call itself.
    at = regs[cie.ra] - 1;
    pcs[n++] = at;
  }
  return n;
}

} // namespace golib::pprof
