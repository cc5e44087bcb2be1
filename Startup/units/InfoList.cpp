#include "InfoList.h"
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include "DynamicArrayTable.h"
#include "VLUnit.h"
#include "core/HostCore.h"
#include "files/VLReadWholeFile.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLDeviceShader.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLSerialize.h"

namespace vlx {

namespace {

// A file may give any number: one past the int range stays at its end (no
// device has such a register), and a value past the float range is an
// infinity, where converting it would be undefined.
int Register(const std::string& field)
{
    const long long value = std::strtoll(field.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

InfoList::~InfoList()
{
    DynamicArrayTable* table = unit_->ArrayAttributes();
    if (!table) return;
    for (const Record& record : records_) {
        DynamicArrayAttribute* entry = table->At(record.attribute);
        entry->onChange = nullptr;
        entry->user = nullptr;
    }
}

void InfoList::LoadInfoFile(const std::string& path)
{
    if (path.empty()) return;
    std::string absolute = path;
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>()) serialize->GetAbsolutePath(unit_->GetIndex(), path, &absolute);
    absolute += ".info";
    std::string text;
    const int result = ReadWholeFile(HostQuery<IVLFile>(), absolute, &text);
    if (result != 0 && result != VL_E_READ) return;
    Parse(text);
}

// Every comma moves to the next field, empty or not, and every line feed ends
// the line: a line is one constant whatever its last field holds. Lines
// without a name (blank or comment lines) make none.
void InfoList::Parse(const std::string& text)
{
    std::string field;
    std::string name;
    int fieldNumber = 0;
    int reg = 0;
    float values[4] = {0, 0, 0, 0};
    auto endField = [&]() {
        if (!field.empty()) {
            if (fieldNumber == 0)
                name = field;
            else if (fieldNumber == 1)
                reg = Register(field);
            else if (fieldNumber <= 5)
                values[fieldNumber - 2] = std::strtof(field.c_str(), nullptr);
        }
        field.clear();
        ++fieldNumber;
    };
    auto endLine = [&]() {
        endField();
        if (!name.empty()) AddLine(name, reg, values);
        name.clear();
        for (float& v : values) v = 0;
        fieldNumber = 0;
    };
    bool comment = false;
    for (const char c : text) {
        if (c == '\n') {
            comment = false;
            endLine();
        } else if (comment) {
            continue;
        } else if (c == ';') {
            comment = true;
        } else if (c == ',') {
            endField();
        } else if (static_cast<unsigned char>(c) >= 33) {
            field += c;
        }
    }
    endLine();
}

void InfoList::AddLine(const std::string& name, int reg, const float* values)
{
    const int index = unit_->AddDynamicArrayAttribute(name, DynamicArrayAttribute::FLOAT, 4, OnArrayAttributeChanged, this);
    records_.push_back({name, index, reg});
    DynamicArrayAttribute* entry = unit_->ArrayAttributes()->At(index);
    for (int i = 0; i < 4; ++i) std::memcpy(&entry->elements[i], &values[i], sizeof(float));
}

void InfoList::Apply()
{
    IVLDeviceShader* shader = owner_ ? *owner_ : nullptr;
    DynamicArrayTable* table = unit_->ArrayAttributes();
    if (!shader || !table) return;
    for (const Record& record : records_) {
        const DynamicArrayAttribute* entry = table->At(record.attribute);
        if (entry->type == DynamicArrayAttribute::INTEGER)
            shader->SetConstantI(record.reg, entry->elements.data());
        else
            shader->SetConstantF(record.reg, entry->elements.data());
    }
}

void InfoList::Reload(const std::string& path, bool apply)
{
    for (const Record& record : records_) unit_->RemoveDynamicArrayAttribute(record.attribute);
    records_.clear();
    LoadInfoFile(path);
    // The unit's attributes changed even when no file gave new ones.
    if (IVLCore* core = HostCore()) core->NotifyHost(14, unit_->GetIndex(), 0);
    if (apply) Apply();
}

void InfoList::OnArrayAttributeChanged(IVLUnit*, void* list) { static_cast<InfoList*>(list)->Apply(); }

} // namespace vlx
