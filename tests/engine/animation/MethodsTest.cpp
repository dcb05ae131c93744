// Operations called by name with object arguments: each pointer parameter gets its object when
// it is alive and of the parameter's class, else null.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/Methods.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/EngineFixture.h"

namespace engine::testing {
namespace {

class PairProbe : public Component {
public:
    std::string got;
    void Pair(SceneObject* first, PairProbe* second) {
        got = std::string(first ? first->name : "none") + "+" + (second ? second->sceneObject()->name : "none");
    }
};
ENGINE_METHOD(PairProbe, Pair);

TEST_F(EngineFixture, ObjectArgumentsReachPointerParametersByClassAndLife) {
    auto* probe = SceneObject::Create("Probe")->AddComponent<PairProbe>();
    SceneObject* spawner = SceneObject::Create("Spawner");
    SceneObject* other = SceneObject::Create("Other");
    MethodArgument argument;
    argument.objectParameter = spawner;
    argument.secondObjectParameter = probe;
    ASSERT_TRUE(Methods::Invoke(*probe, "Pair", argument));
    EXPECT_EQ(probe->got, "Spawner+Probe");

    argument.secondObjectParameter = other;  // not a PairProbe
    Methods::Invoke(*probe, "Pair", argument);
    EXPECT_EQ(probe->got, "Spawner+none");

    DestroyImmediate(spawner);
    Methods::Invoke(*probe, "Pair", argument);
    EXPECT_EQ(probe->got, "none+none") << "a destroyed object is never handed on";
}

}  // namespace
}  // namespace engine::testing
