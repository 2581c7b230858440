#include "options/relocation.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "libutil/memory.h"

namespace options {

const char* const configured_prefix = "/usr";
const char* standard_prefix = configured_prefix;

namespace {
// On this target a dir/../ piece is only folded when dir is not there, so that paths
// through symbolic links keep working.
constexpr bool always_fold_dot_dot = false;

// Folds "dir/../" pieces of PATH in place, stopping at the first one that must stay.
void fold_dot_dot(char* path) {
  char* p = path;
  while (*p != '\0') {
    if (!(p[0] == '.' && p[1] == '.' && p[2] == '/' && p > path && p[-1] == '/')) {
      ++p;
      continue;
    }
    *p = '\0';
    if (!always_fold_dot_dot && access(path, X_OK) == 0) {
      *p = '.';
      return;
    }
    // Find the start of the component before "/..", stepping over "." components
    // (which name the same directory) as well.
    char* q = p - 1;
    for (;;) {
      while (q > path && *q == '/')
        --q;
      while (q > path && q[-1] != '/')
        --q;
      if (*q != '.' || q == path)
        break;
      --q;
    }
    if (*q == '.' || *q == '/') {
      // "./.." or "/.." at the start: there is nothing to fold away.
      *p = '.';
      return;
    }
    char* rest = p + 3;
    while (*rest == '/')
      ++rest;
    memmove(q, rest, strlen(rest) + 1);
    p = q;
  }
}
} // namespace

void set_std_prefix(const char* text, size_t length) {
  standard_prefix = strndup_or_exit(text, length);
}

char* expand_prefix_key(char* name) {
  while (name[0] == '@' || name[0] == '$') {
    const char* key_end = strchr(name + 1, '/');
    size_t key_length = key_end != nullptr ? size_t(key_end - (name + 1)) : strlen(name + 1);
    const char* rest = name + 1 + key_length;
    const char* value;
    if (name[0] == '@') {
      char* variable = static_cast<char*>(malloc_or_exit(key_length + sizeof "_ROOT"));
      memcpy(variable, name + 1, key_length);
      memcpy(variable + key_length, "_ROOT", sizeof "_ROOT");
      value = getenv(variable);
      free(variable);
      if (value == nullptr)
        value = standard_prefix != nullptr ? standard_prefix : configured_prefix;
    } else {
      char* variable = strndup_or_exit(name + 1, key_length);
      value = getenv(variable);
      free(variable);
      if (value == nullptr)
        value = configured_prefix;
    }
    size_t value_length = strlen(value);
    size_t rest_length = strlen(rest);
    char* expanded = static_cast<char*>(malloc_or_exit(value_length + rest_length + 1));
    memcpy(expanded, value, value_length);
    memcpy(expanded + value_length, rest, rest_length + 1);
    free(name);
    name = expanded;
  }
  return name;
}

char* translate_prefix_path(const char* path, const char* key) {
  char* result;
  size_t length = standard_prefix != nullptr ? strlen(standard_prefix) : 0;
  if (key != nullptr && standard_prefix != nullptr && strncmp(path, standard_prefix, length) == 0 &&
      (path[length] == '/' || path[length] == '\0')) {
    const char* marker = key[0] == '$' ? "" : "@";
    size_t marker_length = strlen(marker);
    size_t key_length = strlen(key);
    size_t rest_length = strlen(path + length);
    result = static_cast<char*>(malloc_or_exit(marker_length + key_length + rest_length + 1));
    memcpy(result, marker, marker_length);
    memcpy(result + marker_length, key, key_length);
    memcpy(result + marker_length + key_length, path + length, rest_length + 1);
    result = expand_prefix_key(result);
  } else {
    result = strdup_or_exit(path);
  }
  fold_dot_dot(result);
  return result;
}

} // namespace options
