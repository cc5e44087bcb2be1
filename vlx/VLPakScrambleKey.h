#pragma once
// The seven bytes with which scrambled pack files are made and read back: the
// host hands them to the pack-file module, and our pack tools scramble with
// them. A format constant, not a secret: it only keeps pack contents from
// being read as plain files, so it is never logged and never changes.
namespace vlx {

constexpr char kPakScrambleKey[7] = {'\x5A', '\x17', '\xC3', '\x6E', '\x21', '\x9B', '\x44'};

} // namespace vlx
