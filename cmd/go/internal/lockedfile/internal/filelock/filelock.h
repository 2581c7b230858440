// Advisory whole-file locks (flock) on open files. A lock belongs to the open file
// description: locking a descriptor this process already locked is not something to rely
// on.
#pragma once

#include "golib/errors/errors.h"
#include "golib/os/os.h"

namespace filelock {

// "operation not supported".
extern const golib::error ErrNotSupported;

// Blocks until the lock is granted. Failures are path errors whose operation is "Lock",
// "RLock" or "Unlock" and whose path is the file's name.
golib::error Lock(const golib::os::File& f);
golib::error RLock(const golib::os::File& f);
golib::error Unlock(const golib::os::File& f);

// Whether err (or the system error it wraps) says the file system cannot lock.
bool IsNotSupported(const golib::error& err);

} // namespace filelock
