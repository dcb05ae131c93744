/*
 * Checks how materials keep their properties and how renderers share or own them. Materials on
 * their own need no engine, so those tests are plain; renderers are components on scene objects
 * and use the engine fixture. A renderer hands out its shared material untouched through
 * sharedMaterial(), while material() and materials() replace what is in the slots with copies of
 * its own and return those same copies afterwards. Code that only wants to read should therefore
 * use the shared form.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/loop/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Objects.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

TEST(MaterialTest, PropertiesByNameAndAnIndependentCopy) {
    Material m(Shader::Find("Custom/Lit"));
    EXPECT_EQ(m.shader()->name(), "Custom/Lit");
    EXPECT_EQ(m.color(), Color::white());
    // A property that was never set is reported as missing, yet reading it gives 0 instead of
    // failing.
    EXPECT_FALSE(m.HasProperty("_Glossiness"));
    EXPECT_EQ(m.GetFloat("_Glossiness"), 0.0f);
    m.SetFloat("_Glossiness", 0.7f);
    m.SetVector("_Offset", {1, 2, 3, 4});
    m.SetInt("_Mode", 3);
    auto texture = std::make_shared<Texture2D>(2, 2);
    m.SetMainTexture(texture);
    m.SetRenderQueue(1990);
    m.enableInstancing = true;

    // The copy is taken between two rounds of changes: it must keep the 0.7 and white from before,
    // while the original moves on to 0.1 and red.
    Material copy(m);
    m.SetFloat("_Glossiness", 0.1f);
    m.SetColor(Color::red());
    EXPECT_FLOAT_EQ(copy.GetFloat("_Glossiness"), 0.7f);
    EXPECT_EQ(copy.color(), Color::white());
    EXPECT_EQ(copy.GetVector("_Offset"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(copy.GetInt("_Mode"), 3);
    // Values are copied but the texture is not duplicated: both materials point to the same one.
    // The instance id, in contrast, is new.
    EXPECT_EQ(copy.mainTexture(), texture);
    EXPECT_EQ(copy.renderQueue(), 1990);
    EXPECT_TRUE(copy.enableInstancing);
    EXPECT_EQ(copy.shader(), m.shader());
    EXPECT_NE(copy.GetInstanceID(), m.GetInstanceID());
}

TEST(MaterialTest, TheQueueFollowsTheShaderUntilSet) {
    EXPECT_EQ(Shader::Find("Standard"), Shader::Find("Standard"));
    EXPECT_EQ(Shader::Find(""), nullptr);
    Material m;
    EXPECT_EQ(m.shader(), Shader::Standard());
    EXPECT_EQ(m.renderQueue(), RenderQueue::Geometry);
    // No queue has been set yet, so the material takes the one of its new shader.
    m.SetShader(Shader::Find("Sprites/Default"));
    EXPECT_EQ(m.renderQueue(), RenderQueue::Transparent);
    // An explicit queue wins from here on: going back to the standard shader leaves it at 1990 and
    // does not restore Geometry.
    m.SetRenderQueue(1990);
    m.SetShader(Shader::Standard());
    EXPECT_EQ(m.renderQueue(), 1990);
}

class RendererMaterialTest : public engine::testing::EngineFixture {};

TEST_F(RendererMaterialTest, MaterialIsCopiedOnFirstUseOnly) {
    auto shared = std::make_shared<Material>();
    shared->name = "Wood";
    MeshRenderer* a = SceneObject::Create("A")->AddComponent<MeshRenderer>();
    MeshRenderer* b = SceneObject::Create("B")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    // The first call copies the shared material and puts the copy in the renderer's slot, so
    // sharedMaterial() returns the copy too. Colouring it leaves the original white, and the other
    // renderer still points to that original.
    std::shared_ptr<Material> own = a->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name, "Wood (Instance)");
    EXPECT_EQ(a->sharedMaterial(), own);
    EXPECT_EQ(a->material(), own);
    own->SetColor(Color::red());
    EXPECT_EQ(shared->color(), Color::white());
    EXPECT_EQ(b->sharedMaterial(), shared);

    // Replacing the shared slot ends the ownership: the next use copies the new material.
    auto stone = std::make_shared<Material>();
    a->SetSharedMaterial(stone);
    EXPECT_NE(a->material(), stone);
    // An assigned material is the renderer's own: no copy.
    auto assigned = std::make_shared<Material>();
    a->SetMaterial(assigned);
    EXPECT_EQ(a->material(), assigned);

    // Every slot is copied by materials(); a renderer with none gets a default material.
    b->SetSharedMaterials({shared, stone});
    // This renderer has not asked for its own material before, so both slots still hold shared
    // ones and both are copied. The second call below must return the same pointers, or changes
    // made through the first list would be lost.
    std::vector<std::shared_ptr<Material>> mats = b->materials();
    ASSERT_EQ(mats.size(), 2u);
    EXPECT_NE(mats[0], shared);
    EXPECT_NE(mats[1], stone);
    EXPECT_EQ(b->materials(), mats);
    MeshRenderer* bare = SceneObject::Create("Bare")->AddComponent<MeshRenderer>();
    // Asking for the material is what gives an empty renderer its one slot, so this check has to
    // come before the count of slots.
    ASSERT_TRUE(bare->material());
    EXPECT_EQ(bare->sharedMaterials().size(), 1u);
}

TEST_F(RendererMaterialTest, ACloneSharesTheMaterialsButMakesItsOwnCopy) {
    auto shared = std::make_shared<Material>();
    MeshRenderer* r = SceneObject::Create("A")->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(shared);
    r->shadowCastingMode = ShadowCastingMode::Off;
    r->receiveShadows = false;
    std::shared_ptr<Material> own = r->material();

    // The original already owns its copy when it is cloned. The clone starts with the same
    // material in its slot but does not inherit the ownership, so its first material() call copies
    // again. Otherwise a colour change on the clone would show on the original.
    auto* copy = Instantiate(r);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->sharedMaterial(), own);
    EXPECT_EQ(copy->shadowCastingMode, ShadowCastingMode::Off);
    EXPECT_FALSE(copy->receiveShadows);
    EXPECT_NE(copy->material(), own);
    EXPECT_EQ(r->material(), own);
}

TEST(RenderTypesTest, ComponentsAreRegisteredByName) {
    for (const char* name : {"engine::Camera", "engine::MeshRenderer", "engine::MeshFilter", "engine::LineRenderer",
                             "engine::SkinnedMeshRenderer", "engine::Renderer"}) {
        const TypeInfo* info = Types::Find(name);
        ASSERT_TRUE(info) << name;
        EXPECT_FALSE(info->implicit) << name;
        EXPECT_TRUE(info->IsA(typeid(Component))) << name;
    }
    // Names are also found with a dot in place of the double colon, and the entry knows its base
    // classes: a MeshRenderer counts as a Renderer.
    EXPECT_TRUE(Types::Find("engine.MeshRenderer")->IsA(typeid(Renderer)));
}

}  // namespace
}  // namespace engine
