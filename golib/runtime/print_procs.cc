// Prints the processor limit and the affinity count, "LIMIT CPUS", for the processor-limit
// tests, which run it with GOMAXPROCS set and under taskset.
#include "golib/fmt/fmt.h"
#include "golib/runtime/proc.h"

int main() {
  golib::fmt::Printf("%d %d\n", golib::runtime::GOMAXPROCS(0), golib::runtime::NumCPU());
  return 0;
}
