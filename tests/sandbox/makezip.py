#!/usr/bin/env python3
"""Writes a ZIP archive for tests: makezip.py OUT.zip ENTRIES.json

ENTRIES is a JSON list of entries, written in that order:
  {"name": "a.pdf", "text": "..."}            a file of those bytes, one a code point (0-255)
  {"name": "a.pdf", "file": "/path"}          a file with the bytes of /path (streamed)
  {"name": "a.pdf", "zeros": 1048576}         a file of that many zero bytes (deflated)
  {"name": "link", "symlink": "/etc/passwd"}  an entry stored as a symbolic link
  {"name": "d/", "dir": true}                 a directory entry
  {"many": 10000, "prefix": "e", "suffix": ".txt"}  that many empty files e0.txt, e1.txt, ...
Names are used as given (absolute names and ".." steps included).
"""
import json
import shutil
import stat
import sys
import zipfile


def main():
    out, entries_path = sys.argv[1], sys.argv[2]
    with open(entries_path, encoding="utf-8") as f:
        entries = json.load(f)
    with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED, allowZip64=True) as z:
        for e in entries:
            if "many" in e:
                for i in range(e["many"]):
                    z.writestr(e.get("prefix", "") + str(i) + e.get("suffix", ""), b"")
                continue
            info = zipfile.ZipInfo(e["name"])
            info.compress_type = zipfile.ZIP_DEFLATED
            if "symlink" in e:
                info.create_system = 3
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
                z.writestr(info, e["symlink"])
            elif e.get("dir"):
                z.writestr(info, b"")
            elif "file" in e:
                info.external_attr = (stat.S_IFREG | 0o644) << 16
                with open(e["file"], "rb") as src, z.open(info, "w", force_zip64=True) as dst:
                    shutil.copyfileobj(src, dst, 1 << 20)
            elif "zeros" in e:
                info.external_attr = (stat.S_IFREG | 0o644) << 16
                left = e["zeros"]
                chunk = b"\0" * (1 << 20)
                with z.open(info, "w", force_zip64=True) as dst:
                    while left > 0:
                        n = min(left, len(chunk))
                        dst.write(chunk[:n])
                        left -= n
            else:
                info.external_attr = (stat.S_IFREG | 0o644) << 16
                z.writestr(info, e.get("text", "").encode("latin-1"))


if __name__ == "__main__":
    main()
