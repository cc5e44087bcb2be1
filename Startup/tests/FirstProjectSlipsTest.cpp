// The slips a newcomer makes in the project of docs/first-project.md, each in
// a copy of the page's main.xvlx read by a real core: every one is named on
// standard error with the file and line, and what loads is what loaded before.
#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "core/VLCore.h"
#include "files/VLSerialize.h"
#include "platform/os/OsPath.h"
#include "tests/support/CoreFixture.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"

namespace {

using vlx::VLUnit;

// The block the page prints under "<!-- file: main.xvlx -->".
std::string PageProject()
{
    // The pattern needs the marker line followed directly by a ```xml fence, and captures up to
    // the next backtick. The block therefore ends at its first backtick. An unreadable page or a
    // missing block gives an empty string.
    std::ifstream page(std::string(VELMORA_SOURCE_DIR) + "/docs/first-project.md");
    std::stringstream text;
    text << page.rdbuf();
    std::smatch match;
    const std::string all = text.str();
    if (!std::regex_search(all, match, std::regex("<!-- file: main\\.xvlx -->\\n```xml\\n([^`]*)```"))) return "";
    return match[1];
}

class FirstProjectSlipsTest : public vlxtest::CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        StartCore();
        factory = vlx::VLUnitFactory::Instance();
    }

    // The units part of the file, read as a main project's; standard error meanwhile.
    std::string Load(const std::string& text)
    {
        // Each call first releases and re-inits the factory at stage 2, so units from an earlier
        // load never mix into this one.
        dir_.Write("main.xvlx", text);
        factory->Release(2);
        factory->Init(2);
        vlx::VLSerialize* s = vlx::VLSerialize::Instance();
        // Only the open and unit load are captured. A file that fails to open returns what was
        // written meanwhile, which may be nothing.
        testing::internal::CaptureStderr();
        if (s->Open(vlos::ToEnginePath(dir_.File("main.xvlx")), 0) == 0) {
            std::string name;
            vlx::VLXmlElement* e = s->GetCurrentElement();
            // The comma operator fills name before the comparison. The loop stops at the Units
            // element or at the end of the siblings.
            for (; e && (s->GetElementName(&name, e), name != "Units"); e = s->NextSiblingElement(e)) {
            }
            s->SetCurrentElement(e);
            factory->LoadUnits(false, 0);
            s->Close();
        }
        return testing::internal::GetCapturedStderr();
    }

    // Every saved value of every unit as text, under "unit.attribute.element";
    // the Uid, drawn anew at each load of a file that gives none, left out.
    std::map<std::string, std::string> Values()
    {
        std::map<std::string, std::string> values;
        // The unit list is walked from Head through NextOf until the slot is -1.
        for (vlx::s32 slot = factory->Units().Head(); slot != -1; slot = factory->Units().NextOf(slot)) {
            VLUnit* unit = factory->GetUnitObject(slot);
            const vlx::SUnitClassEntry* cls = factory->GetClass(unit->GetClassIndex());
            for (std::size_t i = 0; i < cls->attributes.size(); ++i) {
                const vlx::SAttributeEntry& a = cls->attributes[i];
                if (!a.saved || a.name == "Uid") continue;
                for (vlx::u32 e = 0; e < a.count; ++e) {
                    // Keys are built from the unit's name, the base attribute name and the element
                    // index, for example "Hello.Position.0".
                    const std::string key = *unit->GetName() + "." + vlx::VLUnitFactory::BaseAttributeName(a.name) +
                                            "." + std::to_string(e);
                    // values[key] creates the entry that GetAttributeText then fills.
                    factory->GetAttributeText(slot, static_cast<int>(i), static_cast<int>(e), &values[key]);
                }
            }
        }
        return values;
    }

    vlx::VLUnitFactory* factory = nullptr;
};

TEST_F(FirstProjectSlipsTest, EachSlipIsNamedWithItsFileAndLine)
{
    // The unchanged page sets the baseline every case is compared to. Its asserted values show
    // that the page itself loads as intended.
    const std::string page = PageProject();
    ASSERT_FALSE(page.empty()) << "the page prints no main.xvlx";
    Load(page);
    const auto values = Values();
    ASSERT_EQ(values.at("Hello.Position.0"), "100");
    ASSERT_EQ(values.at("Eye.Active.0"), "true");
    const struct {
        const char* what;
        const char* from; // its first occurrence
        const char* to;
        const char* at; // the line reported is the first line holding this
        const char* report;
        std::set<std::string> lost;    // units not loaded
        std::set<std::string> changed; // values that change: unit.attribute.element
    } cases[] = {
        {"a single boolean as v", "<Enabled v0=\"1\" />\n        <Script v=\"script",
         "<Enabled v=\"1\" />\n        <Script v=\"script", "<Enabled v=\"1\"",
         "Attribute Enabled: v is not read, its value is read from v0",
         {},
         {"Hello.Enabled.0"}},
        {"a unit count one short", "NbUnits=\"2\"", "NbUnits=\"1\"", "<U1 ",
         "NbUnits=\"1\" counts fewer units than follow it: 1 unit element is not read, from U1 (Hello) on",
         {"Hello"},
         {}},
        {"a mistyped attribute UID", "0054C4A85C996A20", "0054C4A85C996A21", "<Image UID",
         "Attribute Image in the table of class Sprite has UID 0054C4A85C996A21, which the class does not have (its "
         "Image has UID 0054C4A85C996A20): it is not read, in this class and those derived from it",
         {},
         {"Hello.Image.0"}},
        {"a position that is not a number", "<Position v0=\"100\"", "<Position v0=\"abc\"", "<Position v0=",
         "Attribute Position: v0=\"abc\" is not a number, read as 0", {}, {"Hello.Position.0"}},
        {"a class index past the table", "<U1 cl=\"5\">", "<U1 cl=\"55\">", "<U1 ",
         "Unit U1 (Hello) names class 55, which the class table does not have (it lists 6 classes): the unit is not "
         "read",
         {"Hello"},
         {}},
        {"an attribute count one short", "NbAttrs=\"1\" Script=\"\" ShareLua=\"0\" Parent=\"0\">\n            <Attr>\n"
                                         "                <Position",
         "NbAttrs=\"0\" Script=\"\" ShareLua=\"0\" Parent=\"0\">\n            <Attr>\n                <Position",
         "Name=\"Unit2D\"",
         "Class row C3 (Unit2D) has NbAttrs=\"0\" but lists 1 attribute: Position is not read, in this class and "
         "those derived from it",
         {},
         {"Hello.Position.0", "Hello.Position.1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = page;
        const std::size_t first = text.find(c.from);
        ASSERT_NE(first, std::string::npos);
        // Only the first occurrence of from is replaced, so every case changes one place in the
        // page.
        text.replace(first, std::string(c.from).size(), c.to);
        const std::size_t at = text.find(c.at);
        ASSERT_NE(at, std::string::npos);
        const std::string line = std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n'));
        const std::string errors = Load(text);

        // The report must appear whole, followed by the file path and line in parentheses and a
        // newline.
        EXPECT_NE(errors.find(std::string(c.report) + " (" + dir_.File("main.xvlx") + ", line " + line + ")\n"),
                  std::string::npos)
            << errors;
        auto loaded = Values();
        auto kept = values;
        // The expected result is the baseline minus every key of a unit the case loses.
        for (auto it = kept.begin(); it != kept.end();) {
            const std::string unit = it->first.substr(0, it->first.find('.'));
            it = c.lost.count(unit) ? kept.erase(it) : std::next(it);
        }
        // Each changed key must differ from the baseline and is then dropped from both maps. A key
        // missing from one map reads as empty through operator[] before it is erased. Everything
        // else must match the baseline exactly.
        for (const std::string& key : c.changed) {
            EXPECT_NE(loaded[key], kept[key]) << key;
            loaded.erase(key);
            kept.erase(key);
        }
        EXPECT_EQ(loaded, kept);
    }
}

} // namespace
