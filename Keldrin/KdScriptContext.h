#pragma once
// The interfaces the "Keldrin" script functions use, looked up when the
// devices start.
namespace vlx {

class IVLLua;
class IVLUnitFactory;

struct KdScriptContext {
    IVLLua* lua = nullptr;
    IVLUnitFactory* factory = nullptr;
};

} // namespace vlx
