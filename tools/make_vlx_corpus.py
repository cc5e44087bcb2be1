#!/usr/bin/env python3
"""Writes the seed corpus of the vlx reader's fuzz target (fuzz/FuzzVlxReader.cpp):
a few small binary vlx files, whole and damaged. The chunk id picks what the
target does with a payload: id % 6 is 0 texts, 1 skipped blocks, 2 a class
table, 3 every value reader, 4 a nested load, 5 a raw read.

    tools/make_vlx_corpus.py [output folder, default fuzz/corpus/vlx-reader]
"""
import os
import struct
import sys

FILE_KIND_ID = 0x004B4D004C460046  # vlx/VLOwnership.h kOwnershipValue


def u16(v): return struct.pack('<H', v)
def u32(v): return struct.pack('<I', v & 0xFFFFFFFF)
def u64(v): return struct.pack('<Q', v)
def text(s): return u32(len(s)) + s
def chunk(cid, payload, version=0x10000, size=None):
    return u32(cid) + u32(version) + u32(16 + len(payload) if size is None else size) + u32(0) + payload
def short_header(version=0x00010006): return b'VLX ' + u32(version) + u32(0) + u32(0)
def long_header(kind=FILE_KIND_ID): return short_header(0x00010007) + u64(kind) + u64(0)


def class_table():
    return u32(0) + u32(2) + u16(4) + b'Unit' + u32(1) + u16(1) + b'x' + u16(3) + b'Abc' + u32(0)


def values():
    return (u32(8) + u32(7) + u32(0xFFFFFFFF) + u32(4) + struct.pack('<f', 1.5) + u32(3) + b'\x01\x00\x01'
            + u32(16) + bytes(range(16)) + text(b'name') + u32(8) + u64(2) + u32(16) + u64(10) + u64(30)
            + u32(12) + text(b'a') + text(b'bcd') + u32(12) + u32(1) + u32(2) + u32(9))


CORPUS = {
    'whole_v7.vlx': long_header() + chunk(0, text(b'ab') + text(b'') + text(b'c\x00d'))
                    + chunk(1, u32(3) + b'abc' + u32(0)) + chunk(2, class_table()) + chunk(3, values())
                    + chunk(4, b'') + chunk(5, b'raw bytes'),
    'whole_v6.vlx': short_header() + chunk(6, b'skipped') + chunk(3, values()),
    'foreign_kind.vlx': long_header(0x1234) + chunk(0, b''),
    'old_version.vlx': short_header(0x00010001),
    'short_chunk.vlx': long_header() + chunk(0, b'xx', size=8) + chunk(1, b''),
    'chunk_past_end.vlx': long_header() + chunk(5, b'abc', size=4096),
    'huge_counts.vlx': long_header() + chunk(0, u32(0xFFFFFFF0) + b'ab') + chunk(1, u32(0x7FFFFFFF))
                       + chunk(2, u32(0) + u32(0xFFFFFFFF) + u16(1) + b'a' + u32(0xFFFFFFFF))
                       + chunk(3, u32(8) + u32(1) + u32(2) + u32(0xFFFFFFF8)),
    'truncated.vlx': (long_header() + chunk(3, values()))[:70],
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'fuzz', 'corpus', 'vlx')
    os.makedirs(out, exist_ok=True)
    for name, data in CORPUS.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
