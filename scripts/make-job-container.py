#!/usr/bin/env python3
"""Writes a job container as the web application serves it.

    make-job-container.py OUT JOBS.json

JOBS.json: {"layout": "single" | "group", "records": [RECORD, ...]}
RECORD: {"kind": 0, "info": "office|1", and one content source:
         "text": "..." (UTF-8) | "file": PATH | "b64": "..." | "fill": N (N bytes 0..255 repeated),
         optionally "prefix": "..." written before the content (e.g. "zovPF:a.pdf|")}
A record is a little-endian 32-bit content length, the content, the printer kind byte and the
printer information. "single" takes the first record: "cpj" 0x02, N, B, the rest of the record.
"group": "cpjg" 0x02, the count, the cumulative end offsets, the records.
Content is streamed, so containers of hundreds of megabytes need little memory.
"""
import base64
import json
import os
import struct
import sys

PIECE = bytes(range(256)) * 4096  # 1 MiB of varied bytes


class Record:
    def __init__(self, spec):
        self.prefix = spec.get("prefix", "").encode("utf-8")
        self.file = spec.get("file")
        self.fill = spec.get("fill")
        if self.file is not None:
            size = os.path.getsize(self.file)
        elif self.fill is not None:
            size = int(self.fill)
        else:
            self.data = base64.b64decode(spec["b64"]) if "b64" in spec else spec.get("text", "").encode("utf-8")
            size = len(self.data)
        self.content_len = len(self.prefix) + size
        self.tail = bytes([spec.get("kind", 0)]) + spec.get("info", "").encode("utf-8")

    def __len__(self):
        return 4 + self.content_len + len(self.tail)

    def write_content(self, out):
        out.write(self.prefix)
        if self.file is not None:
            with open(self.file, "rb") as f:
                while chunk := f.read(1 << 20):
                    out.write(chunk)
        elif self.fill is not None:
            left = int(self.fill)
            while left > 0:
                n = min(left, len(PIECE))
                out.write(PIECE[:n])
                left -= n
        else:
            out.write(self.data)

    def write(self, out, with_length=True):
        if with_length:
            out.write(struct.pack("<i", self.content_len))
        self.write_content(out)
        out.write(self.tail)


def write_container(out, jobs):
    records = [Record(r) for r in jobs["records"]]
    if jobs.get("layout", "single") == "single":
        rec = records[0]
        out.write(b"cpj\x02" + struct.pack("<ii", rec.content_len, len(rec) - 4))
        rec.write(out, with_length=False)
    else:
        out.write(b"cpjg\x02" + struct.pack("<i", len(records)))
        end = 0
        for rec in records:
            end += len(rec)
            out.write(struct.pack("<i", end))
        for rec in records:
            rec.write(out)


def main():
    out_path, jobs_path = sys.argv[1], sys.argv[2]
    with open(jobs_path) as f:
        jobs = json.load(f)
    with open(out_path, "wb") as out:
        write_container(out, jobs)


if __name__ == "__main__":
    main()
