// The test side of the fake C++ mutex pool (cxx_pool.cc).
#pragma once

// Locks taken of pool mutex `index`, and of all of them.
unsigned long fake_pool_locks(int index);
unsigned long fake_pool_total_locks();
// While set, every lock throws the lock-failure exception.
void fake_pool_fail_locks(bool fail);
// Locks and unlocks since the last clear, in order: +N+1 a lock of mutex N, -(N+1) its
// unlock (the first 64 events). Nothing is logged before the first clear.
void fake_pool_clear_events();
unsigned fake_pool_events(int* events, unsigned max);
