/*
 * Declares the core interface through which modules and managers reach the window handles, the run
 * and loading state, the project names and flag, host notifications, a user value and start-up
 * error bits, along with the enums those calls take. The protected non-virtual destructor means
 * nobody can delete the core through this interface.
 */
#pragma once
#include <cstdint>
#include <string>
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// The engine core, as modules and managers see it.
class IVLCore : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLCore;

    virtual VLWindowHandle GetWindow() = 0;
    virtual VLWindowHandle GetRenderWindow() = 0;
    virtual bool IsActive() = 0;
    virtual bool IsStopped() = 0;
    virtual bool IsEditorMode() = 0;
    virtual int SetProjectFlag() = 0;
    virtual bool GetProjectFlag() = 0;
    virtual int RequestReload() = 0;
    virtual const std::string& GetProjectFullName() = 0;
    virtual const std::string& GetProjectShortName() = 0;
    // a carries pointers for some events, hence pointer-sized.
    virtual int NotifyHost(int event, std::intptr_t a, std::intptr_t b) = 0;
    virtual int GetUserValue() = 0;
    virtual int SetUserValue(int value) = 0;
    virtual bool IsLoading() = 0;
    // Takes a combination of VLStartupError bits.
    virtual int AddStartupError(u32 bits) = 0;
    virtual int QueryInterfaceBelow(const u64* id, void** out, int maxOrder) = 0;
    virtual int CallHook(std::intptr_t a, std::intptr_t b) = 0;

protected:
    ~IVLCore() = default;
};

// Start-up error bits kept by AddStartupError.
enum VLStartupError : u32 {
    // Each value is a separate bit, so several errors combine in one u32, e.g. graphic and project
    // give 5.
    VL_STARTUP_GRAPHIC = 1,
    VL_STARTUP_SOUND = 2,
    VL_STARTUP_PROJECT = 4,
};

// Events of NotifyHost.
enum VLHostEvent : int {
    VL_HOST_MAY_SAVE = 0,
    VL_HOST_UNITS_CHANGED = 2,
    VL_HOST_GIVE_FILENAME = 3,
    VL_HOST_MODULES_LOADED = 4,
    VL_HOST_ACTIVATION = 5,
    VL_HOST_RELOADED = 6,
    VL_HOST_SELECTED_CLOSED = 10,
    VL_HOST_SAVE_FAILED = 11,
    VL_HOST_UNIT_ADDED = 12,
    VL_HOST_UNIT_REMOVED = 13,
    VL_HOST_UNIT_STATE = 14,
};

} // namespace vlx
