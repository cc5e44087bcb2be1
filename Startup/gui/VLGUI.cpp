#include "VLGUI.h"

namespace vlx {

int VLGUI::QueryInterface(const u64* id, void** out)
{
    *out = nullptr;
    return 2;
}

int VLGUI::Init(int) { return 0; }

int VLGUI::Release(int) { return 0; }

} // namespace vlx
