/*
 * Checks a property tree by reading it from JSON text, changing it and writing it back. The tests
 * cover slash-separated paths, the rule that one key holds a property or a sub tree, the events of
 * a single property, and the merge of one tree into another. The fixture switches throwing off, so
 * a refused operation shows up as a false or null result and as a line in the captured log, and
 * the tests compare both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "publisher/core/json/Json.h"
#include "publisher/core/utilities/Exceptions.h"

namespace Mirelo {
namespace {

class PropertyTreeTest : public ::testing::Test {
protected:
    // The refusals below are read from return values and counted log lines, so throwing has to be
    // off before a test body runs.
    void SetUp() override { Exceptions::SetThrowExceptions(false); }
    engine::LogCapture log;
};

TEST_F(PropertyTreeTest, PathsReachIntoSubTrees) {
    auto tree = Json::GetPropertyTreeFromJson(R"({"a":{"b":{"c":"1"}},"a/x":"direct"})");
    EXPECT_EQ(tree->GetProperty("a/b/c")->Value(), "1");
    EXPECT_EQ(tree->GetProperty("a/x")->Value(), "direct");  // a direct key wins over the path
    EXPECT_TRUE(tree->ContainsPropertyTreeKey("a/b"));
    EXPECT_TRUE(tree->ContainsKey("a/b/c"));
    EXPECT_FALSE(tree->ContainsPropertyKey("a/b"));
    // A plain key that is absent gives null silently. A path whose first step is absent also gives
    // null but logs a warning, which is why the count goes from 0 here to 1 after "nope/b".
    EXPECT_FALSE(tree->GetPropertyTree("missing"));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 0);
    EXPECT_FALSE(tree->GetPropertyTree("nope/b"));
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Requested path nope/b cannot be resolved in property tree "), 1);

    // Reading with a default stores it: the trees n and n/m are made on the way, and the second
    // read returns the same property object.
    auto created = tree->GetProperty("n/m/k", "dflt");
    EXPECT_EQ(created->Value(), "dflt");
    EXPECT_EQ(tree->GetProperty("n/m/k"), created);
}

TEST_F(PropertyTreeTest, AKeyNamesAPropertyOrASubTreeNeverBoth) {
    PropertyTree tree;
    EXPECT_TRUE(tree.AddProperty("k", "v"));
    EXPECT_FALSE(tree.AddPropertyTree("k", std::make_shared<PropertyTree>()));
    EXPECT_FALSE(tree.AddProperty("k", "w"));
    EXPECT_EQ(tree.GetProperty("k")->Value(), "v");
    // Two additions were refused above, but this text is counted once, so the two refusals do not
    // share a message.
    EXPECT_EQ(log.Count(engine::LogType::Error,
                        "A property with the same key 'k' already exists in the property tree. Consider using "
                        "AddOrUpdateProperty method if you want different behaviour."),
              1);
    int changes = 0;
    tree.GetProperty("k")->ValueChanged.Add([&](const std::string&) { ++changes; });
    // Writing the value already held raises no event, so of these two updates just the one from
    // "v" to "w" is counted.
    tree.AddOrUpdateProperty("k", "v");
    tree.AddOrUpdateProperty("k", "w");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(tree.RemoveProperty("k"));
    EXPECT_FALSE(tree.RemoveProperty("k"));
}

TEST_F(PropertyTreeTest, SmartPropertyNotifiesInOrderOnlyOnChange) {
    SmartProperty<int> property(1);
    std::vector<std::string> order;
    property.ValueChanged.Add([&](const int& v) { order.push_back("changed " + std::to_string(v)); });
    property.ValueChangedFrom.Add([&](const int& v, const int& was) {
        order.push_back("from " + std::to_string(was) + " to " + std::to_string(v));
    });
    property.SmartPropertyValueChanged.Add([&](SmartProperty<int>&) { order.push_back("property"); });
    property.SetValue(1);
    property.SetValue(2);
    EXPECT_EQ(order, (std::vector<std::string>{"changed 2", "from 1 to 2", "property"}));
    // Update stores 3 without raising an event, so the list keeps its three entries.
    // SendUpdateEvent then takes the previous value, which the caller must have kept.
    EXPECT_TRUE(property.Update(3));
    EXPECT_EQ(order.size(), 3u);
    property.SendUpdateEvent(2);
    EXPECT_EQ(order.back(), "property");
    EXPECT_EQ(static_cast<int>(property), 3);
}

TEST_F(PropertyTreeTest, UpdateMergesAPatchAndRaisesEventsAfterwards) {
    auto tree = Json::GetPropertyTreeFromJson(R"({"a":"1","b":"2","sub":{"x":"1"},"gone":{"y":1}})");
    auto patch = Json::GetPropertyTreeFromJson(R"({"a":"1","b":"3","new":"n","gone":null,"sub":{"x":"9","z":1},"b2":{}})");
    std::vector<std::string> seen;
    tree->GetProperty("b")->ValueChanged.Add([&](const std::string& v) {
        // Every part of the patch is in place before the first event.
        seen.push_back(v + " with sub/x=" + tree->GetProperty("sub/x")->Value());
    });
    int treeChanges = 0;
    tree->ObjectChanged.Add([&] { ++treeChanges; });
    // Key by key: a is equal, b changes, new and b2 are added, gone turns from a tree into null,
    // and sub is merged, with x replaced and z added. ObjectChanged is raised once for the whole
    // merge.
    tree->Update(*patch);
    EXPECT_EQ(seen, std::vector<std::string>{"3 with sub/x=9"});
    EXPECT_EQ(treeChanges, 1);
    EXPECT_EQ(Json::GetJsonFromPropertyTree(*tree),
              R"({"a":"1","b":"3","new":"n","gone":null,"sub":{"x":"9","z":1},"b2":{}})");

    // Null may replace a sub tree, as gone showed above, but a text may not: the tree stays and a
    // warning is logged.
    auto refused = Json::GetPropertyTreeFromJson(R"({"sub":"text"})");
    tree->Update(*refused);
    EXPECT_EQ(log.Count(engine::LogType::Warning,
                        "The change from PropertyTree to Property is not supported for values other than 'null'!"),
              1);
    EXPECT_TRUE(tree->ContainsPropertyTreeKey("sub"));
}

TEST_F(PropertyTreeTest, ATreeThatContainsItselfIsWrittenWithAnErrorNotForever) {
    auto tree = std::make_shared<PropertyTree>();
    // The tree now holds a shared pointer to itself. Writing it ends at the writer's depth limit,
    // where null is written and an error logged.
    tree->AddPropertyTree("self", tree);
    const std::string text = Json::GetJsonFromPropertyTree(*tree);
    EXPECT_NE(text.find("null"), std::string::npos);
    EXPECT_GE(log.Count(engine::LogType::Error, "nests deeper than the writer allows"), 1);
    tree->RemovePropertyTree("self");  // breaks the cycle so the tree can go
}

}  // namespace
}  // namespace Mirelo
