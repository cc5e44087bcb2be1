#!/usr/bin/env python3
"""Writes the seed corpus of the XML vlx reader's fuzz target
(fuzz/FuzzXvlxReader.cpp): small XML vlx projects whose Properties block holds
every property type, whose module list names a module, and whose units, of the
classes the target declares (fuzz/FuzzUnitClasses.h), hold every attribute
type, lists included; and damaged ones.

    tools/make_xvlx_corpus.py [output folder, default fuzz/corpus/xvlx-reader]
"""
import os
import sys

FILE_KIND_TEXT = '004B4D004C460046'  # vlx/VLOwnership.h kOwnershipValue, as written
UNIT_CLASS_UID = '003D29C14B38FBC8'


def header(version='65543'):
    return '<XVLXHeader ID="%s" Version="%s" />\n' % (FILE_KIND_TEXT, version)


PROPERTIES = ('<Properties Version="65537" Number="6">\n'
              '    <I UID="0000000000000001" Type="0" Value="-2147483648" />\n'
              '    <S UID="0000000000000002" Type="1" Value="..\\..\\x &amp; &lt;y&gt;&#x0A;" />\n'
              '    <B UID="0000000000000003" Type="2" Value="1" />\n'
              '    <F UID="0000000000000004" Type="3" Value="nan" />\n'
              '    <F UID="0000000000000005" Type="3" Value="-3.40282347e+38" />\n'
              '    <Odd UID="FFFFFFFFFFFFFFFF" Type="9" Value="x" />\n'
              '</Properties>\n')
MODULES = '<Modules Version="65536" NbModules="1">\n    <Mod_so UID="0000000000000042" />\n</Modules>\n'


def classes():
    base = ('        <C0 Name="Unit" UID="%s" NbAttrs="2" Script="" ShareLua="0" Parent="-1">\n'
            '            <Attr><Name UID="00200979E573C234" /><Children UID="0012DAFBE3D7BAC8" /></Attr>\n'
            '        </C0>\n' % UNIT_CLASS_UID)
    attrs = ''.join('<A%d UID="%016X" />' % (t, 0xB101 + t) for t in range(16))
    all_types = ('        <C1 Name="AllTypes" UID="000000000000B001" NbAttrs="16" Script="" ShareLua="0" Parent="0">\n'
                 '            <Attr>%s</Attr>\n'
                 '        </C1>\n' % attrs)
    return '    <Classes>\n' + base + all_types + '    </Classes>\n'


def all_types_unit(index, name):
    values = [
        '<A0 v0="-1" v1="2147483647" />', '<A1 v0="inf" />', '<A2 v0="-2147483648" />', '<A3 v="..\\a.png" />',
        '<A4 v="text &quot;q&quot;" />', '<A5 v0="1" v1="0" v2="1" />', '<A6 v="2" v0="0000000000000001" v1="0" />',
        '<A7 v0="1" />', '<A8 v0="-16777216" />', '<A9 v="0000000000000001" />', '<A10 v="a;b" />', '<A11 v0="3" />',
        '<A12 v="2" v0="-2147483648" v1="2147483647" v2="0" v3="-1" />', '<A13 v="FF00FF00FF00FF00" />',
        '<A14 v0="1e38" v1="-0" v2="1.401298e-45" />', '<A15 v="3" v0="" v1="b" v2="&#x01;" />',
    ]
    return ('    <U%d cl="1"><Name v="%s" /><Children v="0" />%s</U%d>\n'
            % (index, name, ''.join(values), index))


def units(body, count):
    return ('<Units Version="131075" NbUnits="%d" NbClasses="2">\n' % count + classes()
            + body + '</Units>\n')


def plain_unit(index, name, children):
    return ('    <U%d cl="0"><Name v="%s" /><Children v="%d"%s /></U%d>\n'
            % (index, name, len(children), ''.join(' v%d="%016X"' % (i, c) for i, c in enumerate(children)), index))


WHOLE = header() + PROPERTIES + MODULES + units(all_types_unit(0, 'full') + plain_unit(1, 'plain', []), 2)

CORPUS = {
    'whole.xvlx': WHOLE,
    'no_blocks.xvlx': header() + units(plain_unit(0, 'alone', []), 1),
    'counts_past_children.xvlx': (header() + PROPERTIES.replace('Number="6"', 'Number="2147483647"') + MODULES
                                  .replace('NbModules="1"', 'NbModules="-1"')
                                  + units(plain_unit(0, 'a', []), 1000000)),
    'newer.xvlx': header('65544') + PROPERTIES,
    'truncated.xvlx': WHOLE[:len(WHOLE) * 2 // 3],
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'fuzz', 'corpus',
                                                             'xvlx-reader')
    os.makedirs(out, exist_ok=True)
    for name, text in CORPUS.items():
        with open(os.path.join(out, name), 'w', newline='\n') as f:
            f.write(text)


if __name__ == '__main__':
    main()
