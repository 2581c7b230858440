"""Checks pp-tool --dump-options for every language against the language table: the fields
each language turns on, and nothing else of the table on."""
import subprocess
import sys

# Field, then the languages for which it is on.
TABLE = """c99 1-5,8-12,15-26
is_cxx 13-26
p_exponents 0-5,8-13,15,17,19-27
extended_chars_ok 1-5,8-26
c11_identifier_chars 2-5,9-12,15-26
xid_rules 4-5,11-26
strict_standard 6-12,14,16,18,20,22,24,26
accept_digraphs 0-5,7-26
unicode_literals 1-5,9-12,15-26
raw_strings 1-5,15-26
literal_suffixes 15-26
binary_literals 4-5,11-12,17-26
quote_digit_separators 4-5,11-12,17-26
replace_trigraphs 6-10,14,16,18
u8_char_literals 4-5,11-12,19-26
va_opt_supported 0-5,11-13,15,17,19,21-26
scope_token 0-5,11-26
decimal_float_literals 4-5,11-12
size_t_suffixes 23-26
elifdef_supported 4-5,11-12,23-26
warning_directive_supported 4-5,11-12,23-26
delimited_escapes 5,12,23-26
named_escapes 23-26
octal_o_prefix 5,12
true_false_keywords 4-5,11-26
embed_supported 4-5,11-12,25-26
imaginary_literals 5,12
c23_basic_ucns 4-5,11-26"""


def languages(ranges):
    on = set()
    for part in ranges.split(","):
        first, _, last = part.partition("-")
        on.update(range(int(first), int(last or first) + 1))
    return on


def main():
    failures = 0
    table = [line.split() for line in TABLE.splitlines()]
    for language in range(28):
        out = subprocess.run(["pp-tool", "--lang=%d" % language, "--dump-options"],
                             capture_output=True, text=True, check=True).stdout
        fields = dict(line.split("=", 1) for line in out.splitlines())
        if fields["language"] != str(language):
            print("language %d: language=%s" % (language, fields["language"]))
            failures += 1
        for field, ranges in table:
            expected = "1" if language in languages(ranges) else "0"
            if fields[field] != expected:
                print("language %d: %s=%s, expected %s" % (language, field, fields[field],
                                                           expected))
                failures += 1
    print("failures: %d" % failures)
    return 1 if failures else 0


sys.exit(main())
