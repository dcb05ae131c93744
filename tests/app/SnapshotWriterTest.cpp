// The snapshot writer: its files are the bytes the texture's own PNG encoder gives, every
// picture handed over is on disk once the writer is gone, and a picture that cannot be written
// is logged without stopping those after it.
#include "app/SnapshotWriter.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/log/Debug.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Files.h"
#include "tests/support/TempFolder.h"

namespace hole {
namespace {

using engine::testing::TempFolder;

// A picture whose every pixel differs from its neighbours, so a row written out of order or
// upside down shows.
SnapshotPicture Gradient(int width, int height, std::uint8_t seed) {
    SnapshotPicture p{width, height, {}, std::nullopt};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.push_back(engine::Color32(static_cast<std::uint8_t>(x * 7 + seed), static_cast<std::uint8_t>(y * 5),
                                               static_cast<std::uint8_t>(x ^ y), 255));
    return p;
}

std::vector<std::uint8_t> EncodedByTheTexture(const SnapshotPicture& p) {
    auto texture = std::make_unique<engine::Texture2D>(p.width, p.height, engine::TextureFormat::RGBA32, false);
    texture->SetPixels32(p.pixels);
    return texture->EncodeToPNG();
}

TEST(SnapshotWriterTest, EveryPictureIsWrittenByTheEndAsTheTextureEncodesIt) {
    const TempFolder folder("hole-snapshot-writer");
    std::vector<SnapshotPicture> pictures;
    for (std::uint8_t i = 0; i < 6; ++i) pictures.push_back(Gradient(37 + i, 21, static_cast<std::uint8_t>(i * 40)));
    // A plain file where a folder is needed: nothing can be written below it.
    ASSERT_TRUE(engine::Files::WriteBytes(folder / "blocker", std::vector<std::uint8_t>{1}));
    engine::LogCapture log;
    {
        SnapshotWriter writer;
        for (std::size_t i = 0; i < pictures.size(); ++i)
            writer.Write(folder / ("shot-" + std::to_string(i) + ".png"), pictures[i]);
        // A file that cannot be written: logged, and the pictures after it still come.
        writer.Write(folder / "blocker" / "shot.png", pictures[0]);
        writer.Write(folder / "after.png", pictures[1]);
        // A picture whose pixels do not fill its size is refused by the encoder.
        writer.Write(folder / "short.png", SnapshotPicture{4, 4, {engine::Color32(0, 0, 0, 255)}, std::nullopt});
    }  // the writer's end waits for the last one
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        auto bytes = engine::Files::ReadBytes(folder / ("shot-" + std::to_string(i) + ".png"));
        ASSERT_TRUE(bytes.ok()) << i;
        EXPECT_EQ(bytes.value(), EncodedByTheTexture(pictures[i])) << i;
    }
    auto after = engine::Files::ReadBytes(folder / "after.png");
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after.value(), EncodedByTheTexture(pictures[1]));
    EXPECT_EQ(log.Count(engine::LogType::Error, "blocker/shot.png not written"), 1) << "the unwritable file is named";
    EXPECT_EQ(log.Count(engine::LogType::Error, "short.png not encoded"), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "short.png"));
}

TEST(SnapshotWriterTest, FlushWaitsForWhatWasHandedOver) {
    const TempFolder folder("hole-snapshot-flush");
    SnapshotWriter writer;
    EXPECT_EQ(writer.pending(), 0u);
    writer.Flush();  // nothing handed over: returns at once
    writer.Write(folder / "one.png", Gradient(64, 64, 1));
    writer.Flush();
    EXPECT_EQ(writer.pending(), 0u);
    EXPECT_TRUE(std::filesystem::exists(folder / "one.png"));
}

}  // namespace
}  // namespace hole
