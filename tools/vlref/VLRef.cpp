// vlref: writes the reference of the unit classes, project properties, script
// libraries and script events, in Markdown, from the engine's own registries.
// It starts the engine as Startup does, in the current folder (config.ini,
// the main project and modules/ with every module), and writes to the file
// named by its argument. Exits with 1 when the engine does not start, and with 3,
// naming them, when script functions or class methods were registered without
// their usage text.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "Startup/core/StartupApplication.h"
#include "Startup/core/VLProperties.h"
#include "Startup/scripting/VLLua.h"
#include "Startup/scripting/VLLuaStandardLibraries.h"
#include "Startup/scripting/VLScriptEventCatalog.h"
#include "Startup/units/VLUnit.h"
#include "Startup/units/VLUnitFactory.h"
#include "vlx/VLLuaLibrary.h"

namespace {

using namespace vlx;

const char* TypeName(AttributeType type)
{
    static const char* const kNames[] = {"u32",     "f32",          "s32",     "path",  "string", "flags",
                                         "units",   "boolean",      "color",   "unit",  "paths",  "enum",
                                         "points2d", "data",        "rotation", "strings"};
    return type >= 0 && type < ATTRIBUTE_TYPE_COUNT ? kNames[type] : "?";
}

std::string Hex(u64 id)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(id));
    return text;
}

// A table cell: no line breaks, no column separators.
std::string Cell(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    std::string out;
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

// Script functions and class methods registered without a usage text.
std::vector<std::string> g_missingUsage;

// Constant names such as EVENT_KEY_DOWN or SORT_FIND_FILES_* set as code.
std::string MarkConstants(const std::string& text)
{
    static const std::regex kConstant("\\b[A-Z][A-Z0-9]*_[A-Z0-9_*]*");
    return std::regex_replace(text, kConstant, "`$&`");
}

// One list line: the call as a script writes it, then what it reads and gives.
// A usage starts with its arguments in parentheses; a property's has none.
// name is how a missing usage is reported: "Library.Function" or "Class.Method".
std::string UsageLine(const std::string& call, const char* usage, const std::string& name)
{
    if (!usage || !*usage) {
        g_missingUsage.push_back(name);
        return "- `" + call + "`\n";
    }
    const std::string text = usage;
    if (text[0] != '(') return "- `" + call + "` (property): " + MarkConstants(text) + "\n";
    int depth = 0;
    std::size_t close = 0;
    for (; close < text.size(); ++close) {
        if (text[close] == '(') ++depth;
        if (text[close] == ')' && --depth == 0) break;
    }
    return "- `" + call + text.substr(0, close + 1) + "`" + MarkConstants(text.substr(close + 1)) + "\n";
}

std::string Flags(const SAttributeEntry& a)
{
    std::string out;
    const auto add = [&out](const char* word) { out += out.empty() ? word : std::string(", ") + word; };
    if (a.saved) add("saved");
    if (a.scriptVisible) add("script");
    if (a.readOnly) add("read-only");
    if (!a.listed) add("unlisted");
    if (a.kind == ATTRIBUTE_IN_EXTERNAL) add("module");
    if (a.kind == ATTRIBUTE_DYNAMIC) add("dynamic");
    return out;
}

// The value a new unit holds: shown only where it is a setting of the class,
// not for values made per unit (its name, UID, index, memory) or for references.
std::string DefaultText(VLUnitFactory* factory, VLUnit* unit, int attribute, const SAttributeEntry& a)
{
    if (!unit || !a.saved || a.name == "Uid" || a.name == "Name" || a.type == ATTRIBUTE_UNIT ||
        a.type == ATTRIBUTE_ARRAY_UNIT)
        return "";
    std::string text;
    if (a.count > 1) {
        for (u32 e = 0; e < a.count; ++e) {
            std::string element;
            factory->GetAttributeText(unit->GetIndex(), attribute, static_cast<int>(e), &element);
            text += (e ? ", " : "") + element;
        }
        return text;
    }
    factory->GetAttributeText(unit->GetIndex(), attribute, 0, &text);
    return text;
}

void WriteClassMethods(std::ostream& out, VLLua* lua, int classIndex, const std::string& className)
{
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& m : lua->GetClassMethods(classIndex))
        lines.emplace_back(m.name, UsageLine("unit." + m.name, m.usage, className + "." + m.name));
    for (const auto& p : lua->GetClassProperties(classIndex))
        lines.emplace_back(p.name, UsageLine("unit." + p.name, p.usage, className + "." + p.name));
    if (lines.empty()) return;
    std::sort(lines.begin(), lines.end());
    out << "Script methods and properties:\n\n";
    for (const auto& line : lines) out << line.second;
    out << "\n";
}

void WriteClasses(std::ostream& out, VLUnitFactory* factory, VLLua* lua)
{
    out << "## Unit classes\n\n"
        << "Each class with its 64-bit id (as written in `xvlx` files), the class it derives from, and the\n"
        << "attributes it adds (inherited ones are listed under the parent). Type is the attribute's type code\n"
        << "in files and its name; an enum or flags attribute lists its names after `~`. Flags: saved (written\n"
        << "to project files), script (visible to scripts as `unit.Name`), read-only (scripts cannot write it),\n"
        << "unlisted (left out of the numbered list of attributes that editor tools address them by; files,\n"
        << "scripts and `unit.Attributes` treat it as any other), module (kept by the module's object),\n"
        << "dynamic (an array sized at run time). Default is the value a\n"
        << "new unit holds. A script calls a unit's methods with a dot, not a colon: `unit.SetFrame(2)`;\n"
        << "methods and properties of a class serve its subclasses too. A result in braces is one table:\n"
        << "`{width, height}` or `{x, y, z}` has fields of those names, read by name (`size.width`, `p.x`,\n"
        << "not `size[1]`), while `{name, ...}` is a list whose first item is at 1.\n\n"
        << "A name with `@` carries after it the file types an editor offers for that path (a description,\n"
        << "`|`, then patterns): that part is no part of the name, and scripts and `xvlx` files use what\n"
        << "comes before it (`unit.Script`, `<Script v=\"script\\hello.lua\"/>`).\n\n"
        << "A script reads and writes a unit's script attributes by name: `unit.Enabled`, and one element of\n"
        << "an attribute of several values by the name after its `~`: `unit.Position_X`, `unit.Flags_Visible`.\n"
        << "Writing a name the unit has no attribute or property of is an error (\"Unknown attribute\", on\n"
        << "standard error). Reading a name the unit has no attribute, property or method of is no error: it\n"
        << "gives a function that calls the function of that name in the unit's own script, so\n"
        << "`other.Jump(3)` runs `Jump` in `other`'s script, and a misspelt name read shows only when called.\n\n"
        << "A method reads the arguments it takes and ignores any past them, without an error:\n"
        << "`unit.Play(1, 2)` plays and `unit.SetFrame(0, 1)` shows frame 0. An argument left out reads as 0,\n"
        << "an empty text or no unit (`unit.SetFrame()` shows frame 0), except for the methods that check\n"
        << "their count: given fewer arguments than they need (`mesh.SetAnimation()`), or, for those that\n"
        << "take a fixed number, another number (`unit.IsPointInside(1, 2, 3)`, `sprite.Save()`), they report\n"
        << "the script error \"Invalid number of arguments\" and do nothing. Those taking a fixed number are\n"
        << "`IsPointInside`, `AttachToMesh`, `Save`, `SetEmit`, `ReplaceTexture`, `SetBlendshapeWeight`,\n"
        << "`GetAnimationInfos`, the Bink unit's `Seek` and the Timeline's `SetEventParam`, `GetEventClass` and\n"
        << "`GetEventParam` (one or three).\n\n"
        << "`unit.Uid`, the unit's 64-bit id, reads as 16 lower-case hexadecimal digits, its bytes lowest\n"
        << "first: the reverse of the file's order, so a unit saved with `<Uid v=\"002C0A5686840D31\"/>` reads\n"
        << "`\"310d8486560a2c00\"`. `VLUnitFactory.GetUnitFromUID` takes that form.\n\n";
    for (int c = 0; c < factory->GetClassCount(); ++c) {
        SUnitClassEntry* cls = factory->GetClass(c);
        if (!cls) continue;
        SUnitClassEntry* parent = cls->parentIndex >= 0 ? factory->GetClass(cls->parentIndex) : nullptr;
        out << "### " << cls->name << "\n\n"
            << "Id `" << Hex(cls->uid) << "`, index " << c << ", parent " << (parent ? "`" + parent->name + "`" : "none")
            << ".";
        if (!cls->description.empty()) out << " " << Cell(cls->description);
        out << "\n\n";
        IVLUnit* made = nullptr;
        factory->CreateHiddenUnit(c, &made);
        VLUnit* unit = dynamic_cast<VLUnit*>(made);
        const std::size_t inherited = parent ? parent->attributes.size() : 0;
        if (cls->attributes.size() > inherited) {
            out << "| attribute | id | type | count | flags | default |\n|---|---|---|---|---|---|\n";
            for (std::size_t i = inherited; i < cls->attributes.size(); ++i) {
                const SAttributeEntry& a = cls->attributes[i];
                out << "| " << Cell(a.name) << " | `" << Hex(a.uid) << "` | " << a.type << " " << TypeName(a.type)
                    << " | " << a.count << " | " << Flags(a) << " | "
                    << Cell(DefaultText(factory, unit, static_cast<int>(i), a)) << " |\n";
            }
            out << "\n";
        }
        WriteClassMethods(out, lua, c, cls->name);
        const std::vector<SLuaClassConstant> constants = lua->GetClassConstants(c);
        if (!constants.empty()) {
            out << "Script constants: ";
            for (std::size_t i = 0; i < constants.size(); ++i) out << (i ? ", " : "") << "`" << constants[i].name << "`";
            out << ".\n\n";
        }
    }
}

void WriteProperties(std::ostream& out, VLProperties* properties)
{
    static const char* const kTypes[] = {"integer", "text", "boolean", "number"};
    out << "## Project properties\n\n"
        << "Stored in the `Properties` block of a project file; each may also be given in `config.ini` as\n"
        << "`Key=value` in the section named by its category.\n\n"
        << "| key | section | id | type | label |\n|---|---|---|---|---|\n";
    std::vector<VLPropertyDesc> rows = properties->GetDescriptors();
    std::stable_sort(rows.begin(), rows.end(), [](const VLPropertyDesc& a, const VLPropertyDesc& b) {
        return a.category != b.category ? a.category < b.category : a.key < b.key;
    });
    for (const VLPropertyDesc& d : rows) {
        const char* type = d.type >= 0 && d.type < 4 ? kTypes[d.type] : "?";
        out << "| " << Cell(d.key) << " | " << Cell(d.category) << " | `" << Hex(d.id) << "` | " << type << " | "
            << Cell(d.label) << " |\n";
    }
    out << "\n";
}

void WriteLibraryFunctions(std::ostream& out, const std::string& library, const LuaFunctionDef* functions)
{
    std::vector<std::pair<std::string, std::string>> lines;
    for (; functions && functions->name; ++functions) {
        const std::string call = library + "." + functions->name;
        lines.emplace_back(functions->name, UsageLine(call, functions->usage, call));
    }
    std::sort(lines.begin(), lines.end());
    for (const auto& line : lines) out << line.second;
    out << (lines.empty() ? "No functions.\n\n" : "\n");
}

void WriteLibraries(std::ostream& out, VLLua* lua)
{
    out << "## Script libraries\n\n"
        << "Each library is a global table of functions once loaded with `VLLua.LoadLibrary(\"Name\")`\n"
        << "(`VLLua` itself is always there). Constants are globals. Each function is shown as a script\n"
        << "calls it, with its results after `->` (a result in braces is a table, as under Unit classes). An\n"
        << "argument of another type mostly reads as 0, an empty text or no unit, without an error:\n"
        << "`VLInput.RegisterListener(self)` listens to no event. A function that takes arguments checks\n"
        << "their number: one given fewer than it needs, or, where it takes a fixed number, another number\n"
        << "(`VLInput.SetMousePosition(1, 2, 3)`), reports the script error \"Invalid number of arguments\"\n"
        << "and gives nothing (`VLUtils.HexaToNumber` still gives its result; `VLUnitFactory.GetClass()` says\n"
        << "\"The function GetClass expects at least 1 arguments.\"). Arguments past the optional ones, and any\n"
        << "given to a function that takes none (`VLTime.GetTime(1)`), are ignored. Standard error names the\n"
        << "function as well (`Script error: <file>:<line>: Invalid number of arguments to\n"
        << "VLLua.IsFunctionExists`, `... to unit.SetAnimation` for a class method); `loglua.txt`, when the\n"
        << "project logs script errors, keeps the bare message. Such an error does not stop the script: the\n"
        << "line after the call runs.\n\n";
    std::vector<VLLua::LuaLibraryEntry> libraries = lua->GetLibraries();
    std::sort(libraries.begin(), libraries.end(),
              [](const VLLua::LuaLibraryEntry& a, const VLLua::LuaLibraryEntry& b) { return a.name < b.name; });
    for (const VLLua::LuaLibraryEntry& library : libraries) {
        out << "### " << library.name << "\n\n";
        const LuaFunctionDef* functions = nullptr;
        if (library.library) library.library->GetFunctions(&functions);
        WriteLibraryFunctions(out, library.name, functions);
        const SLuaClassConstant* constants = nullptr;
        std::vector<std::string> constantNames;
        if (library.library && library.library->GetConstants(&constants) == 0)
            for (; constants && constants->name; ++constants) constantNames.push_back(constants->name);
        if (!constantNames.empty()) {
            out << "Constants: ";
            for (std::size_t i = 0; i < constantNames.size(); ++i) out << (i ? ", " : "") << "`" << constantNames[i] << "`";
            out << ".\n\n";
        }
    }
}

void WriteStandardLibraries(std::ostream& out)
{
    out << "## Standard Lua libraries\n\n"
        << "A script starts with none of Lua's own libraries, not even the base one (`print`, `pairs`,\n"
        << "`tostring`...): `string`, `math`, `table` and the others are nil until loaded, the same way as the\n"
        << "engine's: `VLLua.LoadLibrary(\"base\")`, `VLLua.LoadLibrary(\"string\")`, or `require(\"string\")`.\n"
        << "`LoadLibrary` takes these names, exactly as written: ";
    const std::vector<std::string> names = VLLuaStandardLibraries::Names();
    for (std::size_t i = 0; i < names.size(); ++i) out << (i ? ", " : "") << "`" << names[i] << "`";
    out << ". `package` is always there.\n\n";
}

void WriteEvents(std::ostream& out)
{
    out << "## Script events\n\n"
        << "A unit's script receives an event by defining a global function of its name. Mouse events that\n"
        << "return true consume the event. The arguments come in the order listed, each with its script type\n"
        << "first in its brackets: a number, a text (a Lua string) or a unit.\n\n"
        << "| event | received by | arguments | when |\n|---|---|---|---|\n";
    std::size_t count = 0;
    const VLScriptEventInfo* events = VLScriptEventCatalog::Events(&count);
    for (std::size_t i = 0; i < count; ++i) {
        out << "| " << events[i].name << " | " << Cell(events[i].raisedOn) << " | "
            << Cell(*events[i].arguments ? events[i].arguments : "none") << " | " << Cell(events[i].when) << " |\n";
    }
    out << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: vlref OUTPUT.md (run in a project folder with every module in modules/)\n";
        return 2;
    }
    if (!vlx::InitApplication()) {
        std::cerr << "vlref: the engine did not start (code " << vlx::GetStartupErrorCode() << "); see log.txt\n";
        vlx::ShutdownApplication();
        return 1;
    }
    std::ostringstream text;
    text << "# Velmora reference\n\n"
         << "Written by `vlref` (tools/vlref) from the engine's registries with every module loaded; do not edit\n"
         << "by hand: `tools/vlref/check-docs.sh write build` writes it anew. The files a project is made\n"
         << "of (bitmap fonts, unit references in `xvlx` files, images, meshes) are described in\n"
         << "[formats](formats.md); what a first 3D scene needs (a light, the axes, textures, modules) in\n"
         << "[3d-scene](3d-scene.md).\n\n";
    WriteClasses(text, vlx::VLUnitFactory::Instance(), vlx::VLLua::Instance());
    WriteProperties(text, vlx::VLProperties::Instance());
    WriteLibraries(text, vlx::VLLua::Instance());
    WriteStandardLibraries(text);
    WriteEvents(text);
    vlx::ShutdownApplication();
    if (!g_missingUsage.empty()) {
        for (const std::string& name : g_missingUsage) std::cerr << "vlref: no usage text for " << name << "\n";
        return 3;
    }
    std::ofstream file(argv[1], std::ios::binary);
    file << text.str();
    return file ? 0 : 1;
}
