#pragma once
// The current user's registry values (REG_DWORD), kept in an ini file:
// $XDG_CONFIG_HOME/Velmora/registry.ini (default ~/.config/Velmora/), one
// section per key ("[SOFTWARE\Velmora\]"), lines "Name=0x0000ABCD".
#include <cstdint>
#include <string>

namespace vlos {

// The file the values live in.
std::string RegistryPath();
// False when the key or the value is missing or unreadable.
bool RegQueryDword(const std::string& key, const std::string& name, std::uint32_t* out);
// Creates the key when missing. Written through a temporary file and a rename;
// false when the file cannot be written.
bool RegSetDword(const std::string& key, const std::string& name, std::uint32_t value);

} // namespace vlos
