// A stack walk that a signal handler may make: it reads the frame tables (.eh_frame_hdr
// and .eh_frame) of the objects loaded when the walker was made, takes no lock, allocates
// nothing and reads stack memory only through a system call that fails on a bad address.
#pragma once

#include <cstddef>
#include <cstdint>

struct dl_phdr_info;

namespace golib::pprof {

class StackWalker {
public:
  // Finds the frame tables of the loaded objects (not from a signal handler).
  void Load();
  // Return addresses of the thread whose registers the signal context holds, innermost
  // first: the interrupted instruction, then each call (the address of the call
  // instruction's last byte). At most max; returns how many.
  int Walk(void* signal_context, uintptr_t* pcs, int max) const;

private:
  struct Table {
    uintptr_t lo = 0, hi = 0;         // the object's code
    const uint8_t* hdr = nullptr;     // its .eh_frame_hdr
    const uint8_t* entries = nullptr; // its sorted pairs (code start, FDE)
    size_t count = 0;
  };
  static int AddTable(dl_phdr_info* info, size_t, void* walker);
  const Table* TableFor(uintptr_t pc) const;

  static constexpr int kMaxTables = 64;
  Table tables_[kMaxTables];
  int ntables_ = 0;
};

} // namespace golib::pprof
