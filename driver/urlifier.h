// The driver's urlifier: turns the option names and the few directive names that the
// driver's diagnostics quote into addresses in the on-line manual, so that a terminal that
// shows hyperlinks can take the user to the documentation.
#pragma once

#include <cstddef>

#include "libpp/pretty-print/driver_hooks.h"

namespace driver {

class kob_urlifier : public urlifier {
public:
  explicit kob_urlifier(unsigned language_mask) : language_mask_(language_mask) {}
  // A new malloc'd address, or null.
  char* url_for_quoted_text(const char* text, size_t length) const override;

private:
  unsigned language_mask_; // the languages whose options a lookup may find first
};

// A new urlifier the caller owns.
kob_urlifier* make_kob_urlifier(unsigned language_mask);

// The documentation root followed by SUFFIX as a new malloc'd text; null for a null SUFFIX.
char* documentation_url(const char* suffix);

} // namespace driver
