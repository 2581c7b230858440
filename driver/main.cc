// olm++: the C++ compiler driver.
#include "driver/driver.h"

int main(int argc, char** argv) {
  driver::compiler_driver the_driver;
  return the_driver.run(argc, argv);
}
