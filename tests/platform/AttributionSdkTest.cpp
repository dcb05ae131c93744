/*
 * Checks the attribution SDK directly in C++: the delayed conversion answer, the recording of
 * events and ad revenue, and the helper that turns conversion JSON into typed values. A test gets
 * the SDK from the fixture, which builds the platform on first use, then registers a listener and
 * calls Start. Only Start begins the wait for the conversion answer, and the fixture's clock has
 * to be advanced past one second to hear it.
 */
#include "platform/AttributionSdk.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <utility>
#include <vector>

#include "engine/resources/Files.h"
#include "tests/platform/PlatformFixture.h"

namespace platform {
namespace {

class AttributionSdkTest : public testing::PlatformFixture {
protected:
    // The overrides count only on the first call in a test; later calls return the same SDK and
    // ignore the argument. The conversion delay is written after the overrides, so it is 1.0
    // second whatever they contain.
    LocalAttributionSdk& Sdk(const engine::JsonNode& overrides = engine::JsonNode::object()) {
        if (!made_) {
            engine::JsonNode settings = engine::JsonNode::object();
            settings["attribution"] = overrides;
            settings["attribution"]["conversionDelaySeconds"] = 1.0;
            Make(settings);
            made_ = true;
        }
        return P().attribution();
    }
    // Initialises the SDK with a listener that keeps every call it gets.
    void InitWithListener(LocalAttributionSdk& sdk) {
        sdk.Init("dev-key", "com.example.app", [this](const std::string& method, const std::string& text) {
            heard.emplace_back(method, text);
        });
    }

    // Method name and text of each listener call, in order. The handler refers to this fixture, so
    // the SDK must not call it once the fixture is gone.
    std::vector<std::pair<std::string, std::string>> heard;

private:
    bool made_ = false;
};

// One scripted outcome: name becomes the suffix of the test's name, so it has to be valid there;
// conversion is the setting; heard is the full list of calls expected.
struct OutcomeCase {
    const char* name;
    const char* conversion;
    std::vector<std::pair<std::string, std::string>> heard;
};

class AttributionSdkOutcomeTest : public AttributionSdkTest, public ::testing::WithParamInterface<OutcomeCase> {};

// The answer comes once, after the delay counted from the start, on the main thread.
TEST_P(AttributionSdkOutcomeTest, TheConversionAnswerIsTheScriptedOne) {
    engine::JsonNode settings = engine::JsonNode::object();
    // Both the success text and the error text are set in every case, so the conversion setting
    // alone decides which one is heard.
    settings["conversion"] = GetParam().conversion;
    settings["conversionText"] = R"({"af_status":"Non-organic","media_source":"localads"})";
    settings["conversionError"] = "no network";
    LocalAttributionSdk& sdk = Sdk(settings);
    InitWithListener(sdk);
    // Far longer than the delay, yet nothing may be heard: initialising does not start the wait.
    Advance(5.0);
    EXPECT_TRUE(heard.empty());
    sdk.Start();
    Advance(0.9);
    EXPECT_TRUE(heard.empty());
    // Brings the time since the start to 1.1 seconds, past the delay of 1.0, so the answer has
    // come if there is one.
    Advance(0.2);
    // A second start is counted as a call but must not bring a second answer, which the following
    // five seconds would reveal.
    sdk.Start();
    Advance(5.0);
    EXPECT_EQ(heard, GetParam().heard);
    EXPECT_EQ(sdk.CountCalls("Start"), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, AttributionSdkOutcomeTest,
    ::testing::Values(
        OutcomeCase{"Received", "received", {{"onConversionDataSuccess", R"({"af_status":"Non-organic","media_source":"localads"})"}}},
        OutcomeCase{"Failed", "failed", {{"onConversionDataFail", "no network"}}},
        OutcomeCase{"Never", "never", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttributionSdkTest, AnUnknownOutcomeInTheSettingsIsWarnedAboutAndReceives) {
    engine::JsonNode settings = engine::JsonNode::object();
    // Not one of the known outcomes; the SDK then behaves as if the conversion had been received.
    settings["conversion"] = "sometimes";
    LocalAttributionSdk& sdk = Sdk(settings);
    InitWithListener(sdk);
    sdk.Start();
    Advance(1.1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, LocalAttributionSdk::ConversionSuccessMethod);
}

TEST_F(AttributionSdkTest, EventsAndAdRevenueAreRecordedAndWrittenAsJsonLines) {
    LocalAttributionSdk& sdk = Sdk();
    sdk.SendEvent("af_purchase", std::map<std::string, std::string>{{"af_revenue", "0.99"}});
    sdk.SendEvent("level_up", std::nullopt);
    // An event without a name is dropped from both the list and the file, so three calls leave two
    // events.
    sdk.SendEvent("", std::nullopt);
    sdk.LogAdRevenue({"local_network", AttributionMediationNetwork::IronSource, "USD", 0.004, {{"placement", "end"}}});
    ASSERT_EQ(sdk.Events().size(), 2u);
    EXPECT_EQ(sdk.Events()[0].values.at("af_revenue"), "0.99");
    ASSERT_EQ(sdk.AdRevenues().size(), 1u);

    auto text = engine::Files::ReadText(root_ / LocalAttributionSdk::FileName);
    ASSERT_TRUE(text.ok());
    std::vector<engine::JsonNode> lines;
    std::size_t start = 0;
    // Takes only text that ends in a newline, so a last record without one would be missed. The
    // count of three thus also shows that every record is terminated.
    for (std::size_t end; (end = text.value().find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(engine::JsonNode::parse(text.value().substr(start, end - start)));
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["name"], "af_purchase");
    EXPECT_EQ(lines[0]["params"]["af_revenue"], "0.99");
    // Events and ad revenue go to the same file in call order, which puts the revenue after the
    // two events.
    EXPECT_EQ(lines[2]["name"], "ad_revenue");
    EXPECT_EQ(lines[2]["params"]["mediationNetwork"], "ironsource");
    EXPECT_DOUBLE_EQ(lines[2]["params"]["revenue"].get<double>(), 0.004);
}

// any_cast needs the exact stored type and throws otherwise, so each line below fixes a type:
// whole numbers are std::int64_t and fractions double. JSON null keeps its key with an empty any,
// and a nested object is kept as compact JSON text.
TEST_F(AttributionSdkTest, TheJsonHelperKeepsEachValueKind) {
    auto map = LocalAttributionSdk::ConversionDataToMap(
        R"({"af_status": "Organic", "is_first_launch": true, "clicks": 3, "cost": 0.5, "media_source": null,
            "extra": {"a": [1, 2]}})");
    ASSERT_TRUE(map.ok()) << map.error();
    const auto& values = map.value();
    EXPECT_EQ(std::any_cast<std::string>(values.at("af_status")), "Organic");
    EXPECT_TRUE(std::any_cast<bool>(values.at("is_first_launch")));
    EXPECT_EQ(std::any_cast<std::int64_t>(values.at("clicks")), 3);
    EXPECT_DOUBLE_EQ(std::any_cast<double>(values.at("cost")), 0.5);
    EXPECT_FALSE(values.at("media_source").has_value());
    EXPECT_EQ(std::any_cast<std::string>(values.at("extra")), R"({"a":[1,2]})");

    // The top level has to be a JSON object; an array or a bare string fails although it is valid
    // JSON.
    for (const char* bad : {"", "not json", "[1, 2]", "\"text\"", "{\"a\": "}) {
        EXPECT_FALSE(LocalAttributionSdk::ConversionDataToMap(bad).ok()) << bad;
    }
    // This is a well-formed object with one very long string, so it is refused for its size alone.
    EXPECT_FALSE(LocalAttributionSdk::ConversionDataToMap("{\"a\": \"" + std::string(70000, 'x') + "\"}").ok());
}

}  // namespace
}  // namespace platform
