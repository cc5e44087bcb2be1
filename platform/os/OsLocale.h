#pragma once
// GetUserDefaultLangID stand-in.

namespace vlos {

// 0x040C for a French user (LC_ALL, else LC_MESSAGES, else LANG beginning with "fr"), else 0x0409.
unsigned short GetUserDefaultLangID();

} // namespace vlos
