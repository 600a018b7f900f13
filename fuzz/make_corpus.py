#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/ from cases the unit tests
use. Run it again after changing a case; the files are committed (keep them small)."""
import io
import os
import shutil
import stat
import struct
import sys
import warnings
import zipfile

warnings.filterwarnings("ignore", "Duplicate name")

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def le(v):
    return struct.pack("<i", v)


def record(content, kind, info=b""):
    return le(len(content)) + content + bytes([kind]) + info


def single(rec):
    return b"cpj\x02" + rec[:4] + le(len(rec) - 4) + rec[4:]


def group(records):
    out = b"cpjg\x02" + le(len(records))
    end = 0
    for r in records:
        end += len(r)
        out += le(end)
    return out + b"".join(records)


def zip_bytes(entries):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", compression=zipfile.ZIP_DEFLATED) as z:
        for name, data, kind in entries:
            info = zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_STORED if kind == "stored" else zipfile.ZIP_DEFLATED
            if kind == "symlink":
                info.create_system = 3
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
            elif name.endswith("/"):
                info.external_attr = (stat.S_IFDIR | 0o755) << 16
            else:
                info.external_attr = (stat.S_IFREG | 0o644) << 16
            z.writestr(info, data)
    return buf.getvalue()


RAW = record(b"PCC=2|\x1b%-12345X@PJL", 1, b"Office Laser")
PDF = record(b"zovPF:PFC=3report.pdf|%PDF-1.4\n%%EOF", 0)

CASES = {
    "job_container_fuzz": [
        single(RAW),
        group([RAW, PDF, record(b"", 4, b"10.0.0.5:9100")]),
        group([]),
        b"cpjg\x02" + le(2) + le(5) + le(3) + b"abcde",
        b"cpj\x02" + le(3) + le(-1) + b"abc",
        b"cpjg\x02" + le(0x7FFFFFFF) + le(0),
    ],
    "job_record_fuzz": [RAW, PDF, record(b"", 5), le(-1) + b"\x00", le(0x7FFFFFFF) + b"abcde"],
    "copies_prefix_fuzz": [b"PCC=2|data", b"PCC=12", b"PCC=|x", b"PCC=99999999999|x", b"PCC=0007xdata",
                           b"plain data"],
    "dispatcher_fuzz": [
        b"quilloraiv:-regProtocol", b"-regProtocol", b"quilloraiv:-about",
        b"quilloraiv:http://h/job?id=1 2&n=a_b",
        b"quilloraiv:http://h/zovkping?x=1",
        b"quilloraiv:http://h/job?a=-UPDATE:1 -proxyHost:h",
        b"quilloraiv:-proxyHost:other -proxyPort:8080 -proxyUser:me http://h/job",
        b"quilloraiv:\"-proxyPass:a b\" -proxyAuth:NTLM -getPrinters:http://h/p?x=1",
        b"-getPrintersInfo:http://h/i?y\x00-getZovkVersion:http://h/v\x00-proxyHost:delete",
        b"-update:\x00quilloraiv:http://h/job",
    ],
    "url_parts_fuzz": [
        b"https://user:pw@example.invalid:8443/path?q=1#a", b"http://[::1]:8080/x", b"example.invalid/job",
        b"ftp://h", b" 192.168.1.10 ", b"10.0.0.256", b"1. 2 .3. 4", b"1.2.3", b"a1b://x@y@z:1",
    ],
    "paper_choice_fuzz": [
        b"PageSize/Media Size: Letter *A4 Legal\nA4",
        b"Resolution/Output Resolution: *300dpi 600dpi\nPageSize/Size:Custom.8x11 Letter A4\nLetter",
        b"PageSize/Size: \"A\"\"4\" Letter\nA\\\"4",
        b"InputSlot/Source: Auto\nA4",
    ],
    "file_name_options_fuzz": [
        b"zovPF:reportPFC=3.pdf|%PDF-1.4",
        b"zovPFG:PK\x03\x04\x00aPFC=2bPFC=5.pdf",
        b"zovPF:a\\b/c.txt|text\x00xPFC=0007_PRINT_TO_OfficeBACKSLASHCHARsrv.pdf",
        b"zovPF:x\x00dir/PFC=2invoice_PRINT_TO_Laser.PDF",
        b"zovPF:x|\x00PFC=99999999999.pdf",
    ],
    "pdf_job_options_fuzz": [
        b"x|y|A|0|0\n%PDF-1.4\n\x00A4\x00Tray 1",
        b"x|y|1-3,5|1|3\n%PDF\x00PW=8.5PH=11PX=0.25PY=.5\x00",
        b"x|y||0|1\r\n\x00\x00Manual",
        b"x|y|A|0|9\n\x00PW=.",
        b"x|y|A|0\n",
        b"no line end",
    ],
    "text_job_settings_fuzz": [
        b"0|1|Sans|10|1|0|1|0|#FF8000|0.5|0.5|0.5|0.5",
        b"1|3|DejaVu Serif|12.5|0|1|0|1|00FF00|1|1|1|1",
        b"0|2|\"Mono|space\"|8|0|0|0|0||0|0|0|0",
        b"0|x|Sans|10|0|0|0|0|0|0|0|0|0",
        b"0|0|Sans|1e400|0|0|0|0|0|0|0|0|0",
        b"0|1|Sans",
    ],
    "text_layout_fuzz": [
        b"\x00\xe8\x03\x00The quick brown fox jumps over the lazy dog\r\nsecond line\rthird\n",
        b"\x05\xc8\x00\x01a \"quoted  words\" b \"\"\"\" c\nlong-word-that-does-not-fit-anywhere x y",
        b"\x0b\x10\x00\x01  one   two\tthree  \n\n",
        b"\x00\xff\xff\x01a b c",
    ],
    # font and style, size, resolution, repeats and part size; then the text
    "canvas_text_fuzz": [
        b"\x01\x0b\x00\x00" + ("自从上次开会以来，我们的团队已经完成了新系统的大部分工作，大家都非常努力。" * 10).encode(),
        b"\x00\x0b\x01\x00" + b"a" * 1022 + "ézz".encode(),
        b"\x00\x0b\x00\xf9" + "a😀\u200d😃\u200d😀 e\u0301\u0323 🇩🇪🇫🇷 x".encode(),
        b"\x04\x0b\x00\x3b" + "مرحبا بالعالم، هذه رسالة طويلة باللغة العربية. שלום עולם. ".encode(),
        b"\x03\x0b\x00\x2a" + b"bad\xff\xfe \xe4\xb8 \xed\xa0\x80 \xf4\x90\x80\x80 \x00 \r\n end",
    ],
    "printer_inventory_fuzz": [
        b"Office Laser\nLabel\x00PageSize/Media Size: Letter *A4\nInputSlot/Source: *Auto Tray1\x00"
        b"copies=1 device-uri=socket://127.0.0.1:9 printer-is-shared=true printer-state=3\x00"
        b"PageSize/Size: *w288h432\x00device-uri=usb://Zebra printer-state=5 printer-info='A \"b\"'",
        b"!fail\x00\x00",
        b"Tab\tName\\\"\x00\x00",
        b"",
    ],
    "xml_config_fuzz": [
        b"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG ProxyHost=\"h\" ProxyPort=\"3128\"/>\n"
        b"\x00\x00proxy.local\x00\x05\x00\x02p&<\"'>x",
        b"<?xml version=\"1.0\"?>\n<!-- kept -->\n<OTHER ProxyUser=\"u\"><child/></OTHER>\x00\x06caf\xc3\xa9",
        b"<!DOCTYPE CONFIG [<!ATTLIST CONFIG ProxyAuth CDATA \"NTLM\">]><CONFIG/>\x00\x09\x00\x08BASIC",
        b"<CONFIG ProxyHost=\"a&amp;b\"/>\x00\x00a\tb\nc",
        b"\x00\x00new",
        b"<CONFIG",
    ],
    "zip_reader_fuzz": [
        zip_bytes([("a.pdf", b"%PDF-1.4", "deflated"), ("d/", b"", "dir"), ("d/b.txt", b"text", "stored")]),
        zip_bytes([("../evil.txt", b"x", "stored"), ("/tmp/abs.txt", b"x", "stored"), ("ok.txt", b"y", "stored")]),
        zip_bytes([("link", b"/etc/passwd", "symlink"), ("same", b"1", "stored"), ("same", b"2", "stored")]),
        zip_bytes([("a\\b.txt", b"z", "deflated"), ("x/../y.txt", b"q", "stored"), ("zeros", bytes(4096), "deflated")]),
    ],
}


def main():
    for target, cases in CASES.items():
        out = os.path.join(ROOT, target)
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        for i, case in enumerate(cases):
            with open(os.path.join(out, "seed-%02d" % i), "wb") as f:
                f.write(case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
