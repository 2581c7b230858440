// gotidy: rewrites Go source files into the canonical layout.
#include "gotidy/gotidy.h"

#include "golib/os/os.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  golib::os::Exit(gotidy::Main(args));
}
