#!/usr/bin/env python3
"""Generates snames_data.h from snames.def: the predefined-name list text, the Name_Id
constants, the section bounds, the attribute, pragma and convention enumerations, the
token kinds and the reserved words.

Usage: gen_snames.py snames.def OUTPUT.h

The identifiers are fixed by the order of the list, so the generator refuses (status 1,
naming the fault) a file in which a section's count, first or last name is not the one it
states, a name repeats, the enumerations do not have their sizes or the last name ("some")
does not get -399_998_787.
"""
import sys

FIRST_NAME_ID = -399_999_997
FIRST_PREDEFINED = FIRST_NAME_ID + 256
LAST_PREDEFINED = -399_998_787
SIZES = {"names": 955, "attributes": 192, "pragmas": 257, "conventions": 30,
         "tokens": 121, "keywords": 73}


def fail(message):
    sys.stderr.write("gen_snames.py: " + message + "\n")
    sys.exit(1)


def mixed(word):
    return "_".join(part[:1].upper() + part[1:] for part in word.split("_"))


def constant(name):
    """The Name_ constant of a predefined name: "_parent" is Name_uParent, "Oadd"
    Name_Op_Add."""
    if name.startswith("_"):
        return "Name_u" + mixed(name[1:])
    if name[0] == "O":
        return "Name_Op_" + mixed(name[1:])
    return "Name_" + mixed(name)


def read(path):
    sections = []  # (key, count, first, last, names)
    data = {"attribute-skip": [], "pragma-extra": [], "convention": [],
            "convention-identifier": [], "keyword": [], "token": []}
    current = None
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "section":
                if len(words) != 5:
                    fail(f"{path}:{number}: section KEY COUNT FIRST LAST expected")
                current = (words[1], int(words[2]), words[3], words[4], [])
                sections.append(current)
            elif words[0] in data:
                current = None
                data[words[0]].append((number, words[1:]))
            elif current is not None:
                current[4].extend(words)
            else:
                fail(f"{path}:{number}: unknown line")
    return sections, data


def main():
    if len(sys.argv) != 3:
        fail("usage: gen_snames.py snames.def OUTPUT.h")
    sections, data = read(sys.argv[1])

    names, ids, bounds = [], {}, {}
    for key, count, first, last, members in sections:
        if len(members) != count or members[0] != first or members[-1] != last:
            fail(f"section {key}: {len(members)} names from {members[0]} to {members[-1]}, "
                 f"expected {count} from {first} to {last}")
        start = len(names)
        for name in members:
            if name in ids:
                fail(f"{name} appears twice")
            ids[name] = FIRST_PREDEFINED + len(names)
            names.append(name)
        bounds[key] = (start, len(names) - 1)
    if len(names) != SIZES["names"]:
        fail(f"{len(names)} names, expected {SIZES['names']}")
    if ids.get("some") != LAST_PREDEFINED:
        fail(f"some is {ids.get('some')}, expected {LAST_PREDEFINED}")

    def name_id(name, number):
        if len(name) == 1:
            return FIRST_NAME_ID + ord(name)
        if name not in ids:
            fail(f"line {number}: {name} is no predefined name")
        return ids[name]

    def section_names(*keys):
        result = []
        for key in keys:
            lo, hi = bounds[key]
            result.extend(names[lo:hi + 1])
        return result

    skip = {words[0] for _, words in data["attribute-skip"]}
    attributes = section_names("Attribute", "Function_Attribute", "Procedure_Attribute",
                               "Entity_Attribute", "Type_Attribute")
    attributes += [n for n in section_names("Aspect_Attribute") if n not in skip]
    pragma_extras = [(words[0], number) for number, words in data["pragma-extra"]]
    pragmas = section_names("Configuration_Pragma", "Pragma") + [n for n, _ in pragma_extras]
    for n, number in pragma_extras:
        name_id(n, number)
    conventions = [(words[0], name_id(words[1], number))
                   for number, words in data["convention"]]
    convention_names = {c for c, _ in conventions}
    identifiers = []
    for number, words in data["convention-identifier"]:
        if words[1] not in convention_names:
            fail(f"line {number}: unknown convention {words[1]}")
        identifiers.append((name_id(words[0], number), words[1]))
    tokens = [words[0] for _, words in data["token"]]
    keywords = []
    for number, words in data["keyword"]:
        code = int(words[1])
        if not 0 <= code < len(tokens) or tokens[code] != "Tok_" + mixed(words[0]):
            fail(f"line {number}: {words[0]} does not have the code of its token")
        keywords.append((name_id(words[0], number), words[0], code))

    for what, items in (("attributes", attributes), ("pragmas", pragmas + ["unknown"]),
                        ("conventions", conventions), ("tokens", tokens),
                        ("keywords", keywords)):
        if len(items) != SIZES[what]:
            fail(f"{len(items)} {what}, expected {SIZES[what]}")

    out = []
    w = out.append
    w("// Do not edit; generated by ada/frontend/gen_snames.py from ada/frontend/snames.def.")
    w("#pragma once")
    w("")
    w("#include \"ada/frontend/types.h\"")
    w("")
    w("#include <cstdint>")
    w("")
    w("namespace Snames {")
    w("")
    w("using Types::Name_Id;")
    w("")
    w("// The list text: the names separated by '#', ended by an empty name.")
    w("inline constexpr char Preset_Names[] =")
    text = "#".join(names) + "##"
    for i in range(0, len(text), 88):
        w('    "' + text[i:i + 88] + '"' + (";" if i + 88 >= len(text) else ""))
    w("")
    w(f"inline constexpr Name_Id First_Predefined_Name = {FIRST_PREDEFINED};")
    w(f"inline constexpr Name_Id Last_Predefined_Name = {LAST_PREDEFINED};")
    for name in names:
        w(f"inline constexpr Name_Id {constant(name)} = {ids[name]};")
    w("")
    w("// The sections of the list.")
    for key, (lo, hi) in bounds.items():
        w(f"inline constexpr Name_Id First_{key}_Name = {FIRST_PREDEFINED + lo};")
        w(f"inline constexpr Name_Id Last_{key}_Name = {FIRST_PREDEFINED + hi};")
    w("")
    w("enum Attribute_Id : uint8_t {")
    for n in attributes:
        w(f"  Attribute_{mixed(n)},")
    w("};")
    w(f"inline constexpr Name_Id Attribute_Names[{len(attributes)}] = {{")
    for n in attributes:
        w(f"    {ids[n]},")
    w("};")
    w("")
    w("enum Pragma_Id : uint16_t {")
    for n in pragmas:
        w(f"  Pragma_{mixed(n)},")
    w("  Pragma_Unknown,")
    w("};")
    w(f"inline constexpr Name_Id Pragma_Extra_Names[{len(pragma_extras)}] = {{")
    for n, _ in pragma_extras:
        w(f"    {ids[n]},")
    w("};")
    w("inline constexpr Pragma_Id First_Pragma_Extra = "
      f"Pragma_{mixed(pragma_extras[0][0])};")
    w("")
    w("enum Convention_Id : uint8_t {")
    for c, _ in conventions:
        w(f"  Convention_{c},")
    w("};")
    w(f"inline constexpr Name_Id Convention_Names[{len(conventions)}] = {{")
    for _, i in conventions:
        w(f"    {i},")
    w("};")
    w("")
    w("struct Convention_Id_Entry {")
    w("  Name_Id Name;")
    w("  Convention_Id Convention;")
    w("};")
    w(f"inline constexpr Convention_Id_Entry Start_Convention_Identifiers[{len(identifiers)}] = {{")
    for i, c in identifiers:
        w(f"    {{{i}, Convention_{c}}},")
    w("};")
    w("")
    w("} // namespace Snames")
    w("")
    w("namespace Scans {")
    w("")
    w("enum Token_Type : uint8_t {")
    for t in tokens:
        w(f"  {t},")
    w("};")
    w(f"inline constexpr const char* Token_Type_Images[{len(tokens)}] = {{")
    for t in tokens:
        w(f'    "{t}",')
    w("};")
    w("")
    w("struct Keyword_Entry {")
    w("  Types::Name_Id Name;")
    w("  Token_Type Token;")
    w("};")
    w(f"inline constexpr Keyword_Entry Keywords[{len(keywords)}] = {{")
    for i, n, code in keywords:
        w(f"    {{{i}, {tokens[code]}}},")
    w("};")
    w("")
    w("} // namespace Scans")
    with open(sys.argv[2], "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


main()
