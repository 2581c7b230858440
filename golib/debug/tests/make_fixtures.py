#!/usr/bin/env python3
"""Writes the hand-made Mach-O and XCOFF fixtures of this directory and the AIX big
archive of ../../archive/tests/. Each writer below spells out the layout field by field;
README.md beside this script lists the offsets a test relies on. Run from anywhere:

    python3 golib/debug/tests/make_fixtures.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ARCHIVE_TESTS = os.path.join(HERE, "..", "..", "archive", "tests")

# The raw build-ID marker that executables carry in their text.
BUILD_ID = b"abcdefghijklmnopqrst/ABCDEFGHIJKLMNOPQRST"
RAW_ID = b'\xff Go build ID: "' + BUILD_ID + b'"\n \xff'


def pad(data, size):
    assert len(data) <= size
    return data + b"\0" * (size - len(data))


def macho(is64, big):
    """A Mach-O executable: header, an __TEXT segment holding one __text section, and a
    code-signature command (29). The text starts at 0x100 with the raw build-ID marker;
    the signature area is 0x20 bytes at 0x200."""
    e = ">" if big else "<"
    magic = 0xFEEDFACF if is64 else 0xFEEDFACE
    hsize = 32 if is64 else 28
    text_off, text = 0x100, pad(RAW_ID, 0x40)
    sig_off, sig_size = 0x200, 0x20
    if is64:
        # section_64: sectname, segname, addr, size (u64), offset, align, reloff, nreloc,
        # flags, reserved1..3 (u32)
        sect = struct.pack(e + "16s16sQQIIIIIIII", b"__text", b"__TEXT", 0x1000 + text_off,
                           len(text), text_off, 2, 0, 0, 0x80000400, 0, 0, 0)
        # segment_command_64: cmd, cmdsize, segname, vmaddr, vmsize, fileoff, filesize
        # (u64), maxprot, initprot, nsects, flags
        seg = struct.pack(e + "II16sQQQQiiII", 0x19, 72 + 80, b"__TEXT", 0x1000, 0x1000, 0,
                          sig_off, 5, 5, 1, 0)
    else:
        sect = struct.pack(e + "16s16sIIIIIIIII", b"__text", b"__TEXT", 0x1000 + text_off,
                           len(text), text_off, 2, 0, 0, 0x80000400, 0, 0)
        seg = struct.pack(e + "II16sIIIIiiII", 0x1, 56 + 68, b"__TEXT", 0x1000, 0x1000, 0,
                          sig_off, 5, 5, 1, 0)
    # linkedit_data_command: cmd 29, cmdsize 16, dataoff, datasize
    codesig = struct.pack(e + "IIII", 29, 16, sig_off, sig_size)
    cmds = seg + sect + codesig
    # mach_header(_64): magic, cputype, cpusubtype, filetype (2: executable), ncmds,
    # sizeofcmds, flags (, reserved)
    header = struct.pack(e + "IiiIIII", magic, 0x01000007 if is64 else 7, 3, 2, 2, len(cmds), 0)
    if is64:
        header += b"\0" * 4
    assert len(header) == hsize
    out = pad(header + cmds, text_off) + text
    out = pad(out, sig_off) + b"\xfa\xde\x0c\xc0" + b"\0" * (sig_size - 4)
    return out


def xcoff(is64):
    """An XCOFF object with sections .text (4 bytes) and .data (16 bytes), whose second
    8 bytes are a csect named by the symbol ".go.buildid" (the name is longer than 8 bytes,
    so it lives in the string table). Symbols: ".go.buildid" (C_HIDEXT, one csect auxiliary
    entry: XTY_SD, length 8). The csect holds the text "go:id:42"."""
    nscns = 2
    hsize, shsize = (24, 72) if is64 else (20, 40)
    text_off = hsize + nscns * shsize
    text = b"\x60\x00\x00\x00"  # nop
    data_off = text_off + len(text)
    data = b"prefix!!" + b"go:id:42"
    data_vaddr = 0x100
    sym_off = data_off + len(data)
    strtab = b".go.buildid\0"
    strtab = struct.pack(">I", 4 + len(strtab)) + strtab
    csect_value = data_vaddr + 8
    if is64:
        # syment64: n_value (u64), n_offset (u32), n_scnum, n_type, n_sclass, n_numaux
        sym = struct.pack(">QIhHBB", csect_value, 4, 2, 0, 107, 1)
        # csect aux 64: x_scnlen_lo, x_parmhash, x_snhash, x_smtyp, x_smclas, x_scnlen_hi,
        # pad, x_auxtype (251)
        aux = struct.pack(">IIHBBIBB", 8, 0, 0, 1, 5, 0, 0, 251)
        # filehdr64: magic, nscns, timdat, symptr (u64), opthdr, flags, nsyms
        header = struct.pack(">HHiQHHi", 0x01F7, nscns, 0, sym_off, 0, 0, 2)
        # scnhdr64: name, paddr, vaddr, size, scnptr, relptr, lnnoptr (u64), nreloc,
        # nlnno, flags (u32), pad
        sects = struct.pack(">8sQQQQQQIII4x", b".text", 0, 0, len(text), text_off, 0, 0, 0,
                            0, 0x20)
        sects += struct.pack(">8sQQQQQQIII4x", b".data", data_vaddr, data_vaddr, len(data),
                             data_off, 0, 0, 0, 0, 0x40)
    else:
        # syment: n_zeroes = 0 and n_offset (the name in the string table), n_value,
        # n_scnum, n_type, n_sclass, n_numaux
        sym = struct.pack(">IIIhHBB", 0, 4, csect_value, 2, 0, 107, 1)
        # csect aux: x_scnlen, x_parmhash, x_snhash, x_smtyp, x_smclas, x_stab, x_snstab
        aux = struct.pack(">IIHBBIH", 8, 0, 0, 1, 5, 0, 0)
        # filehdr: magic, nscns, timdat, symptr, nsyms, opthdr, flags
        header = struct.pack(">HHiIiHH", 0x01DF, nscns, 0, sym_off, 2, 0, 0)
        # scnhdr: name, paddr, vaddr, size, scnptr, relptr, lnnoptr, nreloc, nlnno, flags
        sects = struct.pack(">8sIIIIIIHHI", b".text", 0, 0, len(text), text_off, 0, 0, 0, 0,
                            0x20)
        sects += struct.pack(">8sIIIIIIHHI", b".data", data_vaddr, data_vaddr, len(data),
                             data_off, 0, 0, 0, 0, 0x40)
    assert len(header) == hsize and len(sects) == nscns * shsize
    assert len(sym) == 18 and len(aux) == 18
    return header + sects + text + data + sym + aux + strtab


def big_member(name, data, nxt, prv):
    """A big-archive member: the 112-byte header (size, next member, previous member of 20
    bytes; date, uid, gid, mode of 12; name length of 4), the name, a pad byte to an even
    length, "`\\n", the data and a pad byte to an even length."""
    def field(v, n):
        return str(v).encode().ljust(n)
    h = (field(len(data), 20) + field(nxt, 20) + field(prv, 20) + field(0, 12) + field(0, 12) +
         field(0, 12) + field(644, 12) + field(len(name), 4))
    assert len(h) == 112
    body = h + name + (b"\0" if len(name) % 2 else b"") + b"`\n" + data
    if len(body) % 2:
        body += b"\0"
    return body


def big_archive(members):
    """"<bigaf>\\n", the fixed header (member table, 32-bit and 64-bit symbol tables, first
    member, last member, free list: 20-byte decimal offsets), the members, then the member
    table: a member without a name whose data is the count (20 bytes), the members' offsets
    (20 bytes each) and their names, each ending in NUL."""
    first = 128
    offsets, body, at = [], b"", first
    for i, (name, data) in enumerate(members):
        offsets.append(at)
        m = big_member(name, data, 0, 0)
        body += m
        at += len(m)
    # Chain the members: rewrite with the next and previous offsets now known.
    body, at = b"", first
    for i, (name, data) in enumerate(members):
        nxt = offsets[i + 1] if i + 1 < len(offsets) else 0
        prv = offsets[i - 1] if i > 0 else 0
        body += big_member(name, data, nxt, prv)
    table_off = first + len(body)
    table = str(len(members)).encode().ljust(20)
    table += b"".join(str(o).encode().ljust(20) for o in offsets)
    table += b"".join(n + b"\0" for n, _ in members)
    body += big_member(b"", table, 0, offsets[-1])
    fixed = b"<bigaf>\n"
    for v in (table_off, 0, 0, first, offsets[-1], 0):
        fixed += str(v).encode().ljust(20)
    assert len(fixed) == 128
    return fixed + body


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main():
    write(os.path.join(HERE, "text-le64.macho"), macho(True, False))
    write(os.path.join(HERE, "text-be32.macho"), macho(False, True))
    x32, x64 = xcoff(False), xcoff(True)
    write(os.path.join(HERE, "buildid-32.xcoff"), x32)
    write(os.path.join(HERE, "buildid-64.xcoff"), x64)
    write(os.path.join(ARCHIVE_TESTS, "buildid.big"),
          big_archive([(b"other.o", b"odd"), (b"_buildid.o", x64)]))


if __name__ == "__main__":
    main()
