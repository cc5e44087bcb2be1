#pragma once
// A frame of the started engine as the program's main loop runs it: the
// window's messages, then an update and a drawing.
#include "core/VLCore.h"
#include "platform/os/OsMessage.h"

namespace vlxtest {

// Hands every waiting window message (the input a test pushed too) to the engine.
inline void PumpWindowMessages()
{
    vlos::OsMessage msg;
    while (vlos::PeekMessage(&msg)) {
        vlos::TranslateMessage(msg);
        vlos::DispatchMessage(msg);
    }
}

inline void EngineFrame(vlx::VLCore* core, bool render = true)
{
    PumpWindowMessages();
    bool keepRunning = true;
    core->Update(&keepRunning);
    if (render) core->Render();
}

} // namespace vlxtest
