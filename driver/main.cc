// The main of every compiler driver (olm++, olmm2, olmdc, kobgo, kob): the language hook each
// program is linked with makes the difference.
#include "driver/driver.h"

int main(int argc, char** argv) {
  driver::compiler_driver the_driver;
  return the_driver.run(argc, argv);
}
