// UIDrawList, UIRasterizer and ScreenRenderer: the interface model drawn into pixels.

#include "engine/ui/UIDrawList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/PixelTarget.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Objects.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ScreenRenderer.h"
#include "engine/ui/UIRectMask.h"
#include "engine/ui/UIText.h"
#include "tests/engine/ui/UIFixture.h"

namespace engine::testing {
namespace {

constexpr Color32 kBlack{0, 0, 0, 255};
constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kBlue{0, 0, 255, 255};
constexpr Color32 kGreen{0, 255, 0, 255};

// The box around every pixel that differs from black, in target pixels.
struct Ink {
    // The box starts inverted so that the first inked pixel sets all four bounds. Bounds are
    // inclusive. With no ink they keep these start values, so check any() before trusting them.
    int xMin = 1 << 30, yMin = 1 << 30, xMax = -1, yMax = -1, count = 0;
    bool any() const { return count > 0; }
};

// Scans the whole target and gathers the non-black pixels whose centres lie in the given rect. The
// default rect is larger than any target used here, so it leaves nothing out.
Ink InkOf(const RenderTexture& t, Rect within = Rect(0, 0, 1e9f, 1e9f)) {
    Ink ink;
    for (int y = 0; y < t.height(); ++y) {
        for (int x = 0; x < t.width(); ++x) {
            if (!within.Contains({x + 0.5f, y + 0.5f})) continue;
            const Color32 c = t.GetPixel(x, y);
            // Alpha is ignored: black counts as background whatever its alpha, so things to be
            // measured must be drawn in another colour.
            if (c.r == 0 && c.g == 0 && c.b == 0) continue;
            ink.xMin = std::min(ink.xMin, x);
            ink.xMax = std::max(ink.xMax, x);
            ink.yMin = std::min(ink.yMin, y);
            ink.yMax = std::max(ink.yMax, y);
            ++ink.count;
        }
    }
    return ink;
}

// Shrinks the fixture's screen to 400x400, the default target size, so that element rects can be
// compared with pixel coordinates directly.
class UIDrawListTest : public UIFixture {
protected:
    UIDrawListTest() {
        Screen::SetResolution(400, 400);
        // The canvas was set up for the fixture's larger screen and has to be refreshed after the
        // resolution changes, before elements are placed in it.
        canvas->Refresh();
    }

    // The interface alone (no camera: black under it) at the target's size.
    std::shared_ptr<RenderTexture> Draw(int width = 400, int height = 400) {
        // Each call gets its own target, so a test can change elements and compare a new drawing
        // with an earlier one.
        auto target = std::make_shared<RenderTexture>(width, height, 24);
        ScreenRenderer renderer;
        renderer.Render(target, nullptr);
        return target;
    }

    // An image without a sprite fills its whole rect with its colour. The rect is in screen pixels
    // even when a parent is given.
    UIImage* Solid(const std::string& name, Rect rect, Color color, Transform* parent = nullptr) {
        UIImage* image = Image(name, rect, parent);
        image->color = color;
        return image;
    }

    UIText* Label(const std::string& text, Rect rect, TextAnchor alignment, int size = 32) {
        UIText* label = Element("Label", rect)->AddComponent<UIText>();
        label->text = text;
        label->fontSize = size;
        label->alignment = alignment;
        return label;
    }

    // The text tests measure real glyph ink, so they skip themselves unless both default fonts are
    // available.
    static bool HaveFont() { return Font::Default(false).available() && Font::Default(true).available(); }
};

TEST_F(UIDrawListTest, LaterElementsAndHigherCanvasesDrawOnTopAndHiddenOnesNotAtAll) {
    Solid("Red", {0, 0, 200, 200}, Color::red());
    Solid("Blue", {100, 100, 200, 200}, Color::blue());
    // Three ways of not being drawn, each in its own corner of the screen: an inactive object, a
    // disabled component and a colour with zero alpha.
    Solid("Hidden", {0, 300, 100, 100}, Color::green())->sceneObject()->SetActive(false);
    Solid("Disabled", {300, 0, 100, 100}, Color::green())->SetEnabled(false);
    Solid("Clear", {300, 300, 100, 100}, Color(0, 1, 0, 0));
    // A canvas enabled later but sorted lower is drawn first, under the red and blue.
    SceneObject* below = UI::CreateElement("Below");
    auto* lower = below->AddComponent<Canvas>();
    lower->scaleMode = CanvasScaleMode::ConstantPixelSize;
    lower->sortingOrder = -1;
    // Refresh comes before the green image is added, because Element reads the parent's world rect
    // to work out the child's anchored position.
    lower->Refresh();
    Solid("Green", {50, 50, 100, 100}, Color::green(), below->transform());

    auto t = Draw();
    EXPECT_EQ(t->GetPixel(10, 10), kRed);
    EXPECT_EQ(t->GetPixel(60, 60), kRed);     // the lower canvas's green is under the red
    EXPECT_EQ(t->GetPixel(150, 150), kBlue);  // the later sibling on top
    EXPECT_EQ(t->GetPixel(250, 250), kBlue);
    // The probes for the inactive, the disabled and the transparent image, in that order.
    EXPECT_EQ(t->GetPixel(50, 350), kBlack);
    EXPECT_EQ(t->GetPixel(350, 50), kBlack);
    EXPECT_EQ(t->GetPixel(350, 350), kBlack);
    // Edges: a pixel is covered when its centre is inside.
    EXPECT_EQ(t->GetPixel(199, 10), kRed);
    // The red ends at x = 200: pixel 199 has its centre at 199.5, inside, and pixel 200 at 200.5,
    // outside.
    EXPECT_EQ(t->GetPixel(200, 10), kBlack);
}

TEST_F(UIDrawListTest, MasksClipTheirChildrenAndGroupsFadeThem) {
    // The frame is fully transparent, so it adds no ink of its own, but its mask still clips the
    // children to x from 100 to 200.
    UIImage* frame = Solid("Frame", {100, 100, 100, 100}, Color(0, 0, 0, 0));
    frame->sceneObject()->AddComponent<UIRectMask>();
    Solid("Bar", {50, 120, 300, 20}, Color::red(), frame->transform());
    UIImage* faded = Solid("Faded", {0, 300, 100, 100}, Color::white());
    faded->sceneObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;

    auto t = Draw();
    // The window takes rows 110 to 149 only, which keeps the faded square higher up out of the
    // bar's box.
    const Ink bar = InkOf(*t, Rect(0, 110, 400, 40));
    EXPECT_EQ(bar.xMin, 100);
    EXPECT_EQ(bar.xMax, 199);
    const Color32 grey = t->GetPixel(50, 350);
    // White at half alpha over black is 127.5, so rounding either way is accepted.
    EXPECT_NEAR(grey.r, 128, 1);
    EXPECT_EQ(grey.r, grey.b);
}

TEST_F(UIDrawListTest, FilledImagesShowOnlyTheirPart) {
    UIImage* bar = Solid("Bar", {0, 0, 200, 100}, Color::white());
    bar->type = ImageType::Filled;
    bar->fillMethod = FillMethod::Horizontal;
    // A quarter of 200 pixels is 50, so the last filled column is 49.
    bar->SetFillAmount(0.25f);
    UIImage* dial = Solid("Dial", {200, 200, 200, 200}, Color::white());
    dial->type = ImageType::Filled;
    dial->fillMethod = FillMethod::Radial360;
    dial->fillOrigin = 2;  // from the top
    dial->fillClockwise = true;
    dial->SetFillAmount(0.25f);

    auto t = Draw();
    EXPECT_EQ(InkOf(*t, Rect(0, 0, 200, 100)).xMax, 49);
    // A quarter clockwise from twelve o'clock: the upper right quarter only.
    EXPECT_NE(t->GetPixel(350, 350), kBlack);
    EXPECT_EQ(t->GetPixel(250, 350), kBlack);
    EXPECT_EQ(t->GetPixel(350, 250), kBlack);
    EXPECT_EQ(t->GetPixel(250, 250), kBlack);
    // An amount of zero must leave nothing, not even a thin sliver. The first target is already
    // drawn, so a new one is needed to see the change.
    dial->SetFillAmount(0.0f);
    EXPECT_FALSE(InkOf(*Draw(), Rect(200, 200, 200, 200)).any());
}

TEST_F(UIDrawListTest, SlicedSpritesKeepTheirCornersAndStretchTheMiddle) {
    // An 8x8 texture: a 2-pixel red border, green inside.
    auto texture = std::make_shared<Texture2D>(8, 8);
    // Every texel less than 2 from an edge is red, which matches the sprite border set below.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) texture->SetPixel32(x, y, (x < 2 || y < 2 || x >= 6 || y >= 6) ? kRed : kGreen);
    auto sprite = Sprite::Create(texture, Rect(0, 0, 8, 8), {0.5f, 0.5f});
    sprite->border = Vector4(2, 2, 2, 2);
    UIImage* panel = Image("Panel", {100, 100, 200, 100});
    panel->sprite = sprite;
    panel->type = ImageType::Sliced;

    auto t = Draw();
    // The border stays 2 pixels wide on a 200x100 panel. Plain stretching would make it 50 pixels
    // wide and 25 high, and (102, 102) would be red. The last two points check that the bottom and
    // left edges are stretched along their length.
    for (auto [x, y] : {std::pair{100, 100}, {101, 101}, {299, 199}, {200, 100}, {100, 150}})
        EXPECT_EQ(t->GetPixel(x, y), kRed) << x << "," << y;
    // The first and last points lie just inside the border: columns 298 and 299 are red again, so
    // 297 is the last green one.
    for (auto [x, y] : {std::pair{102, 102}, {200, 150}, {297, 197}}) EXPECT_EQ(t->GetPixel(x, y), kGreen) << x << "," << y;
}

TEST_F(UIDrawListTest, ACapturedFrameDrawsLaterWhatRenderDrewWhenItWasCaptured) {
    // A textured panel, a label and a solid, captured; then the texture's pixels change, the
    // panel goes and the label says something else before the frame is drawn.
    auto texture = std::make_shared<Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) texture->SetPixel32(x, y, (x + y) % 2 ? kRed : kGreen);
    UIImage* panel = Image("Panel", {40, 40, 160, 160});
    panel->sprite = Sprite::Create(texture, Rect(0, 0, 4, 4), {0.5f, 0.5f});
    // A second image with the same sprite, so the captured frame has one texture used by two
    // elements.
    Image("Again", {220, 40, 80, 80})->sprite = panel->sprite;
    UIText* label = Label("Go", {40, 240, 300, 100}, TextAnchor::MiddleCenter, 48);
    Solid("Faded", {0, 0, 400, 30}, Color(0, 0, 1, 0.5f));
    // The reference picture, drawn before anything changes.
    const std::shared_ptr<RenderTexture> rendered = Draw();

    ScreenRenderer renderer;
    ScreenFrame frame;
    // A false result does not mean an empty frame: the one filled here is drawn below and must
    // match the reference.
    EXPECT_FALSE(renderer.Capture(400, 400, nullptr, frame));
    // Overwrites the very texture the sprites share. The frame can match the reference only if it
    // does not read these pixels at draw time.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) texture->SetPixel32(x, y, kBlue);
    // The object is gone before the frame is drawn, so drawing must not depend on live elements.
    DestroyImmediate(panel->sceneObject());
    label->text = "Stop";
    std::vector<Color32> pixels;
    std::vector<float> depth;
    // Draw is static and gets only the frame and a target, with no access to the renderer that
    // captured it. The target writes into the two vectors, which must outlive the call.
    ScreenRenderer::Draw(frame, PixelTarget::Of(400, 400, pixels, &depth));
    EXPECT_TRUE(pixels == rendered->pixels());
    // The control for the check above: if the changes made no visible difference, the match would
    // prove nothing.
    EXPECT_FALSE(Draw()->pixels() == rendered->pixels()) << "the changes above show in a new frame";
}

TEST_F(UIDrawListTest, ASmallerTargetShowsTheSameLayoutScaled) {
    Solid("Red", {100, 200, 100, 100}, Color::red());
    // The screen stays 400x400 and only the target is halved, so x from 100 to 200 becomes 50 to
    // 100 and y from 200 to 300 becomes 100 to 150. The inclusive bounds end one pixel earlier.
    auto t = Draw(200, 200);
    const Ink ink = InkOf(*t);
    EXPECT_EQ(ink.xMin, 50);
    EXPECT_EQ(ink.xMax, 99);
    EXPECT_EQ(ink.yMin, 100);
    EXPECT_EQ(ink.yMax, 149);
}

TEST_F(UIDrawListTest, GraphicsOutsideEveryCanvasRideOnTheWorldUnderTheCanvases) {
    // A camera at the origin looking along +z; the canvas's elements are over the world's.
    SceneObject* eye = SceneObject::Create("Eye");
    auto* camera = eye->AddComponent<Camera>();
    // Black, because InkOf treats every other colour as ink and would count the background.
    camera->backgroundColor = Color::black();
    camera->clearFlags = CameraClearFlags::SolidColor;
    // Creates plain scene objects with no canvas above them, which makes their images part of the
    // world. No size is set, so the default one applies.
    auto worldImage = [&](const std::string& name, Vector3 at, Color color) {
        SceneObject* o = SceneObject::Create(name);
        o->transform()->SetPosition(at);
        o->AddComponent<UIImage>()->color = color;
    };
    worldImage("Ahead", {0, 0, 10}, Color::red());
    worldImage("Behind", {0, 0, -10}, Color::green());
    Solid("Over", {150, 150, 20, 20}, Color::blue());

    auto target = std::make_shared<RenderTexture>(400, 400, 24);
    ScreenRenderer renderer;
    renderer.Render(target, camera);
    // A box of kWorldElementSize reference units (here pixels) around the screen's centre.
    EXPECT_EQ(target->GetPixel(200, 200), kRed);
    // The box covers pixels 150 to 249 on both axes: this one is just inside a corner, and 149 on
    // the next line is just outside.
    EXPECT_EQ(target->GetPixel(151, 249), kRed);
    EXPECT_EQ(target->GetPixel(149, 200), kBlack);
    EXPECT_EQ(target->GetPixel(160, 160), kBlue);
    // The blue square lies within the red box and adds no pixels to the count, so any ink from the
    // image behind the camera outside the box would show up here.
    EXPECT_EQ(InkOf(*target).count, 100 * 100);
    // Without a camera they are not drawn.
    EXPECT_EQ(InkOf(*Draw()).count, 20 * 20);
}

TEST_F(UIDrawListTest, TextInkLandsWhereTheAlignmentPutsIt) {
    if (!HaveFont()) GTEST_SKIP() << "the DejaVu fonts are not installed";
    struct Case {
        TextAnchor alignment;
        bool left, right, top, bottom;  // the ink hugs these sides of the rect
    };
    const Case cases[] = {
        {TextAnchor::UpperLeft, true, false, true, false},
        {TextAnchor::MiddleCenter, false, false, false, false},
        {TextAnchor::LowerRight, false, true, false, true},
    };
    // The rect spans x from 50 to 350 and y from 100 to 300, so the last pixels inside are 349 and
    // 299.
    const Rect rect(50, 100, 300, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        UIText* label = Label("Play", rect, c.alignment);
        const Ink ink = InkOf(*Draw());
        ASSERT_TRUE(ink.any());
        EXPECT_GE(ink.xMin, 50);
        EXPECT_LE(ink.xMax, 349);
        EXPECT_GE(ink.yMin, 100);
        EXPECT_LE(ink.yMax, 299);
        // Comparing with the flag checks both directions: ink must come close to a side marked
        // true and stay away from one marked false. Left means starting within 10 pixels of the
        // edge. Since y grows upwards, the top is the large y.
        EXPECT_EQ(ink.xMin < 60, c.left);
        EXPECT_EQ(ink.xMax > 339, c.right);
        EXPECT_EQ(ink.yMax > 280, c.top);
        EXPECT_EQ(ink.yMin < 112, c.bottom);
        if (!c.left && !c.right) {
            EXPECT_NEAR((ink.xMin + ink.xMax) / 2.0, 200.0, 3.0);
        }
        // The vertical tolerance is wider because the ink box depends on how far the letters reach
        // above and below the line.
        if (!c.top && !c.bottom) {
            EXPECT_NEAR((ink.yMin + ink.yMax) / 2.0, 200.0, 6.0);
        }
        // The label must go before the next case, or its ink would be merged into the next box.
        DestroyImmediate(label->sceneObject());
    }
}

TEST_F(UIDrawListTest, LongTextWrapsAtSpacesAndBoldIsHeavier) {
    if (!HaveFont()) GTEST_SKIP() << "the DejaVu fonts are not installed";
    UIText* label = Label("Swallow everything on the street", {100, 100, 200, 200}, TextAnchor::UpperLeft, 24);
    const Ink wrapped = InkOf(*Draw());
    EXPECT_LE(wrapped.xMax, 299);
    // Ink taller than 48 pixels cannot come from a single line at size 24.
    EXPECT_GT(wrapped.yMax - wrapped.yMin, 2 * 24);  // more than one line
    label->wrap = false;
    const Ink oneLine = InkOf(*Draw());
    EXPECT_GT(oneLine.xMax, 299);  // runs past the rect
    EXPECT_LT(oneLine.yMax - oneLine.yMin, 30);
    label->fontStyle = FontStyle::Bold;
    // Wrapping is still off, so the same single line is compared in both weights. Bold must cover
    // over a tenth more pixels.
    EXPECT_GT(InkOf(*Draw()).count, oneLine.count * 11 / 10);
}

TEST_F(UIDrawListTest, RichTextTagsStyleWhatFollowsAndUnknownTagsAreText) {
    if (!HaveFont()) GTEST_SKIP() << "the DejaVu fonts are not installed";
    TextLayoutSettings settings;
    // Two pixels per label unit: a size of 20 in a tag becomes 40 pixels, while untagged text
    // keeps these 20.
    settings.pixelSize = 20;
    settings.unitSize = 10;
    auto glyphs = LayoutText("<b>A</b><color=#FF0000>B</color><size=20>C</size><q>", {0, 0, 400, 100}, settings);
    std::u32string shown;
    for (const PlacedGlyph& g : glyphs) shown += g.codepoint;
    // Known tags leave no glyphs behind, while the unknown one is laid out character by character.
    EXPECT_EQ(shown, U"ABC<q>");
    EXPECT_TRUE(glyphs[0].bold);
    EXPECT_FALSE(glyphs[1].bold);
    EXPECT_EQ(Color32::FromColor(glyphs[1].color), kRed);
    EXPECT_EQ(glyphs[2].pixelSize, 40);  // the tag's size in the label's units, scaled
    // This is the "<" of the unknown tag. It follows the closing size tag, so it is back at the
    // base size.
    EXPECT_EQ(glyphs[3].pixelSize, 20);
    // Unclosed and malformed tags: drawn as written, nothing lost.
    settings.richText = true;
    shown.clear();
    for (const PlacedGlyph& g : LayoutText("<color=#GG0000>x<size=>", {0, 0, 400, 100}, settings)) shown += g.codepoint;
    // GG is not a hexadecimal number and the size has no value, so neither tag is applied and both
    // stay in the text.
    EXPECT_EQ(shown, U"<color=#GG0000>x<size=>");
    settings.richText = false;
    // With rich text off every character counts: 3 for the opening tag, 1 for x and 4 for the
    // closing tag.
    EXPECT_EQ(LayoutText("<b>x</b>", {0, 0, 400, 100}, settings).size(), 8u);
}

}  // namespace
}  // namespace engine::testing
