/*
 * Serves the sound module the three host services it asks the core for. QueryInterface hands out
 * this object for the log, resource-manager and properties interfaces. Writes and errors are kept
 * as lines, and registered readers are searched by extension. Every resource request runs the
 * producer again. Registered properties are recorded, and a value stored in projectValues is
 * written straight into the module's field.
 */
#include "SoundHost.h"
#include "vlx/IVLResourceProducer.h"
#include "vlx/IVLResourceReader.h"

namespace soundtest {

using namespace vlx;

// Returns 0 for the three services; any other id clears out and returns 2, the same answer the
// module's own QueryInterface gives.
int SoundHost::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLLog>(id, out, this)) return 0;
    if (AnswerInterface<IVLResourceManager>(id, out, this)) return 0;
    if (AnswerInterface<IVLProperties>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int SoundHost::Write(const char* text, int, int)
{
    lines.emplace_back(text);
    return 0;
}

// Nothing is cached: each call makes a new resource. No reader, a failing producer or a null
// result all give 1 with out cleared. The managed and size outputs are dropped.
int SoundHost::GetResource(const std::string& path, IVLResourceProducer* producer, IVLResourceNotifier*,
                           IVLResource** out)
{
    *out = nullptr;
    IVLResourceReader* reader = FindReader(path);
    if (!reader) return 1;
    bool managed = true;
    u32 size = 0;
    if (producer->Produce(path, reader, out, &managed, &size) != 0 || !*out) {
        *out = nullptr;
        return 1;
    }
    return 0;
}

int SoundHost::RegisterReader(IVLResourceReader* reader)
{
    readers.push_back(reader);
    return 0;
}

// The extension is what follows the last dot, so "C:\\music.mp3" gives "mp3" and a path without a
// dot gives an empty string. The first registered reader that accepts it wins.
IVLResourceReader* SoundHost::FindReader(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (IVLResourceReader* reader : readers)
        if (reader->AcceptsExtension(extension)) return reader;
    return nullptr;
}

int SoundHost::RegisterProperty(const VLPropertyDesc* desc)
{
    properties.push_back(*desc);
    auto found = projectValues.find(desc->id);
    // A stored value reaches the module only for an int property, and only if it was in
    // projectValues before registration.
    if (found != projectValues.end() && desc->type == VL_PROP_INT) *static_cast<int*>(desc->value) = found->second;
    return 0;
}

} // namespace soundtest
