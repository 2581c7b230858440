// util-tool: runs services of the utility library from the command line, so the lit suite
// can check them the way a program uses them.
//   util-tool echo ARG...        prints each argument on a line of its own
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: util-tool COMMAND ARG...\n");
    return 2;
  }
  if (std::strcmp(argv[1], "echo") == 0) {
    for (int i = 2; i < argc; ++i)
      std::printf("%s\n", argv[i]);
    return 0;
  }
  std::fprintf(stderr, "util-tool: unknown command '%s'\n", argv[1]);
  return 2;
}
