// Relocation of directories configured under the installation prefix, so that a moved
// installation still finds its own files.
#ifndef KOB_OPTIONS_RELOCATION_H
#define KOB_OPTIONS_RELOCATION_H

#include <cstddef>

namespace options {

// The configured installation prefix, the last fallback of key expansion.
extern const char* const configured_prefix;

// The prefix configured paths begin with; starts as the configured prefix and is replaced
// once the driver knows where it is installed. Null only if a caller sets it so.
extern const char* standard_prefix;

// Stores a newly allocated copy of the first LENGTH bytes of TEXT as standard_prefix.
// The earlier value is kept alive: callers may still hold pointers to it.
void set_std_prefix(const char* text, size_t length);

// Rewrites PATH: a PATH under standard_prefix is re-rooted through KEY (null: no key;
// "$NAME" names an environment variable, any other key K reads K_ROOT), then pieces of
// the form dir/../ are folded where dir does not exist. Returns a malloc block.
char* translate_prefix_path(const char* path, const char* key);

// Expands a leading "@KEY" or "$KEY" of NAME (a malloc block, freed when replaced) and
// returns the result.
char* expand_prefix_key(char* name);

} // namespace options

#endif
