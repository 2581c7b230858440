# change-zip-byte.py ZIP NAME: rewrites the zip file ZIP with the first byte of its entry
# NAME changed, every other entry as it was; the result is a valid zip.
import sys
import zipfile

path, name = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(path) as z:
    entries = [(info, z.read(info)) for info in z.infolist()]
with zipfile.ZipFile(path, "w") as z:
    for info, data in entries:
        if info.filename == name:
            data = bytes([data[0] ^ 1]) + data[1:]
        z.writestr(info, data)
