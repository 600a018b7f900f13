#!/usr/bin/env python3
"""Writes a job container as the web application serves it.

    make-job-container.py OUT JOBS.json

JOBS.json: {"layout": "single" | "group",
       "records": [{"kind": 0, "info": "office|1", "text": "..."} | {..., "file": PATH} |
                   {..., "b64": "..."}, ...]}
A record is a little-endian 32-bit content length, the content, the printer kind byte and the
printer information. "single" takes the first record: "cpj" 0x02, N, B, the rest of the record.
"group": "cpjg" 0x02, the count, the cumulative end offsets, the records.
"""
import base64
import json
import struct
import sys


def record(r):
    if "file" in r:
        with open(r["file"], "rb") as f:
            content = f.read()
    elif "b64" in r:
        content = base64.b64decode(r["b64"])
    else:
        content = r.get("text", "").encode("utf-8")
    return struct.pack("<i", len(content)) + content + bytes([r.get("kind", 0)]) + r.get("info", "").encode("utf-8")


def main():
    out, jobs_path = sys.argv[1], sys.argv[2]
    with open(jobs_path) as f:
        jobs = json.load(f)
    records = [record(r) for r in jobs["records"]]
    if jobs.get("layout", "single") == "single":
        rec = records[0]
        body = b"cpj\x02" + rec[:4] + struct.pack("<i", len(rec) - 4) + rec[4:]
    else:
        body = b"cpjg\x02" + struct.pack("<i", len(records))
        end = 0
        for rec in records:
            end += len(rec)
            body += struct.pack("<i", end)
        body += b"".join(records)
    with open(out, "wb") as f:
        f.write(body)


if __name__ == "__main__":
    main()
