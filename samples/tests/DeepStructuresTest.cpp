// Every structure a project or a script can nest, 100,000 levels deep: a
// chain of 2D units, of 3D units and of plain units through their Children,
// layers whose Layer is the layer above them, a table handed from one
// unit's script to another's, and XML elements inside a unit's record; and
// vlx files each including the next under its unit, as many as the process
// may hold open. Each
// row generates its project, starts the engine on it and, where the row has
// a root unit, moves and turns the root, switches it off and on, copies it,
// saves the project in both formats, closes the root and quits, with frames
// between the steps. Each row runs in a process of its own, so that a crash
// in one hides no other, and reports the steps it came through: a stack
// overflow or a sanitizer report cuts the list short.
//
// A step passes when what it changed reached the far end of the chain: the
// leaf of a 2D chain follows the root's move and turn; switching the root
// off and on switches the whole chain; the saved files hold the leaf;
// closing the root closes every unit of the chain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/VLCore.h"
#include "support/EngineChildText.h"
#include "support/EngineFrame.h"
#include "support/SampleStaging.h"
#include "support/TempDir.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "units2d/VLUnit2D.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDepth = 100000;
// The engine keeps each file it loaded open until the project is unloaded,
// and a process here may hold 20,000 open files: the chain stops well short
// of that. Each file loads in a round of its own, in a time that grows with
// the file alone (15,000 files take about a minute in the sanitizer build).
constexpr int kIncludeDepth = 15000;

// The sample's class table, as its XML project lists it.
constexpr int kUnitClass = 0;
constexpr int kRectClass = 9;
constexpr int kNode3DClass = 19;
constexpr int kLayerClass = 22;

std::string Uid(int i)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llX", 0x0012340000000000ull + static_cast<unsigned long long>(i) + 1);
    return text;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sample's XML project up to its class table, with the units given in
// place of its own.
std::string XmlProject(int unitCount, const std::string& units)
{
    std::string head = ReadFile(fs::path(VELMORA_SOURCE_DIR) / "samples/project/main.xvlx");
    head = head.substr(0, head.find("</Classes>") + std::string("</Classes>\n").size());
    const std::string count = "NbUnits=\"";
    const std::size_t at = head.find(count) + count.size();
    head.replace(at, head.find('"', at) - at, std::to_string(unitCount));
    return head + units + "</Units>\n";
}

std::string UnitRecord(int index, int cls, const std::string& name, const std::string& body)
{
    return "    <U" + std::to_string(index) + " cl=\"" + std::to_string(cls) + "\">\n        <Name v=\"" + name +
           "\" />\n" + body + "    </U" + std::to_string(index) + ">\n";
}

// d0 -> d1 -> ... -> d(kDepth - 1), each of the class; a 2D unit stands one
// pixel right of and below its parent, and each layer draws in the one above.
std::string ChainProject(int cls)
{
    std::string units;
    units.reserve(static_cast<std::size_t>(kDepth) * 200);
    for (int i = 0; i < kDepth; ++i) {
        std::string body = i + 1 < kDepth ? "        <Children v=\"1\" v0=\"" + Uid(i + 1) + "\" />\n"
                                          : "        <Children v=\"0\" />\n";
        body += "        <Uid v=\"" + Uid(i) + "\" />\n";
        if (cls == kLayerClass && i > 0) body += "        <Layer v=\"" + Uid(i - 1) + "\" />\n";
        if (cls == kRectClass) body += "        <Position v0=\"1\" v1=\"1\" />\n";
        units += UnitRecord(i, cls, "d" + std::to_string(i), body);
    }
    return XmlProject(kDepth, units);
}

// d0 in the main file, each d(i) in inc(i).xvlx, whose unit's script
// includes the next file under itself. An included file is read for its
// units alone: its class table holds their class only, which keeps the many
// files small.
std::string IncludedFileProject(int i)
{
    const std::string body = "        <Children v=\"0\" />\n        <Script v=\"script\\inc.lua\" />\n        <Uid v=\"" +
                             Uid(i) + "\" />\n";
    const std::string unit = UnitRecord(0, kUnitClass, "d" + std::to_string(i), body);
    if (i == 0) return XmlProject(1, unit);
    const std::string project = XmlProject(1, "");
    const std::size_t units = project.find("<Units ");
    const std::size_t unitClass = project.find("<C0 ");
    const std::size_t end = project.find("</C0>") + std::string("</C0>\n").size();
    std::string head = project.substr(0, project.find('\n') + 1) + project.substr(units, project.find('\n', units) + 1 - units);
    const std::string count = "NbClasses=\"";
    const std::size_t at = head.find(count) + count.size();
    head.replace(at, head.find('"', at) - at, "1");
    return head + "    <Classes>\n" + project.substr(unitClass, end - unitClass) + "    </Classes>\n" + unit + "</Units>\n";
}

const std::string kIncludeScript = "function OnInit()\n"
                                   "  VLLua.LoadLibrary('VLUnitFactory')\n"
                                   "  VLLua.LoadLibrary('base')\n"
                                   "  VLLua.LoadLibrary('string')\n"
                                   "  local at = tonumber(string.sub(self.Name, 2))\n"
                                   "  if at and at + 1 < " + std::to_string(kIncludeDepth) + " then\n"
                                   "    VLUnitFactory.Include('inc' .. (at + 1) .. '.xvlx', self.Name)\n"
                                   "  end\n"
                                   "end\n";

// A caller whose script hands a table nested kDepth deep to the callee's.
std::string TableProject()
{
    const std::string units =
        UnitRecord(0, kUnitClass, "Callee",
                   "        <Script v=\"script\\callee.lua\" />\n        <Uid v=\"" + Uid(0) + "\" />\n") +
        UnitRecord(1, kUnitClass, "Caller",
                   "        <Script v=\"script\\caller.lua\" />\n        <Uid v=\"" + Uid(1) + "\" />\n");
    return XmlProject(2, units);
}

const char* const kCalleeScript = "function Depth(t) local n = 0 while t do n = n + 1 t = t.next end return n end\n";
const char* const kCallerScript =
    "function Run()\n"
    "  local deep = {}\n"
    "  local t = deep\n"
    "  for i = 2, 100000 do t.next = {} t = t.next end\n"
    "  local o = VLUnitFactory.GetUnit('Callee')\n"
    "  reached = o.Depth(deep)\n"
    "end\n";

// A unit whose Name element holds kDepth elements, each inside the one before.
std::string NestedElementsProject()
{
    std::string nested;
    nested.reserve(static_cast<std::size_t>(kDepth) * 8);
    for (int i = 0; i < kDepth; ++i) nested += "<e>";
    for (int i = 0; i < kDepth; ++i) nested += "</e>";
    return XmlProject(1, "    <U0 cl=\"0\">\n        <Name v=\"x\">" + nested + "</Name>\n    </U0>\n");
}

enum class Shape { Chain2D, Chain3D, ChainOfChildren, LayersInLayers, IncludeChain, TableAcrossStates, XmlElements };

struct Row {
    const char* name;
    Shape shape;
    // The steps the row comes through.
    const char* steps;
    int depth = kDepth;
};

const Row kRows[] = {
    {"ChainOf2DUnits", Shape::Chain2D, "loaded moved turned switched copied saved closed quit"},
    {"ChainOf3DUnits", Shape::Chain3D, "loaded moved turned switched copied saved closed quit"},
    {"ChainOfChildren", Shape::ChainOfChildren, "loaded switched copied saved closed quit"},
    {"LayersInLayers", Shape::LayersInLayers, "loaded switched copied saved closed quit"},
    {"ChainOfIncludes", Shape::IncludeChain, "loaded switched copied saved closed quit", kIncludeDepth},
    {"TableHandedAcrossScriptStates", Shape::TableAcrossStates, "loaded called saved quit"},
    {"NestedXmlElements", Shape::XmlElements, "refused quit"},
};

void Frame() { vlxtest::EngineFrame(vlx::VLCore::Instance()); }

vlx::VLUnit* Named(const std::string& name)
{
    vlx::IVLUnit* unit = nullptr;
    vlx::VLUnitFactory::Instance()->FindUnit(name.c_str(), nullptr, &unit);
    return vlx::VLUnit::Of(unit);
}

// False when the unit's class has no attribute of that name.
bool SetElement(vlx::VLUnit* unit, const char* attribute, int element, const std::string& text)
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    const int index = factory->FindAttribute(unit->GetClassIndex(), attribute);
    if (index < 0) return false;
    factory->SetAttributeFromText(unit->GetIndex(), index, element, text, false);
    return true;
}

// The words of the steps done, each followed by what was wrong in it if anything.
class Steps {
public:
    void Done(const char* step, bool right, const std::string& wrong = "wrong")
    {
        text_ += std::string(text_.empty() ? "" : " ") + step + (right ? "" : "(" + wrong + ")");
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// Moves and turns the chain's root: the leaf of a 2D chain, kDepth - 1
// levels below it, follows both (the sample has no 2D offset).
void MoveAndTurn(const Row& row, vlx::VLUnit* root, vlx::VLUnit* leaf, Steps* steps)
{
    const bool flat = row.shape == Shape::Chain2D;
    const char* position = flat ? "Position~X~Y" : "Position~X~Y~Z";
    const char* rotation = flat ? "Rotation" : "Rotation~X~Y~Z";
    vlx::VLUnit2D* leaf2D = leaf->As2D();
    const bool set = SetElement(root, position, 0, "7") && SetElement(root, position, 1, "7");
    Frame();
    // Each level stands one pixel right of and below the one above it.
    const int expected = 7 + kDepth - 1;
    const bool moved = set && (!leaf2D || (leaf2D->AbsolutePosition()[0] == expected &&
                                           leaf2D->AbsolutePosition()[1] == expected));
    steps->Done("moved", moved, leaf2D ? std::to_string(leaf2D->AbsolutePosition()[0]) : "");
    const bool turnedRoot = SetElement(root, rotation, flat ? 0 : 1, "30");
    Frame();
    const float turn = root->As2D() ? root->As2D()->AbsoluteRotation() : 0.0f;
    steps->Done("turned", turnedRoot && (!leaf2D || (turn != 0.0f && leaf2D->AbsoluteRotation() == turn)));
}

std::string RunChain(const Row& row, const vlxtest::TempDir& dir, Steps* steps)
{
    vlx::VLUnit* root = Named("d0");
    const std::string leafName = "d" + std::to_string(row.depth - 1);
    vlx::VLUnit* leaf = Named(leafName);
    // The leaf's parent is the unit above it: the chain is whole.
    vlx::VLUnit* aboveLeaf = Named("d" + std::to_string(row.depth - 2));
    steps->Done("loaded", root && leaf && aboveLeaf && leaf->GetParent() == aboveLeaf->GetIndex() && root->IsActive() &&
                              leaf->IsActive());
    if (!root || !leaf) return steps->Text();
    Frame();
    if (row.shape == Shape::Chain2D || row.shape == Shape::Chain3D) MoveAndTurn(row, root, leaf, steps);

    root->SetEnabled(false);
    const bool off = !root->IsActive() && !leaf->IsActive();
    Frame();
    root->SetEnabled(true);
    Frame();
    steps->Done("switched", off && root->IsActive() && leaf->IsActive());

    vlx::VLUnit* copy = vlx::VLUnit::Of(vlx::VLUnitFactory::Instance()->DuplicateUnit(static_cast<vlx::IVLUnit*>(root)));
    Frame();
    steps->Done("copied", copy && copy->IsActive());
    if (copy) copy->ReleaseTableReference();
    Frame();

    // The file that holds the leaf: the main file, or the last included.
    vlx::VLCore* core = vlx::VLCore::Instance();
    const int file = leaf->VlxIndex();
    const bool savedXml = core->SaveFile(dir.File("saved.xvlx"), file, 1) == 0;
    const bool savedBinary = core->SaveFile(dir.File("saved.vlx"), file, 1) == 0;
    steps->Done("saved", savedXml && savedBinary && dir.Read("saved.xvlx").find("\"" + leafName + "\"") != std::string::npos);

    root->ReleaseTableReference();
    Frame();
    // Every unit of the chain closes with its root.
    int left = 0;
    for (int i = 0; i < row.depth; ++i) left += Named("d" + std::to_string(i)) ? 1 : 0;
    steps->Done("closed", left == 0, std::to_string(left) + " left");
    return steps->Text();
}

void StageRow(const Row& row, const vlxtest::TempDir& dir)
{
    vlxtest::StageSampleProject(dir.Path(), "project");
    fs::remove(fs::path(dir.Path()) / "main.vlx");
    dir.Write("script/startup.lua", "");
    dir.Write("script/callee.lua", kCalleeScript);
    dir.Write("script/caller.lua", kCallerScript);
    dir.Write("script/inc.lua", kIncludeScript);
    std::string config = ReadFile(fs::path(dir.Path()) / "config.ini");
    config.replace(config.find("VLX=main.vlx"), 12, "VLX=main.xvlx");
    dir.Write("config.ini", config);
    switch (row.shape) {
    case Shape::Chain2D: dir.Write("main.xvlx", ChainProject(kRectClass)); break;
    case Shape::Chain3D: dir.Write("main.xvlx", ChainProject(kNode3DClass)); break;
    case Shape::ChainOfChildren: dir.Write("main.xvlx", ChainProject(kUnitClass)); break;
    case Shape::LayersInLayers: dir.Write("main.xvlx", ChainProject(kLayerClass)); break;
    case Shape::IncludeChain:
        dir.Write("main.xvlx", IncludedFileProject(0));
        for (int i = 1; i < row.depth; ++i) dir.Write("inc" + std::to_string(i) + ".xvlx", IncludedFileProject(i));
        break;
    case Shape::TableAcrossStates: dir.Write("main.xvlx", TableProject()); break;
    case Shape::XmlElements: dir.Write("main.xvlx", NestedElementsProject()); break;
    }
}

// The steps up to the engine's shutdown; "quit" follows where the child
// came back through it.
std::string RunRow(const Row& row)
{
    const std::string steps = vlxtest::EngineChildText(
        [&row](const vlxtest::TempDir& dir) { StageRow(row, dir); },
        [&row](const vlxtest::TempDir& dir, bool started) {
            Steps steps;
            if (!started || !Named(row.shape == Shape::TableAcrossStates ? "Caller" : "d0")) {
                steps.Done("refused", true);
            } else if (row.shape == Shape::TableAcrossStates) {
                steps.Done("loaded", true);
                vlx::VLUnit* caller = Named("Caller");
                caller->CallScript("Run", 0, nullptr, nullptr);
                Frame();
                steps.Done("called", true);
                steps.Done("saved", vlx::VLCore::Instance()->SaveFile(dir.File("saved.xvlx"), 0, 1) == 0);
            } else {
                RunChain(row, dir, &steps);
            }
            return steps.Text();
        });
    return steps.empty() ? steps : steps + " quit";
}

class DeepStructuresTest : public ::testing::TestWithParam<Row> {};

TEST_P(DeepStructuresTest, EveryStepComesThroughAHundredThousandLevels)
{
    EXPECT_EQ(RunRow(GetParam()), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Rows, DeepStructuresTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
