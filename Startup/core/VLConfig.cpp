/*
 * Opens config.ini at Init stage 1 and closes it at Release stage 3 or on destruction. GetInt
 * reads integer settings from the open file.
 */
#include "VLConfig.h"
#include <new>
#include "VLIniFile.h"

namespace vlx {

VLConfig::~VLConfig() { CloseFile(); }

int VLConfig::QueryInterface(const u64* id, void** out)
{
    *out = nullptr;
    return 2;
}

int VLConfig::Init(int stage)
{
    if (stage == 1) {
        CloseFile();
        file_ = new (std::nothrow) VLIniFile();
        if (file_) file_->Load("config.ini");
    }
    return 0;
}

int VLConfig::Release(int stage)
{
    if (stage == 3) CloseFile();
    return 0;
}

int VLConfig::GetInt(const std::string& section, const std::string& key)
{
    // The chosen section name is kept in sectionName_ across calls; an empty name becomes General.
    sectionName_ = section.empty() ? "General" : section;
    return file_ ? file_->GetInt(sectionName_, key) : 0;
}

void VLConfig::CloseFile()
{
    if (file_) file_->Release();
    file_ = nullptr;
}

} // namespace vlx
