// Snapshots show the interface a player sees: in the menu, in a round and on the level-complete
// screen, the labels' text is drawn where the layout puts it. A snapshot is only captured in its
// frame and drawn later by the writer's worker: its file is the same bytes as the frame drawn
// there and then on the frame thread, however far the game has moved on meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameStatus.h"
#include "app/Host.h"
#include "app/SnapshotWriter.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Files.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenRenderer.h"
#include "engine/ui/UIText.h"
#include "framework/scene/CameraUtility.h"
#include "game/core/GameEvents.h"
#include "game/screens/UILevelCompleteScreen.h"
#include "game/screens/UITipScreens.h"
#include "game/screens/UIUpgradeFTUE.h"
#include "tests/support/TempFolder.h"

namespace hole {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 360;
constexpr int kHeight = 640;

// A label as the layout placed it when the snapshot was taken.
struct PlacedLabel {
    std::string text;
    engine::Rect screenRect;
    engine::Color color;
};

struct Moment {
    std::string file;
    std::vector<PlacedLabel> labels;
    // Captured only: drawn and written once the host has gone.
    std::optional<SnapshotPicture> picture;
    // The same frame drawn on the frame thread into a render texture, as PNG.
    std::vector<std::uint8_t> drawnThere;
};

Moment Take(const fs::path& folder, const std::string& name, const std::vector<std::string>& texts) {
    Moment m{(folder / (name + ".png")).string(), {}, TakeSnapshot(kWidth, kHeight), {}};
    EXPECT_TRUE(m.picture) << name;
    auto target = std::make_shared<engine::RenderTexture>(kWidth, kHeight, 24);
    EXPECT_TRUE(engine::ScreenRenderer().Render(target, CameraUtility::mainCamera()));
    auto png = engine::Texture2D::EncodePNG(kWidth, kHeight, target->pixels());
    EXPECT_TRUE(png.ok());
    if (png) m.drawnThere = png.value();
    for (engine::UIText* label : engine::FindObjectsOfType<engine::UIText>()) {
        if (!label->isActiveAndEnabled() || !label->canvas()) continue;
        if (std::find(texts.begin(), texts.end(), label->text) == texts.end()) continue;
        m.labels.push_back({label->text, static_cast<engine::RectTransform*>(label->transform())->worldRect(), label->color});
    }
    return m;
}

std::unique_ptr<engine::Texture2D> Load(const std::string& file) {
    auto bytes = engine::Files::ReadBytes(file);
    auto picture = std::make_unique<engine::Texture2D>(2, 2);
    EXPECT_TRUE(bytes.ok() && picture->LoadImage(bytes.value())) << file;
    return picture;
}

// The pixels of the label's colour inside its rect (mapped onto the snapshot), and the centre
// of those pixels. Every label here is centred in its rect.
void ExpectLabelDrawnInItsRect(const engine::Texture2D& picture, const PlacedLabel& label) {
    SCOPED_TRACE(label.text);
    const float sx = static_cast<float>(kWidth) / engine::Screen::width();
    const float sy = static_cast<float>(kHeight) / engine::Screen::height();
    const engine::Rect r = label.screenRect;
    const int x0 = static_cast<int>(r.xMin() * sx), x1 = static_cast<int>(r.xMax() * sx);
    const int y0 = static_cast<int>(r.yMin() * sy), y1 = static_cast<int>(r.yMax() * sy);
    auto isInk = [&](engine::Color c) {
        return std::abs(c.r - label.color.r) < 0.1f && std::abs(c.g - label.color.g) < 0.1f &&
               std::abs(c.b - label.color.b) < 0.1f;
    };
    int count = 0, outside = 0;
    double sumX = 0, sumY = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!isInk(picture.GetPixel(x, y))) continue;
            ++count;
            sumX += x + 0.5;
            sumY += y + 0.5;
        }
    }
    // Just outside the rect's left and right edges no ink of the label lies.
    for (int y = y0; y < y1; ++y) outside += isInk(picture.GetPixel(x0 - 2, y)) + isInk(picture.GetPixel(x1 + 1, y));
    EXPECT_GT(count, static_cast<int>(label.text.size()) * 2);
    EXPECT_LT(outside, (y1 - y0) / 2);
    if (count == 0) return;
    // Glyphs differ in weight, so the ink's centre is near the rect's, not on it.
    EXPECT_NEAR(sumX / count, (x0 + x1) / 2.0, (x1 - x0) * 0.2 + 2.0);
    EXPECT_NEAR(sumY / count, (y0 + y1) / 2.0, (y1 - y0) * 0.3 + 2.0);
}

TEST(SnapshotInterfaceTest, TheMenuARoundAndTheLevelCompleteScreenShowTheirLabelsWhereTheLayoutPutsThem) {
    engine::testing::TempFolder data;
    const engine::testing::TempFolder shots("hole-interface-snapshots");
    HostOptions options;
    options.autoplay = true;
    options.fast = true;
    options.rounds = 1;
    options.seed = 7;
    options.dataFolder = data.path();
    std::ostringstream out, err;
    Host host(options, out, err);
    std::vector<Moment> moments;
    std::int64_t menuFree = 0, playingSince = 0, completeSince = 0;
    host.SetFrameHook([&](std::int64_t frame, engine::DesktopWindow*) {
        // The menu once the first start's intro and walkthrough are over.
        const UIUpgradeFTUE* walkthrough = UIUpgradeFTUE::instance.Get();
        if (!menuFree && frame > 60 && ScreenFTUE::hasCompletedFTUE() && (!walkthrough || !walkthrough->showingFTUE))
            menuFree = frame;
        if (menuFree && frame == menuFree + 10) {
            EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
            moments.push_back(Take(shots.path(), "menu", {"DRAG TO PLAY", "Burger Street", "ATTEMPT: 1"}));
        }
        if (GameEvents::state == GameEvents::State::PLAYING && !playingSince) playingSince = frame;
        if (playingSince && frame == playingSince + 120)
            moments.push_back(Take(shots.path(), "play", {"Burger Street", "ATTEMPT: 1", "1", "2"}));
        UILevelCompleteScreen* complete = UILevelCompleteScreen::instance.Get();
        if (complete && complete->panel && complete->panel->activeInHierarchy() && !completeSince) completeSince = frame;
        if (completeSince && frame == completeSince + 30) {
            std::vector<std::string> texts;
            for (const auto& label : {complete->income, complete->winGems})
                if (label && label->isActiveAndEnabled()) texts.push_back(label->text);
            moments.push_back(Take(shots.path(), "complete", texts));
        }
    });
    ASSERT_EQ(host.Run(), Host::kExitOk) << err.str();
    ASSERT_EQ(moments.size(), 3u);
    {
        SnapshotWriter writer;
        for (Moment& m : moments)
            if (m.picture) writer.Write(m.file, std::move(*m.picture));
    }
    const std::size_t expected[] = {3, 4, 1};
    for (std::size_t i = 0; i < moments.size(); ++i) {
        SCOPED_TRACE(moments[i].file);
        auto bytes = engine::Files::ReadBytes(moments[i].file);
        ASSERT_TRUE(bytes.ok());
        EXPECT_TRUE(bytes.value() == moments[i].drawnThere) << "not the bytes of the frame drawn on the frame thread";
        auto picture = Load(moments[i].file);
        ASSERT_EQ(picture->width(), kWidth);
        EXPECT_EQ(moments[i].labels.size(), expected[i]);
        for (const PlacedLabel& label : moments[i].labels) ExpectLabelDrawnInItsRect(*picture, label);
    }
}

}  // namespace
}  // namespace hole
