// The script events a mesh unit raises carry the arguments the reference's
// event catalog gives them: raised through the unit's own code, their types
// are held against the catalog's.
#include <map>
#include "MeshUnitFixture.h"
#include "tests/support/ScriptEventTypes.h"

namespace {

using namespace vlxtest;

// The argument types of each event as last raised.
class TypeRecordingScripts : public ArgumentScripts {
public:
    std::map<std::string, std::vector<std::string>> types;

    int CallUnitFunction(vlx::VLUnit* unit, const char* name, int count, const vlx::SScriptArg* args,
                         vlx::SScriptArg* result) override
    {
        types[name] = PassedArgumentTypes(count, args);
        return ArgumentScripts::CallUnitFunction(unit, name, count, args, result);
    }
};

class MeshEventArgumentsTest : public MeshUnitFixture {
protected:
    void SetUp() override
    {
        MeshUnitFixture::SetUp();
        factory->SetScriptEvents(&scripts);
    }
    TypeRecordingScripts scripts;
};

TEST_F(MeshEventArgumentsTest, EachEventCarriesTheTypesTheCatalogGives)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim", "wave.vlanim"});
    mesh->MeshObject()->AddAnimationEvent({0, "half", 0.5f, vlx::u32(mesh->GetIndex())});
    vlx::VLAnimationParams bend;
    bend.animation = 0;
    mesh->SetAnimation(0, &bend);
    for (int f = 0; f < 4; ++f) Frame(0.25f);
    vlx::VLAnimationParams wave;
    wave.animation = 1;
    mesh->SetAnimation(0, &wave);
    Set(MakeMesh("Lost"), "Mesh", Engine("missing.vlmesh"));

    for (const char* event : {"OnInit", "OnEnable", "OnUpdate", "OnAnimationEvent", "OnEndAnimation", "OnError"}) {
        SCOPED_TRACE(event);
        ASSERT_TRUE(scripts.types.count(event));
        EXPECT_EQ(scripts.types[event], CatalogArgumentTypes(event));
    }
}

} // namespace
