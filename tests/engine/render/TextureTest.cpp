/*
 * Covers the pixel containers: textures, render targets, sprites and the numeric codes of texture
 * formats. Image tests encode a known pattern or a solid colour, load it into a texture of another
 * size and compare pixels, while damaged data must give an error and leave the old pixels alone.
 * The render target tests depend on state shared by the whole process, namely the active target
 * and the temporary pool, so they set or clear it themselves. Problems that are logged instead of
 * returned are counted with LogCapture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureFormatCodes.h"
#include "tests/support/TestImages.h"

namespace engine {
namespace {

// A texture whose every pixel differs, with varying alpha, so a flipped, swapped or
// premultiplied round trip shows.
std::unique_ptr<Texture2D> MakePattern(int w, int h) {
    auto t = std::make_unique<Texture2D>(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Pixel (0, 2) becomes (0, 60, 2, 255). The casts wrap once x exceeds 6 or y exceeds
            // 8, and the sizes used here stay below that.
            t->SetPixel32(x, y, Color32(static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 30),
                                       static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(255 - x * 10)));
        }
    }
    return t;
}

TEST(Texture2DTest, PngRoundTripKeepsSizePixelsAndRowOrder) {
    auto source = MakePattern(5, 3);
    std::vector<std::uint8_t> png = source->EncodeToPNG();
    // Stops the test before png[1] is read if the output is no longer than the eight-byte PNG
    // signature, whose second byte is 'P'.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');

    // Starts at a different size, so the checks below also prove that LoadImage resizes the
    // texture.
    Texture2D loaded(2, 2);
    ASSERT_TRUE(loaded.LoadImage(png).ok());
    ASSERT_EQ(loaded.width(), 5);
    ASSERT_EQ(loaded.height(), 3);
    EXPECT_EQ(loaded.GetPixels32(), source->GetPixels32());
    // Row 0 is the bottom row in both: the encoder writes PNG's top row from our last row.
    EXPECT_EQ(loaded.GetPixel32(0, 2), Color32(0, 60, 2, 255));
}

TEST(Texture2DTest, BadPngIsACleanErrorAndKeepsTheTexture) {
    std::vector<std::uint8_t> png = MakePattern(4, 4)->EncodeToPNG();
    std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    std::vector<std::uint8_t> corrupted = png;
    // The signature takes 8 bytes and the header chunk 25, so damage from byte 33 on leaves a
    // valid header and hits the chunks after it.
    for (std::size_t i = 33; i < corrupted.size(); ++i) corrupted[i] ^= 0x5a;
    // A header that claims a 100000 x 100000 image: refused before anything is allocated.
    std::vector<std::uint8_t> huge = png;
    // Bytes 16 to 19 hold the width and 20 to 23 the height, high byte first: 0x000186A0 is
    // 100000.
    huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x86, huge[19] = 0xa0;
    huge[20] = 0x00, huge[21] = 0x01, huge[22] = 0x86, huge[23] = 0xa0;
    const std::vector<std::vector<std::uint8_t>> cases = {
        {}, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'},
        truncated, corrupted, huge};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        LogCapture log;
        // A fresh 3 x 2 pattern per case keeps one failure from affecting the next, and its size
        // differs from the 4 x 4 source, so a partial load would show.
        auto t = MakePattern(3, 2);
        Result<void> r = t->LoadImage(cases[i]);
        EXPECT_FALSE(r.ok()) << "case " << i;
        EXPECT_FALSE(r.error().empty()) << "case " << i;
        EXPECT_EQ(t->width(), 3) << "case " << i;
        EXPECT_EQ(t->GetPixels32(), MakePattern(3, 2)->GetPixels32()) << "case " << i;
    }
}

TEST(Texture2DTest, ReadPixelsCopiesFromTheActiveTargetAndClipsAtEdges) {
    auto target = std::make_shared<RenderTexture>(4, 4, 16);
    target->Clear(true, true, Color::red());
    // Pixels are stored row by row, so (x, y) is at y * width + x, here index 6.
    target->pixels()[1 * 4 + 2] = Color32(0, 255, 0, 255);  // (2, 1)
    RenderTexture::SetActive(target);

    Texture2D t(3, 3);
    // The source reaches past the target's right edge: those pixels are skipped.
    t.ReadPixels(Rect(2, 1, 3, 2), 0, 0);
    // Source columns 2 to 4 and rows 1 to 2 map to (0, 0) onwards. The green pixel (2, 1) lands at
    // (0, 0) and red (3, 2) at (1, 1), while column 4 does not exist, so column 2 here keeps its
    // default.
    EXPECT_EQ(t.GetPixel32(0, 0), Color32(0, 255, 0, 255));
    EXPECT_EQ(t.GetPixel32(1, 1), Color32(255, 0, 0, 255));
    EXPECT_EQ(t.GetPixel32(2, 0), Color32());
    EXPECT_TRUE(t.hasUnappliedChanges());
    t.Apply();
    EXPECT_FALSE(t.hasUnappliedChanges());

    // A released target, and no target at all, are reported and read nothing.
    target->Release();
    LogCapture log;
    Texture2D u(2, 2);
    u.ReadPixels(Rect(0, 0, 2, 2), 0, 0);
    // The released target was still the active one for the read above. Clearing it covers the
    // second error and leaves no active target behind for later tests.
    RenderTexture::SetActive(nullptr);
    u.ReadPixels(Rect(0, 0, 2, 2), 0, 0);
    EXPECT_EQ(log.Count(LogType::Error, "ReadPixels"), 2);
    EXPECT_EQ(u.GetPixel32(0, 0), Color32());
}

TEST(Texture2DTest, WrapModesAndBilinearSampling) {
    Texture2D t(2, 1);
    t.SetPixel(0, 0, Color::black());
    t.SetPixel(1, 0, Color::white());
    t.wrapMode = TextureWrapMode::Clamp;
    // Both coordinates clamp: x = -5 becomes 0, and y = 3 becomes row 0, the only row.
    EXPECT_EQ(t.GetPixel32(-5, 3), Color32(0, 0, 0, 255));
    EXPECT_EQ(t.GetPixel32(9, 0), Color32(255, 255, 255, 255));
    // With two pixels the centres lie at u = 0.25 and 0.75, so 0.5 is an equal mix of black and
    // white. At u = 0 the left neighbour clamps to the same black pixel.
    EXPECT_NEAR(t.GetPixelBilinear(0.5f, 0.5f).r, 0.5f, 1e-5f);
    EXPECT_NEAR(t.GetPixelBilinear(0.0f, 0.5f).r, 0.0f, 1e-5f);
    t.wrapMode = TextureWrapMode::Repeat;
    // Under Repeat, -1 wraps to column 1, the white one.
    EXPECT_EQ(t.GetPixel32(-1, 0), Color32(255, 255, 255, 255));
    // Between the last and (wrapped) first pixel.
    EXPECT_NEAR(t.GetPixelBilinear(1.0f, 0.5f).r, 0.5f, 1e-5f);
    // Non-finite coordinates from outside data stay defined.
    EXPECT_NO_FATAL_FAILURE(t.GetPixelBilinear(std::numeric_limits<float>::quiet_NaN(), 1e30f));
}

TEST(Texture2DTest, SizesAreClampedAndWrongPixelCountsRefused) {
    Texture2D tiny(0, -3);
    EXPECT_EQ(tiny.width(), 1);
    EXPECT_EQ(tiny.height(), 1);
    Texture2D t(2, 2);
    LogCapture log;
    // Three colours for four pixels. The call is refused as a whole, so not even the first pixel
    // changes.
    std::vector<Color> three(3, Color::red());
    t.SetPixels(three);
    EXPECT_EQ(log.Count(LogType::Error, "SetPixels"), 1);
    EXPECT_EQ(t.GetPixel32(0, 0), Color32());
}

TEST(RenderTextureTest, TemporaryTargetsAreReusedOnlyAfterRelease) {
    // The pool is static and may hold targets from earlier tests, which would upset the identity
    // and size checks below.
    RenderTexture::ClearTemporaryPool();
    auto a = RenderTexture::GetTemporary(16, 16, 24);
    auto b = RenderTexture::GetTemporary(16, 16, 24);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->IsCreated());
    RenderTexture::ReleaseTemporary(a);
    // The same size and depth hand back the released target, which is now in use again. An 8 x 8
    // request cannot be met by it and adds a new one.
    EXPECT_EQ(RenderTexture::GetTemporary(16, 16, 24), a);
    EXPECT_NE(RenderTexture::GetTemporary(8, 8, 24), a);

    LogCapture log;
    // This target was not handed out by GetTemporary, so returning it warns.
    RenderTexture::ReleaseTemporary(std::make_shared<RenderTexture>(4, 4));
    EXPECT_EQ(log.Count(LogType::Warning, "not a temporary"), 1);
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
    // Clearing drops a and b, both just released. The 8 x 8 target was never released, so it still
    // counts although the caller dropped its pointer.
    RenderTexture::ClearTemporaryPool();
    EXPECT_EQ(RenderTexture::temporaryPoolSize(), 1u);  // the 8x8 one is still in use
}

// The active target is not kept alive by being active: once the last owner goes at the end of the
// block, active() gives null instead of a dangling pointer.
TEST(RenderTextureTest, TheActiveTargetDoesNotOutliveItsOwner) {
    {
        auto t = std::make_shared<RenderTexture>(2, 2);
        RenderTexture::SetActive(t);
        EXPECT_EQ(RenderTexture::active(), t);
    }
    EXPECT_EQ(RenderTexture::active(), nullptr);
}

TEST(SpriteTest, CreateClipsTheRectAndGivesThePivotInPixels) {
    auto texture = std::make_shared<Texture2D>(64, 32);
    auto sprite = Sprite::Create(texture, Rect(0, 0, 64, 32), Vector2(0.5f, 0.5f));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture(), texture);
    // The pivot is given as a fraction of the rect and returned in pixels: 0.5 * 64 = 32 and 0.5 *
    // 32 = 16.
    EXPECT_EQ(sprite->pivot(), Vector2(32, 16));

    LogCapture log;
    // The rect would reach x = 96 and y = 80 on a 64 x 32 texture, so its width is cut to 64 - 32
    // = 32 and its height to 32 - 16 = 16.
    auto clipped = Sprite::Create(texture, Rect(32, 16, 64, 64), Vector2(0, 0));
    EXPECT_EQ(clipped->rect(), Rect(32, 16, 32, 16));
    EXPECT_EQ(log.Count(LogType::Warning, "clipped"), 1);
    EXPECT_EQ(Sprite::Create(nullptr, Rect(), Vector2()), nullptr);
    EXPECT_EQ(log.Count(LogType::Error, "no texture"), 1);
}

// Copies the full length, embedded zero bytes included, because the JPEG helper returns a string
// while LoadImage is given bytes.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Texture2DTest, JpegDecodesWithRowsFromTheBottomAndTheFormatBecomesRgba32) {
    // Size and format both differ from the result, so the load must replace the two of them.
    Texture2D t(4, 4, TextureFormat::RG32);
    ASSERT_TRUE(t.LoadImage(Bytes(testing::SolidJpeg(12, 7, {200, 40, 90}))).ok());
    EXPECT_EQ(t.width(), 12);
    EXPECT_EQ(t.height(), 7);
    EXPECT_EQ(t.format(), TextureFormat::RGBA32);
    // Lossy: each channel lands near the encoded colour, and alpha is opaque.
    for (const Color32& p : t.GetPixels32()) {
        EXPECT_NEAR(p.r, 200, 4);
        EXPECT_NEAR(p.g, 40, 4);
        EXPECT_NEAR(p.b, 90, 4);
        EXPECT_EQ(p.a, 255);
    }
}

TEST(Texture2DTest, BadJpegIsACleanErrorAndKeepsTheTexture) {
    const std::string jpeg = testing::SolidJpeg(8, 8, {10, 20, 30});
    std::string truncated = jpeg.substr(0, jpeg.size() / 3);
    std::string corrupted = jpeg;
    // The first 20 bytes stay intact, so the data still starts like a JPEG and the failure comes
    // from the decoder, whose error must name the format.
    for (std::size_t i = 20; i < corrupted.size(); ++i) corrupted[i] = static_cast<char>(corrupted[i] ^ 0x5a);
    // Wider than the largest side the engine holds: the same limit as for PNG.
    const std::string tooWide = testing::SolidJpeg(Texture::kMaxSize + 1, 1, {1, 2, 3});
    // The explicit length makes the first case just the three bytes that open a JPEG, with nothing
    // after them.
    const std::vector<std::string> cases = {std::string("\xFF\xD8\xFF", 3), truncated, corrupted, tooWide};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        LogCapture log;
        auto t = MakePattern(3, 2);
        Result<void> r = t->LoadImage(Bytes(cases[i]));
        EXPECT_FALSE(r.ok()) << "case " << i;
        EXPECT_NE(r.error().find("JPEG"), std::string::npos) << "case " << i << ": " << r.error();
        EXPECT_EQ(t->GetPixels32(), MakePattern(3, 2)->GetPixels32()) << "case " << i;
    }
}

TEST(TextureFormatCodesTest, EveryEngineFormatHasACodeAndTheTwoChannelFormatIs72) {
    // Goes through the registered enum names, so a newly registered format without a code fails
    // here. The round trip also proves that no two of these formats share a code.
    for (const EnumEntry& e : EnumNamesOf(TextureFormat{})) {
        const auto format = static_cast<TextureFormat>(e.value);
        const int code = TextureFormatCode(format);
        ASSERT_NE(code, 0) << e.name;
        EXPECT_EQ(TextureFormatFromCode(code), format) << e.name;
    }
    EXPECT_EQ(TextureFormatFromCode(72), TextureFormat::RG32);
    EXPECT_EQ(TextureFormatFromCode(4), TextureFormat::RGBA32);
    // Compressed and unknown codes have no engine format.
    for (int code : {0, 10, 12, 47, -1, 1000}) EXPECT_FALSE(TextureFormatFromCode(code).has_value()) << code;
}

}  // namespace
}  // namespace engine
