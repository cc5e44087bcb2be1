#pragma once
#include <string>
#include "vlx/VLTypes.h"

namespace vlx {

// One vlx file of the running project, in load order; entry 0 is the main
// project file.
struct VLXFileEntry {
    std::string path;      // absolute; an XML file is recorded with the extension "vlx"
    std::string source;    // absolute, the file itself as read or last saved to, whatever its extension
    std::string directory; // absolute, with a trailing backslash
    s32 unitSerial = 0;    // the serial number the next unit of the file receives
    bool modified = false; // a unit of the file changed since it was loaded or saved
    bool readOnly = false; // the file's read-only attribute when it was opened
};

} // namespace vlx
