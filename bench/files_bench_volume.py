#!/usr/bin/env python3
"""Makes the host files of trakkel-files' bench volume, in DIR:

  DIR/f/NN/     the plain files of folder NN (hcopy -r puts them in)
  DIR/m/NN/     MacBinary II files of folder NN, with a resource fork
                (hcopy -m puts them in)
  DIR/list      one line per folder: NN and the parent folder's path

About 10,000 files of mixed sizes, about 800 MB: most a few KiB, a
quarter tens to hundreds of KiB, a few hundred up to 1 MiB, and a
handful of 8 to 16 MiB; one file in ten has a resource fork too. The
sizes come from a fixed seed, so every run makes the same volume.
"""
import binascii
import os
import random
import struct
import sys

FOLDERS = 100
FILES_PER_FOLDER = 100


def size_of(rng):
    pick = rng.random()
    if pick < 0.70:
        return rng.randint(0, 16 << 10)
    if pick < 0.95:
        return rng.randint(16 << 10, 200 << 10)
    if pick < 0.998:
        return rng.randint(200 << 10, 1 << 20)
    return rng.randint(8 << 20, 16 << 20)


def macbinary(name, data, resource):
    header = bytearray(128)
    raw = name.encode("mac_roman")
    header[1] = len(raw)
    header[2:2 + len(raw)] = raw
    header[65:69] = b"TEXT"
    header[69:73] = b"ttxt"
    struct.pack_into(">II", header, 83, len(data), len(resource))
    struct.pack_into(">II", header, 91, 0xA0000000, 0xA0000000)
    header[122] = 129
    header[123] = 129
    struct.pack_into(">H", header, 124, binascii.crc_hqx(bytes(header[:124]), 0))
    pad = lambda n: b"\0" * ((128 - n % 128) % 128)
    return bytes(header) + data + pad(len(data)) + resource + pad(len(resource))


def main():
    out = sys.argv[1]
    rng = random.Random(21)
    pool = os.urandom(32 << 20)
    def content(n):
        at = rng.randint(0, len(pool) - n) if n < len(pool) else 0
        return pool[at:at + n]
    total = 0
    with open(os.path.join(out, "list"), "w") as listing:
        for folder in range(FOLDERS):
            nn = "%02d" % folder
            # Every tenth folder sits inside the one before it.
            parent = ":Folder %02d" % (folder - 1) if folder % 10 == 9 else ""
            listing.write("%s %s\n" % (nn, parent))
            for kind in ("f", "m"):
                os.makedirs(os.path.join(out, kind, nn), exist_ok=True)
            for n in range(FILES_PER_FOLDER):
                name = "File %02d-%03d" % (folder, n)
                data = content(size_of(rng))
                total += len(data)
                if n % 10 == 0:
                    resource = content(rng.randint(256, 64 << 10))
                    total += len(resource)
                    with open(os.path.join(out, "m", nn, name + ".bin"), "wb") as f:
                        f.write(macbinary(name, data, resource))
                else:
                    with open(os.path.join(out, "f", nn, name), "wb") as f:
                        f.write(data)
    print(total)


if __name__ == "__main__":
    main()
