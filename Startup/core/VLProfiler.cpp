#include "VLProfiler.h"
#include <algorithm>
#include <locale>
#include <map>
#include <sstream>
#include "HostCore.h"
#include "VLCore.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"

namespace vlx {

namespace {

constexpr size_t kMaxRows = 100;
const char* const kEol = "\r\n";

// A cell: the text padded with blanks or cut to width, then the closing bar.
void AppendCell(std::string* out, const std::string& text, size_t width)
{
    std::string cell = text.substr(0, width);
    cell.resize(width, ' ');
    *out += cell;
    *out += '|';
}

std::string SecondsText(double seconds)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << seconds;
    return stream.str();
}

void AppendLine(std::string* out, const std::string& line)
{
    *out += line;
    *out += kEol;
}

struct FrameTotal {
    double seconds;
    u32 frame;
};

// The script-call time of every frame from 0 to the last frame with a call;
// frames without calls count as {0, 0}. Only the kMaxRows highest totals are
// ever written, so at most that many of the empty frames are kept, however
// high the frame numbers run. The calls come sorted by time, lowest first.
std::vector<FrameTotal> HighestFrameTotals(const std::vector<const VLProfiler::NamedSample*>& sorted)
{
    std::map<u32, double> totals;
    for (const VLProfiler::NamedSample* sample : sorted) totals[sample->frame] += sample->seconds;

    std::vector<FrameTotal> rows;
    for (const auto& entry : totals) rows.push_back({entry.second, entry.first});
    if (!totals.empty()) {
        const u64 frames = static_cast<u64>(totals.rbegin()->first) + 1;
        const u64 empty = std::min<u64>(frames - totals.size(), kMaxRows);
        rows.insert(rows.end(), static_cast<size_t>(empty), FrameTotal{0.0, 0});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const FrameTotal& a, const FrameTotal& b) { return a.seconds > b.seconds; });
    if (rows.size() > kMaxRows) rows.resize(kMaxRows);
    return rows;
}

} // namespace

u32 VLProfiler::CoreFrameCount()
{
    const VLCore* core = VLCore::Instance();
    return core ? core->GetFrameCount() : 0;
}

// The unit factory is reached through the core, as the profiler sits below it.
std::string VLProfiler::UnitTableName(s32 unitIndex)
{
    IVLUnitFactory* units = HostQuery<IVLUnitFactory>();
    if (!units || !units->IsUnitIndexValid(unitIndex)) return std::string();
    IVLUnit* unit = units->GetUnit(unitIndex);
    const std::string* name = unit ? unit->GetName() : nullptr;
    return name ? *name : std::string();
}

int VLProfiler::AddSample(s32 category, s32 id, double seconds)
{
    samples_.push_back({category, id, seconds});
    return 0;
}

int VLProfiler::AddNamedSample(s32 category, const char* functionName, s32 unitIndex, double seconds)
{
    std::string unitName = unitIndex == -1 ? std::string() : unitNameSource_(unitIndex);
    namedSamples_.push_back({category, seconds, functionName ? functionName : "", std::move(unitName),
                             frameSource_()});
    return 0;
}

std::string VLProfiler::FormatStatistics() const
{
    std::vector<const NamedSample*> calls;
    for (const NamedSample& sample : namedSamples_) {
        if (sample.category == kScriptCall) calls.push_back(&sample);
    }
    std::stable_sort(calls.begin(), calls.end(),
                     [](const NamedSample* a, const NamedSample* b) { return a->seconds < b->seconds; });

    const std::string rule80(80, '-');
    const std::string rule30(30, '-');
    std::string out;
    AppendLine(&out, "Velmora profiler statistics");
    AppendLine(&out, "");
    AppendLine(&out, "Lua calls statistics");
    AppendLine(&out, std::string(21, '-'));
    AppendLine(&out, "");
    AppendLine(&out, "Highest times:");
    AppendLine(&out, rule80);
    AppendLine(&out, "|Function                |Unit                    |Frame    |Time              |");
    AppendLine(&out, rule80);
    size_t rows = 0;
    for (auto it = calls.rbegin(); it != calls.rend() && rows < kMaxRows; ++it, ++rows) {
        std::string row = "|";
        AppendCell(&row, (*it)->functionName, 24);
        AppendCell(&row, (*it)->unitName, 24);
        AppendCell(&row, std::to_string((*it)->frame), 9);
        AppendCell(&row, SecondsText((*it)->seconds), 18);
        AppendLine(&out, row);
    }
    AppendLine(&out, rule80);
    AppendLine(&out, "");
    AppendLine(&out, "Highest frame times:");
    AppendLine(&out, rule30);
    AppendLine(&out, "|Frame    |Time              |");
    AppendLine(&out, rule30);
    for (const FrameTotal& total : HighestFrameTotals(calls)) {
        std::string row = "|";
        AppendCell(&row, std::to_string(total.frame), 9);
        AppendCell(&row, SecondsText(total.seconds), 18);
        AppendLine(&out, row);
    }
    AppendLine(&out, rule30);
    return out;
}

void VLProfiler::WriteStatistics()
{
    if (namedSamples_.empty()) return;
    IVLFile* file = HostQuery<IVLFile>();
    if (!file) return;

    std::string path;
    file->GetStartDirectory(&path);
    path += "statistics.log";
    VLFileHandle handle = nullptr;
    if (file->Open(path, VL_FILE_WRITE, &handle) != 0 || !handle) return;

    // Cells are cut to their widths and rows capped, so the text stays small.
    const std::string text = FormatStatistics();
    file->Write(handle, text.data(), static_cast<u32>(text.size()), nullptr);
    file->Close(handle);
}

} // namespace vlx
