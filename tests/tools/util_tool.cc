// util-tool: runs services of the utility library from the command line, so the lit suite
// can check them the way a program uses them.
//   util-tool echo ARG...        prints each argument on a line of its own
//   util-tool expand ARG...      expands response files in its own command line, as a driver
//                                does at start-up, and prints the resulting arguments one
//                                per line; exits 3 if the original vector was touched
//   util-tool write-argv ARG...  writes the arguments as a response file on standard output
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "libutil/argv.h"
#include "libutil/memory.h"
#include "libutil/strings.h"

namespace {

int expand_command(int argc, char** argv) {
  set_oom_program_name(path_basename(argv[0]));

  // Expansion must leave the vector it was given alone: remember it to check afterwards.
  std::vector<char*> pointers(argv, argv + argc + 1);
  std::vector<std::string> texts(argv, argv + argc);

  int new_argc = argc;
  char** new_argv = argv;
  expand_response_files(&new_argc, &new_argv);

  for (int i = 0; i < argc; ++i)
    if (argv[i] != pointers[static_cast<size_t>(i)] || texts[static_cast<size_t>(i)] != argv[i]) {
      std::fprintf(stderr, "util-tool: the original argument vector was modified\n");
      return 3;
    }
  // Index 1 is the subcommand itself.
  for (int i = 2; i < new_argc; ++i)
    std::printf("%s\n", new_argv[i]);
  if (new_argv != argv)
    free_argv(new_argv);
  return 0;
}

int write_argv_command(int argc, char** argv) {
  (void)argc;
  if (write_argv_to_file(argv + 2, stdout) != 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "util-tool: could not write the arguments\n");
    return 1;
  }
  return 0;
}

} // namespace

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
  if (std::strcmp(argv[1], "expand") == 0)
    return expand_command(argc, argv);
  if (std::strcmp(argv[1], "write-argv") == 0)
    return write_argv_command(argc, argv);
  std::fprintf(stderr, "util-tool: unknown command '%s'\n", argv[1]);
  return 2;
}
