/*
 * Tests the unit factory's registry of classes and attributes, on the units fixture whose base
 * class sits at index 0 with fifteen attributes. Two helpers register a root class or a U32
 * attribute straight through the factory. Each test then reads back the class entry's attribute
 * table, listed numbering, image offsets or log lines. A child copies its parent's attributes when
 * it is declared, so the order of Root, Register and DeclareClass calls in a test decides what the
 * child holds. A dynamic attribute registered again by UID updates its existing entry instead of
 * adding one.
 */
#include "UnitsFixture.h"

namespace {

using namespace vlxtest;
using vlx::SAttributeInfos;
using vlx::SUnitClassInfos;
using vlx::u64;

// Adds shortcuts to the units fixture for registering parentless classes and plain attributes.
class RegistryTest : public UnitsFixture {
protected:
    // Returns RegisterAttribute's status, which is 0 on success in the tests below. listed
    // defaults to 1 so the attribute takes a listed number. kind defaults to 0, and the dynamic
    // tests pass ATTRIBUTE_DYNAMIC instead.
    int Register(int classIndex, const std::string& name, u64 uid, vlx::u8 listed = 1, vlx::s32 kind = 0)
    {
        SAttributeInfos a;
        a.classIndex = classIndex;
        a.type = vlx::ATTRIBUTE_U32;
        a.name = name;
        a.uid = uid;
        a.listed = listed;
        a.kind = kind;
        return factory->RegisterAttribute(&a);
    }
    // Returns the new class's index, or -1 when RegisterClass refuses the class, because a refusal
    // leaves index as given.
    int Root(const std::string& name, u64 uid)
    {
        SUnitClassInfos infos;
        infos.name = name;
        infos.uid = uid;
        infos.createUnit = &vlx::VLUnit::Create;
        int index = -1;
        factory->RegisterClass(&infos, &index);
        return index;
    }
};

TEST_F(RegistryTest, BaseClassIsDeclaredFirstWithItsFifteenAttributes)
{
    ASSERT_EQ(unitClass, 0);
    const vlx::SUnitClassEntry* cls = factory->GetClass(unitClass);
    ASSERT_EQ(cls->attributes.size(), 15u);
    EXPECT_EQ(cls->uid, 0x003D29C14B38FBC8ull);
    // Sub-names after each tilde stay in the stored name.
    EXPECT_EQ(cls->attributes[1].name, "Flags~CloseOnDisable~Visible~EditorVisible~InvisibleWhenStopped~AcceptAllInput~Update");
    EXPECT_EQ(cls->attributes[4].name, "Script@Lua files|*.lua");
    // The filter after @ is kept in the stored name, yet FindAttribute matches the part before it,
    // so "Script" finds index 4.
    EXPECT_EQ(factory->FindAttribute(unitClass, "Script"), 4);
    EXPECT_EQ(factory->GetBuiltinClassCount(), 1);
    // Listed numbering skips Uid (6), ParentEnabled (12) and EditorFolder (14).
    EXPECT_EQ(cls->listedCount, 12);
    // listedMap is read by listed position, not by attribute. Entry 5 holds the attribute index of
    // the sixth listed attribute, 6 here, and GetListedAttributeType(…, 5) reports that
    // attribute's type.
    EXPECT_EQ(cls->attributes[5].listedMap, 6);
    EXPECT_EQ(factory->GetListedAttributeType(unitClass, 5), vlx::ATTRIBUTE_U32);
}

TEST_F(RegistryTest, ClassWithUidZeroIsRefusedAndLogged)
{
    SUnitClassInfos infos;
    infos.name = "Nothing";
    int index = 77;
    const int before = factory->GetClassCount();
    // With no uid set, RegisterClass returns 3, leaves the caller's index at 77, adds no class and
    // logs one line naming the class.
    EXPECT_EQ(factory->RegisterClass(&infos, &index), 3);
    EXPECT_EQ(index, 77);
    EXPECT_EQ(factory->GetClassCount(), before);
    EXPECT_EQ(log.Count("Can't register unit class Nothing"), 1);
}

TEST_F(RegistryTest, ChildCopiesParentAttributesWhenRegistered)
{
    const int parent = Root("Parent", 0x100);
    Register(parent, "A", 0x101);
    Register(parent, "B", 0x102);
    Register(parent, "C", 0x103);
    // Child is declared after A, B and C but before Late. It copies the first three with the same
    // indexes and image offsets, and Late, added to the parent afterwards, never reaches it.
    const int child = DeclareClass("Child", 0x200, parent);
    Register(child, "D", 0x201);
    Register(parent, "Late", 0x104);

    const auto& p = factory->GetClass(parent)->attributes;
    const auto& c = factory->GetClass(child)->attributes;
    ASSERT_EQ(c.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c[i].index, i);
        EXPECT_EQ(c[i].imageOffset, p[i].imageOffset);
    }
    EXPECT_EQ(c[3].index, 3);
    // The child's own D is packed straight after C: at C's offset plus C's value size.
    EXPECT_EQ(c[3].imageOffset, p[2].imageOffset + p[2].valueSize);
    EXPECT_EQ(factory->FindAttributeByUid(child, 0x104), -1);
    EXPECT_EQ(factory->GetClass(child)->createUnit, &vlx::VLUnit::Create);
}

// A parent index that names no class leaves the class without a parent: it
// inherits nothing, and is saved and searched as a class of its own.
TEST_F(RegistryTest, ParentIndexOutsideTheClassTableMeansNoParent)
{
    const int parent = Root("Held", 0x150);
    Register(parent, "A", 0x151);
    // Three out-of-range parents: one past the last class, far beyond it, and a negative value
    // other than -1.
    for (const int given : {factory->GetClassCount(), 1000, -2}) {
        SCOPED_TRACE(given);
        SUnitClassInfos infos;
        infos.name = "Orphan";
        infos.uid = 0x160;
        infos.parentIndex = given;
        int index = -1;
        // Registration still succeeds; only the parent link is dropped, so the class starts with
        // no attributes and a listed count of 0.
        ASSERT_EQ(factory->RegisterClass(&infos, &index), 0);
        const vlx::SUnitClassEntry* cls = factory->GetClass(index);
        EXPECT_EQ(cls->parentIndex, -1);
        EXPECT_TRUE(cls->attributes.empty());
        EXPECT_EQ(cls->listedCount, 0);
    }
}

TEST_F(RegistryTest, NamesAreNormalisedBeforeSubNamesAndFilters)
{
    // Spaces and tabs are removed and the letter after each is upper-cased, the leading one
    // included. The two non-ASCII bytes of the last case are dropped. The part after @ is left as
    // given, spaces and all.
    const struct {
        const char* registered;
        const char* stored;
    } cases[] = {
        {"Near clip", "NearClip"},
        {"Far clip", "FarClip"},
        {"Position~X~Y~Z", "Position~X~Y~Z"},
        {"Textures@Image files|*.TGA", "Textures@Image files|*.TGA"},
        {" lead\ttab", "LeadTab"},
        {"caf\xc3\xa9 au lait@x y", "cafAuLait@x y"},
    };
    const int cls = Root("Names", 0x300);
    // Each case gets a fresh UID so duplicate checks never interfere.
    u64 uid = 0x301;
    for (const auto& c : cases) {
        Register(cls, c.registered, uid++);
        EXPECT_EQ(factory->GetClass(cls)->attributes.back().name, c.stored) << c.registered;
    }
}

TEST_F(RegistryTest, ListedNumberingMapsPositionsToListedAttributes)
{
    const int cls = Root("Listed", 0x400);
    Register(cls, "A", 0x401, 1);
    Register(cls, "B", 0x402, 0);
    Register(cls, "C", 0x403, 1);
    const auto* entry = factory->GetClass(cls);
    EXPECT_EQ(entry->listedCount, 2);
    // Only A and C are listed, so listed position 1 maps to attribute 2, past unlisted B.
    EXPECT_EQ(entry->attributes[0].listedMap, 0);
    EXPECT_EQ(entry->attributes[1].listedMap, 2);
}

TEST_F(RegistryTest, FindAttributeMatchesWholeNamesOrNamesBeforeAFilter)
{
    const int cls = Root("Finder", 0x500);
    Register(cls, "Mesh@Velmora mesh files|*.vlmesh", 0x501);
    Register(cls, "Position~X~Y~Z", 0x502);
    // Lookup compares the whole stored name, or the part before @ when there is a filter. A tilde
    // list is not stripped for lookup, though BaseAttributeName strips both forms, and a prefix
    // such as "Mes" never matches.
    EXPECT_EQ(factory->FindAttribute(cls, "Mesh"), 0);
    EXPECT_EQ(factory->FindAttribute(cls, "Position"), -1);
    EXPECT_EQ(factory->FindAttribute(cls, "Position~X~Y~Z"), 1);
    EXPECT_EQ(factory->FindAttribute(cls, "Mes"), -1);
    EXPECT_EQ(vlx::VLUnitFactory::BaseAttributeName("Position~X~Y~Z"), "Position");
    EXPECT_EQ(vlx::VLUnitFactory::BaseAttributeName("Script@Lua files|*.lua"), "Script");
}

TEST_F(RegistryTest, DuplicateUidsAreReportedInEditorModeOnly)
{
    const int cls = Root("Dupes", 0x600);
    Register(cls, "A", 0x601);
    Register(cls, "B", 0x601);
    // Outside editor mode the repeated UID 0x601 passes silently; no log line holds "0x" at all.
    EXPECT_EQ(log.Count("0x"), 0);
    core.SetEditorMode(true);
    Register(cls, "C", 0x602);
    Register(cls, "D", 0x602);
    // In editor mode the second use of 0x602 logs one line, with the UID printed as sixteen hex
    // digits.
    EXPECT_EQ(log.Count("0x0000000000000602 : UID already defined"), 1);
}

TEST_F(RegistryTest, AttributeWithoutUidIsLoggedAndRegistered)
{
    const int cls = Root("NoUid", 0x700);
    // A zero UID is logged with the attribute and class names, yet the attribute is still
    // registered at index 0 and found by name.
    EXPECT_EQ(Register(cls, "Loose", 0), 0);
    EXPECT_EQ(log.Count("Attribute Loose (class NoUid) : UID not defined"), 1);
    EXPECT_EQ(factory->FindAttribute(cls, "Loose"), 0);
}

TEST_F(RegistryTest, DynamicAttributeRegisteredAgainIsUpdatedInPlace)
{
    const int cls = Root("Dynamic", 0x800);
    Register(cls, "First", 0x801, 1, vlx::ATTRIBUTE_DYNAMIC);
    Register(cls, "Second", 0x802, 1, vlx::ATTRIBUTE_DYNAMIC);
    SAttributeInfos again;
    again.classIndex = cls;
    again.kind = vlx::ATTRIBUTE_DYNAMIC;
    again.uid = 0x801;
    again.name = "Renamed";
    again.updateMask = vlx::ATTRIBUTE_UPDATE_NAME;
    // Only the name is in updateMask. The entry at index 0 is renamed, no third attribute appears,
    // the second keeps offset 1, and both stay in dynamicAttributes.
    EXPECT_EQ(factory->RegisterAttribute(&again), 0);
    const auto* entry = factory->GetClass(cls);
    ASSERT_EQ(entry->attributes.size(), 2u);
    EXPECT_EQ(entry->attributes[0].name, "Renamed");
    EXPECT_EQ(entry->attributes[1].offset, 1);
    EXPECT_EQ(entry->dynamicAttributes, (std::vector<vlx::s32>{0, 1}));
}

// Declared again (a class script does so for every unit), an attribute stays
// where the units hold its values and keeps the type they hold, whatever slot,
// kind or type the new declaration brings; its other fields follow the mask.
TEST_F(RegistryTest, DynamicAttributeDeclaredAgainKeepsWhereAndAsWhatUnitsHoldIt)
{
    const int cls = DeclareClass("Held", 0xA00);
    SAttributeInfos label;
    label.classIndex = cls;
    label.type = vlx::ATTRIBUTE_STRING;
    label.name = "Label";
    label.uid = 0xA01;
    label.kind = vlx::ATTRIBUTE_DYNAMIC;
    ASSERT_EQ(factory->RegisterAttribute(&label), 0);
    // Speed copies Label's class and dynamic kind, then takes its own type, name and UID.
    SAttributeInfos speed = label;
    speed.type = vlx::ATTRIBUTE_F32;
    speed.name = "Speed";
    speed.uid = 0xA02;
    ASSERT_EQ(factory->RegisterAttribute(&speed), 0);
    vlx::VLUnit* unit = MakeUnit(cls, "Held");
    Set(unit, "Label", "boss");
    Set(unit, "Speed", "2.5");
    struct Case {
        const char* what;
        const char* name;
        u64 uid;
        vlx::AttributeType type;
        vlx::s32 offset;
    } const cases[] = {
        {"another slot", "Label", 0xA01, vlx::ATTRIBUTE_STRING, 1},
        {"another type", "Label", 0xA01, vlx::ATTRIBUTE_F32, 0},
        {"the UID of an attribute of the unit object", "Name", 0x00200979E573C234ull, vlx::ATTRIBUTE_STRING, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SAttributeInfos again;
        again.classIndex = cls;
        again.kind = vlx::ATTRIBUTE_DYNAMIC;
        again.type = c.type;
        again.name = c.name;
        again.uid = c.uid;
        again.offset = c.offset;
        // The first case asks for slot 1, the second gives Label another type, and the third
        // reuses a UID from the unit object's own attributes. After each, the unit's three values
        // read back unchanged.
        EXPECT_EQ(factory->RegisterAttribute(&again), 0);
        EXPECT_EQ(Text(unit, "Label"), "boss");
        EXPECT_EQ(Text(unit, "Speed"), "2.5");
        EXPECT_EQ(Text(unit, "Name"), "Held");
    }
    // Seventeen entries are the two dynamic attributes after fifteen others, so no case added one.
    EXPECT_EQ(factory->GetClass(cls)->attributes.size(), 17u);
}

TEST_F(RegistryTest, TypeOutsideTheTableIsRefused)
{
    const int cls = Root("BadType", 0x900);
    SAttributeInfos a;
    a.classIndex = cls;
    // A type value outside the factory's table makes RegisterAttribute fail and leaves the class
    // without attributes.
    a.type = static_cast<vlx::AttributeType>(16);
    a.name = "Odd";
    a.uid = 0x901;
    EXPECT_NE(factory->RegisterAttribute(&a), 0);
    EXPECT_TRUE(factory->GetClass(cls)->attributes.empty());
}

TEST_F(RegistryTest, LookupsOfClasses)
{
    const u64 uid = 0x003D29C14B38FBC8ull;
    // FindClassByUid takes the UID by pointer; the name lookup below is case-sensitive.
    EXPECT_EQ(factory->FindClassByUid(&uid), unitClass);
    EXPECT_EQ(factory->FindClassByName("Unit"), unitClass);
    EXPECT_EQ(factory->FindClassByName("unit"), -1);
    const u64 none = 42;
    EXPECT_EQ(factory->FindClassByUid(&none), -1);
    void* out = nullptr;
    const u64 id = vlx::IVLUnitFactory::IID;
    EXPECT_EQ(factory->QueryInterface(&id, &out), 0);
    const u64 other = 1;
    // An unknown id such as 1 gets 2 back, and out is null after the refusal.
    EXPECT_EQ(factory->QueryInterface(&other, &out), 2);
    EXPECT_EQ(out, nullptr);
}

} // namespace
