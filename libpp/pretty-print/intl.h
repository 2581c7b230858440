// Message catalogues, the locale's quote characters and the conversion of identifiers for
// display. The driver calls init_locale_and_quotes once at start-up, before any message is
// formatted; the settings below never change afterwards.
#pragma once

#include <cstddef>

// The text domain of the drivers' messages and where its catalogues live.
inline constexpr const char kob_text_domain[] = "kob-16";
inline constexpr const char kob_catalogue_dir[] = "/usr/share/locale";

// Before initialisation the grave accent and the apostrophe.
extern const char* open_quote;
extern const char* close_quote;
// nl_langinfo(CODESET), or null before initialisation.
extern const char* locale_encoding;
extern bool locale_utf8;

// Selects the user's locale, binds and selects the text domain and decides the quotes: the
// catalogue's translations of "`" and "'" when it has any, else curly quotes in a UTF-8
// locale and apostrophes elsewhere.
void init_locale_and_quotes();
// The same with the catalogues taken from another directory.
void init_locale_and_quotes(const char* catalogue_dir);

// Allocation of converted identifiers; clients may replace both.
extern void* (*identifier_alloc_hook)(size_t);
extern void (*identifier_free_hook)(void*);

// The identifier (NUL-terminated UTF-8) as it should be printed in the current locale:
// either identifier itself or a new string from identifier_alloc_hook that the caller
// frees with identifier_free_hook.
const char* convert_identifier_to_locale(const char* identifier);
