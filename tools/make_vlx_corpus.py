#!/usr/bin/env python3
"""Writes the seed corpus of the vlx reader's fuzz target (fuzz/FuzzVlxReader.cpp):
a few small binary vlx files, whole and damaged. The chunk id picks what the
target does with a payload: id % 6 is 0 texts, 1 skipped blocks, 2 a class
table, 3 every value reader, 4 a nested load, 5 a raw read. The project_*
files are whole projects (properties, module list, units) whose units form a
deep hierarchy, a cycle, or belong to classes that inherit one another, one of
them so widely that the loader refuses the class table; the properties_* files
are projects whose Properties block holds every type at its extremes, is of
the older block version, or is damaged.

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


# The units part. The classes the target declares: "Unit", and "AllTypes"
# (UID 0xB001) under it with one attribute of every type, UIDs 0xB101 on.
UNIT_CLASS_UID = 0x003D29C14B38FBC8
NAME_UID = 0x00200979E573C234
CHILDREN_UID = 0x0012DAFBE3D7BAC8
ALL_TYPES_UID = 0xB001
TYPE_U32, TYPE_STRING, TYPE_ARRAY_UNIT = 0, 4, 6


def packed_text(s):
    return u32(len(s)) + s + b'\0' * (-len(s) % 4)


def packed_refs(indexes):
    # UID 0: the reference is found by its index.
    return u32(len(indexes)) + b''.join(u64(0) + u32(i) + u32(0) for i in indexes)


def class_record(uid, parent, name, own, inherited=0):
    """own: (uid, type, count) of the class's own attributes."""
    return (u64(uid) + u32(inherited + len(own)) + u32(parent) + text(name) + text(b'') + b'\1'
            + b''.join(u64(a) + u32(t) + u32(c) for a, t, c in own))


BASE_CLASS = class_record(UNIT_CLASS_UID, -1, b'Unit', [(NAME_UID, TYPE_STRING, 1), (CHILDREN_UID, TYPE_ARRAY_UNIT, 1)])


def property_record(pid, ptype, value):
    return u32(8) + u64(pid) + u32(4) + u32(ptype) + value


ONE_PROPERTY = chunk(0, u32(1) + u32(0) + property_record(0x1234, 0, u32(4) + u32(7)), 0x10001)


def project(classes, units, properties=ONE_PROPERTY):
    """classes: class records in order; units: (class index, packed values)."""
    modules = chunk(3, u32(1) + u32(0) + u64(0x42) + u32(4) + u32(0) + b'Mod\0')
    table = (u32(len(units)) + u32(0) + u32(len(classes)) + u32(0) + b''.join(classes)
             + b''.join(u32(c) for c, _ in units))
    records = b''.join(chunk(2, u32(len(v)) + v + u32(0) + u32(0), 0x20001) for _, v in units)
    return long_header() + properties + modules + chunk(1, table, 0x20002) + records


def unit(name, children):
    return 0, packed_text(name) + packed_refs(children)


def chain(depth):
    return project([BASE_CLASS], [unit(b'u%d' % i, [i + 1] if i + 1 < depth else []) for i in range(depth)])


def cycle():
    # Each unit holds the next as its child; the last holds the first.
    return project([BASE_CLASS], [unit(b'c%d' % i, [(i + 1) % 3]) for i in range(3)] + [unit(b'free', [0])])


def inherited():
    # AllTypes under Unit, an unknown class under AllTypes, then AllTypes
    # again, naming itself as its parent.
    all_types = class_record(ALL_TYPES_UID, 0, b'AllTypes', [(0xB101, TYPE_U32, 2), (0xB105, TYPE_STRING, 1)], 2)
    unknown = class_record(0xDEAD, 1, b'Gone', [(0xD001, TYPE_U32, 1)], 4)
    later = class_record(ALL_TYPES_UID, 3, b'AllTypes', [], 0)
    base = packed_text(b'root') + packed_refs([1, 2])
    typed = packed_text(b'typed') + packed_refs([]) + u32(7) + u32(8) + packed_text(b'text')
    gone = packed_text(b'gone') + packed_refs([0]) + u32(7) + u32(8) + packed_text(b'') + u32(9)
    return project([BASE_CLASS, all_types, unknown, later], [(0, base), (1, typed), (2, gone), (1, typed)])


def class_bomb():
    # A class of 300 attributes inherited by 300 classes: 90,000 copies from
    # 12 KB, past what the loader lets a file of that size declare.
    wide = class_record(0xC000, 0, b'Wide', [(0xA000 + a, TYPE_U32, 1) for a in range(300)], 2)
    heirs = [class_record(0xC001 + i, 1, b'H%d' % i, [], 302) for i in range(300)]
    return project([BASE_CLASS, wide] + heirs, [unit(b'kept', [])])


def properties_project(block):
    return project([BASE_CLASS], [unit(b'only', [])], block)


# Every property type at the ends of its range, a type no reader knows, an id
# stored twice and a text with a zero byte inside.
ALL_PROPERTIES = chunk(0, u32(8) + u32(0)
                       + property_record(1, 0, u32(4) + u32(0x80000000))
                       + property_record(2, 1, text(b'a\x00b..\\..\\x'))
                       + property_record(3, 2, u32(1) + b'\x02')
                       + property_record(4, 3, u32(4) + struct.pack('<I', 0x7FC00000))
                       + property_record(5, 3, u32(4) + struct.pack('<f', float('-inf')))
                       + property_record(6, 9, b'')
                       + property_record(1, 0, u32(4) + u32(5))
                       + property_record(0xFFFFFFFFFFFFFFFF, 0, u32(4) + u32(0x7FFFFFFF)), 0x10001)
# The older block: label, category, id, type and a text before each value.
OLD_PROPERTIES = chunk(0, u32(2) + u32(0)
                       + text(b'Label') + text(b'General') + u32(8) + u64(7) + u32(4) + u32(1) + text(b'x')
                       + text(b'yes')
                       + text(b'') + text(b'') + u32(8) + u64(8) + u32(4) + u32(3) + text(b'') + u32(4)
                       + struct.pack('<f', 0.5), 0x10000)
# A count far past the records, a value of another size, a text past its chunk.
DAMAGED_PROPERTIES = chunk(0, u32(0xFFFFFFFF) + u32(0) + property_record(1, 0, u32(4) + u32(3))
                           + property_record(2, 0, u32(8) + u64(3)) + property_record(3, 1, u32(0x7FFFFFF0) + b'ab'),
                           0x10001)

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
    'project_deep.vlx': chain(64),
    'project_cycle.vlx': cycle(),
    'project_inherited.vlx': inherited(),
    'project_class_bomb.vlx': class_bomb(),
    'properties_all_types.vlx': properties_project(ALL_PROPERTIES),
    'properties_old_block.vlx': properties_project(OLD_PROPERTIES),
    'properties_damaged.vlx': properties_project(DAMAGED_PROPERTIES),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'fuzz', 'corpus',
                                                             'vlx-reader')
    os.makedirs(out, exist_ok=True)
    for name, data in CORPUS.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
