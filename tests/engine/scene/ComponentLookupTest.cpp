/*
 * Checks which components the lookups on a small object tree return and in what order: down
 * through children, on one object, and up through parents. Each scoring component carries its own
 * number, so a list of scores names the objects visited. Inactive objects are left out of child
 * and parent searches unless the caller passes true.
 */
#include <gtest/gtest.h>

#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// Not derived from Component, so searches for it show that a lookup also accepts a plain
// interface.
struct IScorable {
    virtual ~IScorable() = default;
    virtual int Score() const = 0;
};

struct Coin : Component, IScorable {
    int value = 1;
    int Score() const override { return value; }
};
struct Gem : Coin {};
struct Rock : Component {};

class ComponentLookupTest : public engine::testing::EngineFixture {
protected:
    // root (Coin, Rock)
    //   a (Gem)
    //     a1 (Coin, inactive)
    //   b (Coin)
    void SetUp() override {
        root = SceneObject::Create("root");
        root->AddComponent<Coin>()->value = 1;
        root->AddComponent<Rock>();
        a = SceneObject::Create("a", root->transform());
        a->AddComponent<Gem>()->value = 2;
        a1 = SceneObject::Create("a1", a->transform());
        a1->AddComponent<Coin>()->value = 3;
        a1->SetActive(false);
        b = SceneObject::Create("b", root->transform());
        b->AddComponent<Coin>()->value = 4;
    }
    static std::vector<int> Scores(const std::vector<IScorable*>& list) {
        std::vector<int> out;
        for (auto* s : list) out.push_back(s->Score());
        return out;
    }
    SceneObject* root = nullptr;
    SceneObject* a = nullptr;
    SceneObject* a1 = nullptr;
    SceneObject* b = nullptr;
};

TEST_F(ComponentLookupTest, ChildrenAreSearchedDepthFirstObjectFirstThroughInterfaces) {
    // Score 3 sits on the inactive a1. With it included the order is root, a, a1, b; going level
    // by level would give 1, 2, 4, 3.
    EXPECT_EQ(Scores(root->GetComponentsInChildren<IScorable>()), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(Scores(root->GetComponentsInChildren<IScorable>(true)), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(root->GetComponentInChildren<Gem>(), a->GetComponent<Gem>());
    EXPECT_EQ(a->GetComponentInChildren<Coin>(), a->GetComponent<Coin>());  // a Gem is a Coin
    EXPECT_EQ(a1->GetComponentInChildren<Coin>(), nullptr);                 // inactive, not asked for
    EXPECT_NE(a1->GetComponentInChildren<Coin>(true), nullptr);
}

TEST_F(ComponentLookupTest, ComponentsOfOneObjectComeInTheOrderAdded) {
    auto all = root->GetComponents<Component>();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], root->transform());
    EXPECT_NE(dynamic_cast<Coin*>(all[1]), nullptr);
    EXPECT_NE(dynamic_cast<Rock*>(all[2]), nullptr);
    // A Gem is a Coin but not the other way round, so root's Coin does not match.
    EXPECT_EQ(root->GetComponent<Gem>(), nullptr);
}

TEST_F(ComponentLookupTest, ParentSearchStartsAtTheObjectItself) {
    Rock* rock = root->GetComponent<Rock>();
    EXPECT_EQ(b->GetComponentInParent<Rock>(), rock);
    // The Gem on a itself answers with 2 before the search reaches root's Coin, which would give
    // 1.
    EXPECT_EQ(a->GetComponentInParent<IScorable>()->Score(), 2);
    // An inactive object is passed over unless asked for; its active ancestors are not.
    EXPECT_EQ(a1->GetComponentInParent<Coin>()->value, 2);
    EXPECT_EQ(a1->GetComponentInParent<Coin>(true)->value, 3);
}

}  // namespace
}  // namespace engine
