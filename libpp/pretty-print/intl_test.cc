// Locale set-up, quote characters from the locale and from a catalogue, and identifier
// conversion. Locale and text-domain state is process-wide, so every case runs in a child
// process with its own environment.
#include "libpp/pretty-print/intl.h"

#include "libpp/line-map/line_map.h"
#include "libpp/pretty-print/format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs fn in a forked child with the given locale variables and returns what it answered.
std::string in_child(const char* lang, const char* lc_all, const std::function<std::string()>& fn,
                     const char* locpath = nullptr) {
  // The answer travels back as text, because a failed expectation inside the child would not be
  // recorded in this process.
  int fds[2];
  if (pipe(fds) != 0)
    return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Cleared first so that the caller's own settings cannot leak in: LC_ALL overrides the other
    // locale variables, and LANGUAGE affects the choice of catalogue. The changes stay in the
    // child.
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG", "LOCPATH"})
      unsetenv(v);
    if (lang)
      setenv("LANG", lang, 1);
    if (lc_all)
      setenv("LC_ALL", lc_all, 1);
    if (locpath)
      setenv("LOCPATH", locpath, 1);
    std::string answer = fn();
    ssize_t n = write(fds[1], answer.data(), answer.size());
    // _exit skips the exit handlers and stdio buffers inherited from the test program, which would
    // otherwise run or be written twice. A short write gives status 1.
    _exit(n == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  // While this copy of the write end is open, the read loop below would never see end of file.
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  // Reads until the child closes its end, and only then waits for it; the other order could hang
  // on an answer larger than the pipe's capacity.
  while ((n = read(fds[0], buf, sizeof buf)) > 0)
    out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Also catches a child that crashed after or before writing.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return out;
}

std::string quotes_after_init(const char* catalogue_dir = nullptr) {
  if (catalogue_dir)
    init_locale_and_quotes(catalogue_dir);
  else
    init_locale_and_quotes();
  return std::string(open_quote) + "|" + close_quote;
}

class temp_dir {
public:
  temp_dir() {
    // mkdtemp replaces the X characters in place, so the template must be a writable array.
    char tmpl[] = "/tmp/pp-intl-XXXXXX";
    path = mkdtemp(tmpl);
  }
  // Removes the directory with all that was built in it.
  ~temp_dir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string path;
};

TEST(LocaleQuotes, FromTheLocale) {
  EXPECT_EQ(in_child(nullptr, nullptr, [] { return std::string(open_quote) + "|" + close_quote; }),
            "`|'"); // before initialisation
  EXPECT_EQ(in_child("C.UTF-8", nullptr, [] { return quotes_after_init(); }),
            "\xe2\x80\x98|\xe2\x80\x99");
  // LC_ALL wins over LANG, so this is the C locale and both marks are apostrophes.
  EXPECT_EQ(in_child("C.UTF-8", "C", [] { return quotes_after_init(); }), "'|'");
  EXPECT_EQ(in_child("C.UTF-8", nullptr,
                     [] {
                       quotes_after_init();
                       return std::string(locale_utf8 ? "utf8 " : "other ") + locale_encoding;
                     }),
            "utf8 UTF-8");
}

// Compiles a catalogue of the drivers' text domain with msgfmt into dir.
bool compile_catalogue(const std::string& dir, const std::string& entries) {
  // gettext looks for its file under directory, locale name, LC_MESSAGES and domain, so C.UTF-8
  // must match the LANG value given to in_child.
  std::string messages = dir + "/C.UTF-8/LC_MESSAGES";
  if (std::system(("mkdir -p '" + messages + "'").c_str()) != 0)
    return false;
  // The entry with the empty msgid is the catalogue's header and declares its charset. The
  // temporary stream closes at the end of this statement, so the file is complete before msgfmt
  // reads it.
  std::ofstream(dir + "/kob.po") << "msgid \"\"\n"
                                    "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                 << entries;
  std::string cmd =
      "msgfmt -o '" + messages + "/" + kob_text_domain + ".mo' '" + dir + "/kob.po' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

TEST(LocaleQuotes, CatalogueSuppliesQuotes) {
  if (std::system("command -v msgfmt >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "msgfmt (Debian package gettext) is not installed";
  // Two directories, so that the partial catalogue cannot pick up entries from the full one.
  temp_dir both, open_only;
  ASSERT_TRUE(compile_catalogue(both.path, "msgid \"`\"\nmsgstr \"\xc2\xab\"\n\n"
                                           "msgid \"'\"\nmsgstr \"\xc2\xbb\"\n\n"
                                           "msgid \"<built-in>\"\nmsgstr \"<eingebaut>\"\n\n"
                                           "msgid \"%d file\"\nmsgid_plural \"%d files\"\n"
                                           "msgstr[0] \"%d Datei\"\nmsgstr[1] \"%d Dateien\"\n"));
  ASSERT_TRUE(compile_catalogue(open_only.path, "msgid \"`\"\nmsgstr \"<<\"\n"));
  // Points into both.path, which lives until the end of the test; the child gets its own copy with
  // the fork.
  const char* dir = both.path.c_str();
  EXPECT_EQ(in_child("C.UTF-8", nullptr, [dir] { return quotes_after_init(dir); }),
            "\xc2\xab|\xc2\xbb");
  // Only the open quote translated: the close quote stays the untranslated apostrophe.
  const char* dir2 = open_only.path.c_str();
  EXPECT_EQ(in_child("C.UTF-8", nullptr, [dir2] { return quotes_after_init(dir2); }), "<<|'");
  // Plural messages use the same domain.
  EXPECT_EQ(in_child("C.UTF-8", nullptr,
                     [dir] {
                       init_locale_and_quotes(dir);
                       pretty_printer pp;
                       // The catalogue names no plural rule, so gettext applies its default: 1
                       // selects form 0 and any other number form 1, here Dateien.
                       pp_print_plural(&pp, 2, "%d file", "%d files", 2);
                       return std::string(pp_get_formatted_text(&pp));
                     }),
            "2 Dateien");
  // The name of the built-in location goes through the catalogue too.
  EXPECT_EQ(in_child("C.UTF-8", nullptr,
                     [dir] {
                       init_locale_and_quotes(dir);
                       // Copied into a string so that it can be sent through the pipe.
                       return std::string(
                           expand_location_in_table(BUILTINS_LOCATION, aspect_caret).file);
                     }),
            "<eingebaut>");
  // The C locale never translates.
  EXPECT_EQ(in_child("C.UTF-8", "C", [dir] { return quotes_after_init(dir); }), "'|'");
}

// The prefix same: records that the very same pointer came back, which comparing the text alone
// could not show. Only a different pointer is a new buffer to free, and it is freed after its text
// has been copied.
std::string converted(const char* id) {
  const char* out = convert_identifier_to_locale(id);
  std::string result = out == id ? "same:" + std::string(out) : out;
  if (out != id)
    identifier_free_hook(const_cast<char*>(out));
  return result;
}

TEST(IdentifierConversion, ByLocale) {
  // The literals are split after \x01 because a following b would be read as another hex digit. In
  // the second split case that control byte sends everything to octal, so the valid c3 a9 becomes
  // \303\251 too.
  struct {
    const char* lang;
    const char* id;
    const char* expected;
  } cases[] = {
      {"C.UTF-8", "abc", "same:abc"},
      {"C", "abc", "same:abc"},
      {"C.UTF-8",
       "a\x01"
       "b",
       "a\\001b"},
      {"C",
       "a\x01"
       "b\xc3\xa9",
       "a\\001b\\303\\251"}, // invalid: every non-ASCII byte in octal
      {"C.UTF-8", "\xff", "\\377"},
      {"C.UTF-8", "a\xc2\x85", "a\\302\\205"}, // C1 control
      {"C.UTF-8", "caf\xc3\xa9", "same:caf\xc3\xa9"},
      {"C", "caf\xc3\xa9", "caf\\U000000e9"}, // ASCII cannot represent it
  };
  for (const auto& c : cases) {
    const char* id = c.id;
    // The row's locale is passed as LC_ALL, and each row has its own child since the locale is set
    // for a whole process.
    EXPECT_EQ(in_child(nullptr, c.lang,
                       [id] {
                         init_locale_and_quotes();
                         return converted(id);
                       }),
              c.expected)
        << c.lang << " " << c.id;
  }
}

TEST(IdentifierConversion, Latin1Locale) {
  temp_dir dir;
  // Builds the locale in a private directory, so it need not be installed; in_child points LOCPATH
  // there.
  std::string cmd =
      "localedef -i en_US -f ISO-8859-1 '" + dir.path + "/en_US.ISO-8859-1' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0)
    GTEST_SKIP() << "cannot build a Latin-1 locale with localedef";
  EXPECT_EQ(in_child(
                nullptr, "en_US.ISO-8859-1",
                [] {
                  init_locale_and_quotes();
                  // Latin-1 has é as the single byte e9, so iconv converts it. It has no euro
                  // sign, so that conversion fails and the fallback writes \U000020ac.
                  return converted("caf\xc3\xa9") + "|" + converted("\xe2\x82\xac");
                },
                dir.path.c_str()),
            "caf\xe9|\\U000020ac");
}

} // namespace
