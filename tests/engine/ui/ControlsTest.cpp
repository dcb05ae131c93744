/*
 * Checks sliders, toggles, toggle groups and input fields, both by calling them from code and by
 * playing scripted pointer and key input through the engine. The controls are built on the
 * fixture's canvas and their callbacks append to local journals or counters, so a test can compare
 * the final state as well as which notifications came and in what order. Tests that use the
 * pointer first create an EventSystem, then queue the gesture on input and step frames, and read
 * the results after that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/ui/EventSystem.h"
#include "engine/ui/UIInputField.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UIToggle.h"
#include "tests/engine/ui/UIFixture.h"

namespace engine::testing {
namespace {

class ControlsTest : public UIFixture {};

TEST_F(ControlsTest, SliderClampsRoundsAndReportsOnlyRealChanges) {
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    };
    // NaN has its own case because it compares false with both bounds, so a clamp made of plain
    // comparisons could let it through. Here it must end at the lower bound, 0.
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f},
        {0, 1, false, 7.0f, 1.0f},
        {0, 1, false, -3.0f, 0.0f},
        {0, 10, true, 2.5f, 2.0f},  // halves go to the even neighbour
        {0, 10, true, 3.5f, 4.0f},
        {0, 10, true, 42.0f, 10.0f},
        {5, 1, false, 3.0f, 3.0f},  // a range given upside down still bounds the value
        {0, 1, false, std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max << " whole " << c.whole << " set " << c.set);
        auto* slider = UI::CreateElement("Slider", canvasObject->transform())->AddComponent<UISlider>();
        slider->minValue = c.min;
        slider->maxValue = c.max;
        slider->wholeNumbers = c.whole;
        std::vector<float> reported;
        // The callback refers to this pass's vector while the slider stays in the scene, so a
        // slider must not be changed after its own pass.
        slider->onValueChanged.Add([&](float v) { reported.push_back(v); });
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.expected);
        slider->SetValue(c.set);
        // Two equal calls may report once at most. Setting 0.25 changes the value and gives one
        // report, while -3 clamps to 0, where the new slider already stands, and gives none. Min
        // is used instead of c.min because the 5..1 range has its lower bound in max.
        EXPECT_EQ(reported.size(), slider->value() != Mathf::Min(c.min, c.max) ? 1u : 0u);
    }
}

TEST_F(ControlsTest, SliderWithoutNotifyIsSilentAndMovesItsFill) {
    auto* slider = Element("Slider", {100, 100, 400, 20})->AddComponent<UISlider>();
    RectTransform* fill = Rt(UI::CreateElement("Fill", slider->transform()));
    slider->fillRect = fill;
    int reports = 0;
    slider->onValueChanged.Add([&](float) { ++reports; });
    slider->SetValueWithoutNotify(0.25f);
    EXPECT_EQ(reports, 0);
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    // With a zero size delta the fill is exactly as large as the span the slider gives it: a
    // quarter of the slider's 400 is 100 wide, at the full height of 20.
    fill->SetSizeDelta({0, 0});
    ExpectRect(fill->worldRect(), {100, 100, 100, 20});
}

TEST_F(ControlsTest, SliderFollowsAPressAndDragAlongIt) {
    SceneObject::Create("Event System")->AddComponent<EventSystem>();
    auto* image = Image("Slider", {100, 100, 400, 20});
    auto* slider = image->sceneObject()->AddComponent<UISlider>();
    slider->maxValue = 100;
    slider->wholeNumbers = true;
    // The slider runs from x 100 to x 500. The press at 200 is a quarter of the way along, which
    // is 25 of 100, and the drag ends at 400, three quarters along, which is 75. One step delivers
    // just the press, so both values can be checked apart.
    input.Press({200, 110}).Drag({{200, 110}, {400, 110}}, 2).Release();
    engine.Step(1.0f / 60);
    EXPECT_FLOAT_EQ(slider->value(), 25.0f);
    engine.RunFrames(4, 1.0f / 60);
    EXPECT_FLOAT_EQ(slider->value(), 75.0f);
}

TEST_F(ControlsTest, ToggleNotifiesOnChangesOnlyAndNotWhenSetSilently) {
    auto* toggle = Image("Toggle", {0, 0, 100, 100})->sceneObject()->AddComponent<UIToggle>();
    UIImage* check = Image("Check", {0, 0, 100, 100}, toggle->transform());
    // The check mark has no state of its own: the toggle enables and disables it, and must do so
    // on the silent path as well.
    toggle->graphic = check;
    std::vector<bool> reported;
    toggle->onValueChanged.Add([&](bool on) { reported.push_back(on); });

    toggle->SetIsOn(true);
    toggle->SetIsOn(true);
    EXPECT_EQ(reported, std::vector<bool>{true});
    EXPECT_TRUE(check->enabled());
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(check->enabled());
    EXPECT_EQ(reported.size(), 1u);

    // A click through the event system flips it and reports.
    SceneObject::Create("Event System")->AddComponent<EventSystem>();
    // The toggle was last set to off silently, so the tap turns it on and adds a second true. The
    // false in between never reached the journal.
    input.Tap({50, 50});
    engine.RunFrames(3, 1.0f / 60);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(reported, (std::vector<bool>{true, true}));
}

TEST_F(ControlsTest, ToggleGroupKeepsOneOn) {
    auto* group = UI::CreateElement("Tabs", canvasObject->transform())->AddComponent<UIToggleGroup>();
    std::vector<UIToggle*> toggles;
    std::vector<std::string> journal;
    for (int i = 0; i < 3; ++i) {
        auto* t = UI::CreateElement("Tab", group->transform())->AddComponent<UIToggle>();
        t->SetGroup(group);
        // The index is captured by value because the callback runs after the loop variable is
        // gone.
        t->onValueChanged.Add([&journal, i](bool on) { journal.push_back(std::to_string(i) + (on ? " on" : " off")); });
        toggles.push_back(t);
    }
    toggles[0]->SetIsOn(true);
    toggles[2]->SetIsOn(true);
    // Switching on the third toggle makes the group switch off the first, and that "off" is
    // reported before the new "on". A listener therefore never hears of two toggles being on at
    // once.
    EXPECT_EQ(journal, (std::vector<std::string>{"0 on", "0 off", "2 on"}));
    // The last one on cannot switch itself off...
    toggles[2]->SetIsOn(false);
    // The refused change leaves the toggle on. Clearing the last one needs allowSwitchOff, set
    // below, and only then can the group have none on.
    EXPECT_TRUE(toggles[2]->isOn());
    // ...unless the group allows it.
    group->allowSwitchOff = true;
    toggles[2]->SetIsOn(false);
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(ControlsTest, InputFieldFiltersByContentTypeAndLimit) {
    struct Case {
        InputContentType type;
        int limit;
        const char* typed;
        const char* text;
        const char* displayed;
    };
    // The limit counts characters, not bytes: each \xC3\xA9 pair is one UTF-8 character of two
    // bytes, so a limit of 3 keeps five bytes, and the password of seven bytes shows six stars.
    // Rejected characters use up none of the limit, so "12x345" with limit 4 still gives "1234". A
    // minus counts only at the start and a decimal point only once.
    const Case cases[] = {
        {InputContentType::Standard, 0, "Hello, world", "Hello, world", "Hello, world"},
        {InputContentType::Standard, 5, "Hello, world", "Hello", "Hello"},
        {InputContentType::Standard, 3, "\xC3\xA9t\xC3\xA9s", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {InputContentType::IntegerNumber, 0, "-12a3-4", "-1234", "-1234"},
        {InputContentType::DecimalNumber, 0, "3.14.15", "3.1415", "3.1415"},
        {InputContentType::Alphanumeric, 0, "ab-12 c", "ab12c", "ab12c"},
        {InputContentType::Password, 0, "s3cr\xC3\xA9t", "s3cr\xC3\xA9t", "******"},
        {InputContentType::Pin, 4, "12x345", "1234", "****"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SceneObject* o = UI::CreateElement("Field", canvasObject->transform());
        auto* field = o->AddComponent<UIInputField>();
        auto* label = UI::CreateElement("Text", o->transform())->AddComponent<UIText>();
        field->textComponent = label;
        field->contentType = c.type;
        field->characterLimit = c.limit;
        // TypeText is ignored by a field without focus, so the field has to be activated first.
        field->ActivateInputField();
        field->TypeText(c.typed);
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(field->displayedText(), c.displayed);
        // The label receives the masked form, while text() keeps the real characters.
        EXPECT_EQ(label->text, c.displayed);
        // Setting the text from code obeys the same rules.
        field->SetText(c.typed);
        EXPECT_EQ(field->text(), c.text);
    }
}

TEST_F(ControlsTest, InputFieldReportsEditsAndSubmitsOnReturn) {
    SceneObject::Create("Event System")->AddComponent<EventSystem>();
    auto* field = Image("Field", {0, 0, 400, 80})->sceneObject()->AddComponent<UIInputField>();
    std::vector<std::string> journal;
    field->onValueChanged.Add([&](const std::string& t) { journal.push_back("changed " + t); });
    field->onSubmit.Add([&](const std::string& t) { journal.push_back("submit " + t); });
    field->onEndEdit.Add([&](const std::string& t) { journal.push_back("end " + t); });

    // This leaves no entry in the journal, which the full comparison below confirms.
    field->TypeText("ignored while not focused");
    input.Tap({100, 40});
    engine.RunFrames(3, 1.0f / 60);
    ASSERT_TRUE(field->isFocused());
    field->TypeText("ab");
    // From "ab", Backspace leaves "a", C makes it "ac", and Return submits the text, ends the edit
    // and drops the focus, in that order.
    input.PressKey(KeyCode::Backspace).PressKey(KeyCode::C).PressKey(KeyCode::Return);
    engine.RunFrames(8, 1.0f / 60);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(journal, (std::vector<std::string>{"changed ab", "changed a", "changed ac", "submit ac", "end ac"}));
    field->SetTextWithoutNotify("quiet");
    EXPECT_EQ(journal.size(), 5u);
}

}  // namespace
}  // namespace engine::testing
