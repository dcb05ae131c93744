// TypewriterText: how a label's text is revealed over unscaled time.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/TypewriterText.h"
#include "engine/ui/UIText.h"
#include "tests/support/EngineFixture.h"

namespace {

class TypewriterTextTest : public engine::testing::EngineFixture {
protected:
    TypewriterTextTest() {
        auto* object = engine::SceneObject::Create("Bubble");
        label = object->AddComponent<engine::UIText>();
        label->text = "old";
        player = object->AddComponent<engine::TypewriterText>();
        player->onTextShowed.Add([this] { ++showed; });
        engine.Step(0.0f);  // started
    }

    // The label after each of `frames` frames of `dt` seconds.
    std::vector<std::string> Reveal(int frames, float dt = 0.25f) {
        std::vector<std::string> seen;
        for (int i = 0; i < frames; ++i) {
            engine.Step(dt);
            seen.push_back(label->text);
        }
        return seen;
    }

    engine::UIText* label = nullptr;
    engine::TypewriterText* player = nullptr;
    int showed = 0;
};

TEST_F(TypewriterTextTest, RevealsWholeCharactersAtTheFieldsSpeed) {
    struct Case {
        const char* name;
        std::string text;
        float speed;
        bool richText;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {"two per frame", "abcde", 8.0f, true, {"ab", "abcd", "abcde", "abcde"}},
        // The fraction carries over: one character every other frame.
        {"slower than a frame", "abc", 2.0f, true, {"", "a", "a", "ab", "ab", "abc"}},
        // "é" and "€" are several bytes each and never appear halved.
        {"multibyte", "h\xC3\xA9\xE2\x82\xAC!", 4.0f, true, {"h", "h\xC3\xA9", "h\xC3\xA9\xE2\x82\xAC", "h\xC3\xA9\xE2\x82\xAC!"}},
        // Tags come whole with the character next to them; the closing tag ends the text.
        {"tags", "<b>Hi</b>!", 4.0f, true, {"<b>H", "<b>Hi", "<b>Hi</b>!"}},
        {"closing tag at the end", "<i>ok</i>", 4.0f, true, {"<i>o", "<i>ok</i>"}},
        {"tags as text", "<b>", 4.0f, false, {"<", "<b", "<b>"}},
        // A byte that is not UTF-8 counts as one character.
        {"broken byte", "a\xFFz", 4.0f, true, {"a", "a\xFF", "a\xFFz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showed = 0;
        label->richText = c.richText;
        player->charactersPerSecond = c.speed;
        player->ShowText(c.text);
        EXPECT_EQ(label->text, "");
        EXPECT_EQ(Reveal(static_cast<int>(c.frames.size())), c.frames);
        EXPECT_FALSE(player->isShowing());
        EXPECT_EQ(showed, 1);
    }
}

TEST_F(TypewriterTextTest, RunsOnUnscaledTimeAndRestartsOnANewText) {
    player->charactersPerSecond = 4.0f;
    engine::Time::SetTimeScale(0.0f);
    player->ShowText("first line");
    EXPECT_EQ(Reveal(2), (std::vector<std::string>{"f", "fi"}));
    EXPECT_TRUE(player->isShowing());

    // A new text replaces the one still being typed and starts from an empty label.
    player->ShowText("second");
    EXPECT_EQ(label->text, "");
    EXPECT_EQ(Reveal(1), std::vector<std::string>{"s"});
    EXPECT_EQ(showed, 0);
    engine::Time::SetTimeScale(1.0f);
}

TEST_F(TypewriterTextTest, ShowsAtOnceWithoutASpeedOrWhenSkipped) {
    for (float speed : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        showed = 0;
        player->charactersPerSecond = speed;
        player->ShowText("all at once");
        EXPECT_EQ(label->text, "all at once");
        EXPECT_FALSE(player->isShowing());
        EXPECT_EQ(showed, 1);
    }

    showed = 0;
    player->charactersPerSecond = 1.0f;
    player->ShowText("skip me");
    player->SkipTypewriter();
    EXPECT_EQ(label->text, "skip me");
    player->SkipTypewriter();
    Reveal(3);
    EXPECT_EQ(showed, 1);

    // Without a label there is nothing to write, but the text still runs its course.
    player->textLabel = {};
    engine::DestroyImmediate(label);
    label = nullptr;
    player->ShowText("no label");
    engine.RunFrames(40, 0.25f);
    EXPECT_EQ(showed, 2);
}

}  // namespace
