#pragma once
// The names of the units a factory closes, in the order they leave its table,
// while the listener lives.
#include <functional>
#include <string>
#include <vector>
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLUnitFactoryListener.h"

namespace vlxtest {

class ClosedUnitNames : public vlx::IVLUnitFactoryListener {
public:
    explicit ClosedUnitNames(vlx::VLUnitFactory* factory) : factory_(factory) { factory_->AddListener(this); }
    ~ClosedUnitNames() { factory_->RemoveListener(this); }
    ClosedUnitNames(const ClosedUnitNames&) = delete;
    ClosedUnitNames& operator=(const ClosedUnitNames&) = delete;

    int OnUnitCreated(vlx::IVLUnit*) override { return 0; }
    int OnUnitClosed(vlx::IVLUnit* unit) override
    {
        names.push_back(*vlx::VLUnit::Of(unit)->GetName());
        if (onClosed) onClosed(names.back());
        return 0;
    }

    std::vector<std::string> names;
    // Run as each unit leaves the table, with its name.
    std::function<void(const std::string&)> onClosed;

private:
    vlx::VLUnitFactory* factory_;
};

} // namespace vlxtest
