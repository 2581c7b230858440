// Splitting texts into argument vectors, writing vectors back out, and response-file
// expansion of command lines. See argv.h for the contracts.
#include "libutil/argv.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "libutil/memory.h"

namespace {

// The six blanks of a command line; deliberately not isspace, which depends on the locale.
bool is_blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* skip_blanks(const char* p) {
  while (is_blank(static_cast<unsigned char>(*p)))
    ++p;
  return p;
}

// After a backslash inside double quotes only these characters are escaped; before any other
// the backslash stands for itself, as in a shell.
bool escapable_in_double_quotes(char c) {
  return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n';
}

} // namespace

char** split_into_argv(const char* text) {
  if (text == nullptr)
    return nullptr;

  // Each argument is built here first; no argument is longer than the text.
  char* work = static_cast<char*>(malloc_or_exit(std::strlen(text) + 1));
  size_t slots = 8;
  char** argv = new_array_or_exit<char*>(slots);
  size_t count = 0;
  argv[0] = nullptr;

  const char* p = skip_blanks(text);
  while (*p != '\0') {
    // Doubling keeps the total copying linear in the number of arguments.
    if (count + 1 >= slots) {
      slots *= 2;
      argv = static_cast<char**>(realloc_or_exit(argv, slots * sizeof(char*)));
    }

    bool in_single = false;
    bool in_double = false;
    bool after_backslash = false;
    char* out = work;
    for (; *p != '\0'; ++p) {
      char c = *p;
      if (is_blank(static_cast<unsigned char>(c)) && !in_single && !in_double && !after_backslash)
        break;
      if (after_backslash) {
        after_backslash = false;
        if (c != '\n') // a backslash-newline is a line continuation
          *out++ = c;
      } else if (c == '\\' && !in_single) {
        if (in_double && !escapable_in_double_quotes(p[1]))
          *out++ = c;
        else
          after_backslash = true;
      } else if (in_single) {
        if (c == '\'')
          in_single = false;
        else
          *out++ = c;
      } else if (in_double) {
        if (c == '"')
          in_double = false;
        else
          *out++ = c;
      } else if (c == '\'') {
        in_single = true;
      } else if (c == '"') {
        in_double = true;
      } else {
        *out++ = c;
      }
    }
    *out = '\0';
    argv[count++] = strdup_or_exit(work);
    argv[count] = nullptr;
    p = skip_blanks(p);
  }
  std::free(work);
  return argv;
}

int write_argv_to_file(const char* const* argv, FILE* stream) {
  if (stream == nullptr)
    return 1;
  for (; argv != nullptr && *argv != nullptr; ++argv) {
    const char* arg = *argv;
    if (*arg == '\0') {
      if (std::fputs("\"\"", stream) == EOF)
        return 1;
    }
    for (; *arg != '\0'; ++arg) {
      unsigned char c = static_cast<unsigned char>(*arg);
      if (c == '\n') {
        // Quoted rather than escaped: a backslash-newline would be read back as a line
        // continuation and the line feed would be lost.
        if (std::fputs("'\n'", stream) == EOF)
          return 1;
        continue;
      }
      if (is_blank(c) || c == '"' || c == '\'' || c == '\\') {
        if (std::putc('\\', stream) == EOF)
          return 1;
      }
      if (std::putc(c, stream) == EOF)
        return 1;
    }
    if (std::putc('\n', stream) == EOF)
      return 1;
  }
  return std::ferror(stream) ? 1 : 0;
}

int count_argv(const char* const* argv) {
  int count = 0;
  if (argv != nullptr)
    while (argv[count] != nullptr)
      ++count;
  return count;
}

char** dup_argv(const char* const* argv) {
  if (argv == nullptr)
    return nullptr;
  int count = count_argv(argv);
  char** copy = new_array_or_exit<char*>(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i)
    copy[i] = strdup_or_exit(argv[i]);
  copy[count] = nullptr;
  return copy;
}

void free_argv(char** argv) {
  if (argv == nullptr)
    return;
  for (char** p = argv; *p != nullptr; ++p)
    std::free(*p);
  std::free(argv);
}

namespace {

// The whole text of a response file, NUL-terminated (so splitting stops at an embedded NUL),
// or null when the file cannot be opened, measured or read.
char* read_response_file(const char* name) {
  FILE* file = std::fopen(name, "r");
  if (file == nullptr)
    return nullptr;
  char* text = nullptr;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0 && (size = std::ftell(file)) >= 0 &&
      std::fseek(file, 0, SEEK_SET) == 0) {
    text = static_cast<char*>(malloc_or_exit(static_cast<size_t>(size) + 1));
    size_t length = std::fread(text, 1, static_cast<size_t>(size), file);
    if (length != static_cast<size_t>(size) && std::ferror(file)) {
      std::free(text);
      text = nullptr;
    } else {
      text[length] = '\0';
    }
  }
  std::fclose(file);
  return text;
}

} // namespace

void expand_response_files(int* argc_pointer, char*** argv_pointer) {
  // A file that names itself would otherwise expand for ever.
  int remaining_expansions = 2000;
  int argc = *argc_pointer;
  char** argv = *argv_pointer;
  bool owned = false;

  int i = 1;
  while (i < argc) {
    if (argv[i][0] != '@') {
      ++i;
      continue;
    }
    if (--remaining_expansions == 0) {
      std::fprintf(stderr, "%s: error: too many @-files encountered\n", argv[0]);
      exit_with_status(1);
    }
    const char* name = argv[i] + 1;
    struct stat st;
    if (stat(name, &st) < 0) {
      ++i;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "%s: error: @-file refers to a directory\n", argv[0]);
      exit_with_status(1);
    }
    char* text = read_response_file(name);
    if (text == nullptr) {
      ++i;
      continue;
    }
    char** file_argv = split_into_argv(text);
    std::free(text);
    int n = count_argv(file_argv);

    // The caller's array and strings stay as they were: change a copy.
    if (!owned) {
      argv = dup_argv(argv);
      owned = true;
    }
    std::free(argv[i]);
    argv = static_cast<char**>(
        realloc_or_exit(argv, (static_cast<size_t>(argc) + n + 1) * sizeof(char*)));
    // Move the arguments after the '@' one, and the terminator, to make room for n.
    std::memmove(&argv[i + n], &argv[i + 1], static_cast<size_t>(argc - i) * sizeof(char*));
    std::memcpy(&argv[i], file_argv, static_cast<size_t>(n) * sizeof(char*));
    argc += n - 1;
    // The strings now belong to argv; only the array goes. The scan stays at i so that the
    // inserted arguments are examined in turn.
    std::free(file_argv);
  }
  *argc_pointer = argc;
  *argv_pointer = argv;
}
