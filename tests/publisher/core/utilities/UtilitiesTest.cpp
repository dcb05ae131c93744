/*
 * Exercises the publisher's helpers for files, text, lists, pools, ids, timing and platform names.
 * The file tests share a fixture that points the Application folders into a temporary folder and
 * captures the log, so a refusal shows as an empty result plus an error entry. The other tests
 * need no fixture and pass in their own callbacks where a result would depend on chance or on the
 * machine. Exceptions keeps a static throw flag, so tests that turn it on turn it off again before
 * they end.
 */
#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/math/Random.h"
#include "publisher/core/utilities/CryptographyUtility.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"
#include "publisher/core/utilities/ExtensionMethods.h"
#include "publisher/core/utilities/FileUtility.h"
#include "publisher/core/utilities/GoogleSheetsCache.h"
#include "publisher/core/utilities/ObjectPool.h"
#include "publisher/core/utilities/Performance.h"
#include "publisher/core/utilities/Platform.h"
#include "publisher/core/utilities/SimpleGuid.h"
#include "publisher/core/utilities/TextUtility.h"
#include "tests/support/TempFolder.h"

namespace Mirelo {
namespace {

namespace fs = std::filesystem;

class FileUtilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        Exceptions::SetThrowExceptions(false);
        // Only the streaming folder is made up front, because a test places a file there directly;
        // writes through FileUtility create the folders they need.
        fs::create_directories(root / "streaming");
        Application::CacheRuntimeValues({(root / "data").string(), (root / "persistent").string(),
                                         (root / "cache").string(), (root / "streaming").string(), true});
    }
    engine::testing::TempFolder root{"h4-files"};
    engine::LogCapture log;
};

TEST_F(FileUtilityTest, ResolvesPathsPerFolder) {
    EXPECT_EQ(FileUtility::GetGlobalPathToFile("a/b.json", TargetDirectory::PersistentDataPath),
              (root / "persistent").string() + "/a/b.json");
    EXPECT_EQ(FileUtility::GetGlobalPathToFile("/etc/x", TargetDirectory::Global), "/etc/x");
    // The address is built from the data folder, although reads of packaged files come from the
    // streaming folder.
    EXPECT_EQ(FileUtility::GetGlobalPathToFile("x", TargetDirectory::StreamingAssets),
              "jar:file://" + (root / "data").string() + "!/assets/x");
    // A value outside the enum yields an empty path and, with throwing off, one logged error
    // naming the argument.
    EXPECT_EQ(FileUtility::GetGlobalPathToFile("x", static_cast<TargetDirectory>(9)), "");
    EXPECT_EQ(log.Count(engine::LogType::Error, "targetDirectory"), 1);
}

TEST_F(FileUtilityTest, RefusesPathsThatLeaveTheirFolder) {
    // The list covers climbing out, absolute paths, backslashes, addresses with a protocol and the
    // empty path. In a/../../x the first step up only undoes a, and the second leaves the folder.
    for (const char* bad : {"../x", "a/../../x", "/abs", "a\\b", "..", "http://x/y", ""}) {
        EXPECT_FALSE(FileUtility::IsSafeRelativePath(bad)) << bad;
        EXPECT_EQ(FileUtility::GetGlobalPathToFile(bad, TargetDirectory::Cache), "") << bad;
        EXPECT_FALSE(FileUtility::WriteTextFile(bad, "x", TargetDirectory::Cache)) << bad;
    }
    // Two dots inside a longer name are no step up, so a..b is an ordinary folder name.
    EXPECT_TRUE(FileUtility::IsSafeRelativePath("AssetBundles/a..b/c"));
    EXPECT_TRUE(FileUtility::IsPlainName("file.meta"));
    EXPECT_FALSE(FileUtility::IsPlainName("dir/file"));
    // Seen from the cache folder, ../x is this very path, so a write that slipped through would
    // show here.
    EXPECT_FALSE(fs::exists(root / "x"));
}

TEST_F(FileUtilityTest, SymbolicLinksThatLeadOutOfTheFolderAreRefused) {
    fs::create_directories(root / "persistent" / "inside");
    fs::create_directories(root / "outside");
    // The text out/x.txt looks harmless by itself; only following the link shows that it ends
    // outside the persistent folder.
    fs::create_symlink(root / "outside", root / "persistent" / "out");
    fs::create_symlink(root / "persistent" / "inside", root / "persistent" / "in");

    EXPECT_EQ(FileUtility::GetGlobalPathToFile("out/x.txt", TargetDirectory::PersistentDataPath), "");
    EXPECT_FALSE(FileUtility::WriteTextFile("out/x.txt", "leak", TargetDirectory::PersistentDataPath));
    EXPECT_FALSE(fs::exists(root / "outside" / "x.txt"));
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the read is tried.
    std::ofstream(root / "outside" / "secret.txt") << "secret";
    EXPECT_EQ(FileUtility::ReadTextFile("out/secret.txt", TargetDirectory::PersistentDataPath), std::nullopt);
    // Resolving, writing and reading through the link are each refused, which gives at least three
    // entries.
    EXPECT_GE(log.Count(engine::LogType::Error, "leaves its folder"), 3);

    // A link that stays inside is an ordinary folder.
    EXPECT_TRUE(FileUtility::WriteTextFile("in/y.txt", "ok", TargetDirectory::PersistentDataPath));
    // Reading by the real folder name shows that the write through the link reached the same file.
    EXPECT_EQ(FileUtility::ReadTextFile("inside/y.txt", TargetDirectory::PersistentDataPath), "ok");
}

TEST_F(FileUtilityTest, FolderGettersHandOutReferencesThatKeepTheirValue) {
    const std::string& data = Application::DataPath();
    const std::string& persistent = Application::PersistentDataPath();
    const std::string& cache = Application::TemporaryCachePath();
    EXPECT_EQ(data, (root / "data").string());
    EXPECT_EQ(persistent, (root / "persistent").string());
    EXPECT_EQ(cache, (root / "cache").string());

    // A reference held while the paths are set again keeps naming what it named.
    Application::CacheRuntimeValues({"/elsewhere/data", "/elsewhere/persistent", "/elsewhere/cache", "", false});
    EXPECT_EQ(data, (root / "data").string());
    EXPECT_EQ(Application::DataPath(), "/elsewhere/data");
}

TEST_F(FileUtilityTest, WritesReadsMovesAndDeletes) {
    EXPECT_EQ(FileUtility::ReadTextFile("missing.txt", TargetDirectory::PersistentDataPath), std::nullopt);
    // A missing file is a normal answer when reading, not an error, so nothing is logged.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    // Neither the folders nor the persistent folder itself exist yet, so the write has to create
    // the whole chain. The text holds a two-byte UTF-8 character that must come back unchanged.
    ASSERT_TRUE(FileUtility::WriteTextFile("deep/dir/a.txt", "h\xC3\xA9", TargetDirectory::PersistentDataPath));
    EXPECT_EQ(FileUtility::ReadTextFile("deep/dir/a.txt", TargetDirectory::PersistentDataPath), "h\xC3\xA9");
    // The zero and 255 bytes would be lost if the data were handled as text ending at a zero.
    ASSERT_TRUE(FileUtility::WriteBinaryFile("b.bin", {0, 1, 255}, TargetDirectory::PersistentDataPath));
    EXPECT_EQ(FileUtility::ReadBinaryFile("b.bin", TargetDirectory::PersistentDataPath),
              (std::vector<std::uint8_t>{0, 1, 255}));

    // An occupied target is refused and both files stay, which the next move of b.bin relies on.
    EXPECT_FALSE(FileUtility::MoveFile("b.bin", "deep/dir/a.txt", TargetDirectory::PersistentDataPath));
    EXPECT_EQ(log.Count(engine::LogType::Error, "Cannot move file to the occupied path."), 1);
    EXPECT_TRUE(FileUtility::MoveFile("b.bin", "c/b.bin", TargetDirectory::PersistentDataPath));
    EXPECT_TRUE(FileUtility::FileExists("c/b.bin", TargetDirectory::PersistentDataPath));
    EXPECT_TRUE(FileUtility::DeleteFile("c/b.bin", TargetDirectory::PersistentDataPath));
    // The file is already gone, so the second delete reports false.
    EXPECT_FALSE(FileUtility::DeleteFile("c/b.bin", TargetDirectory::PersistentDataPath));
    // The folder still holds dir/a.txt, so the delete has to take the contents along.
    EXPECT_TRUE(FileUtility::DeleteDirectory("deep", TargetDirectory::PersistentDataPath));
    EXPECT_FALSE(FileUtility::DirectoryExists("deep", TargetDirectory::PersistentDataPath));
}

TEST_F(FileUtilityTest, PackagedFilesAreReadOnly) {
    std::ofstream(root / "streaming" / "p.txt") << "packaged";
    EXPECT_EQ(FileUtility::ReadTextFile("p.txt", TargetDirectory::StreamingAssets), "packaged");
    EXPECT_FALSE(FileUtility::WriteTextFile("p.txt", "x", TargetDirectory::StreamingAssets));
    EXPECT_FALSE(FileUtility::DeleteFile("p.txt", TargetDirectory::StreamingAssets));
    // Writing and deleting report different messages, so each is counted once.
    EXPECT_EQ(log.Count(engine::LogType::Error, "You can't write to Streaming assets in runtime!"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "You can't modify Streaming Assets in runtime!"), 1);
    EXPECT_TRUE(FileUtility::FileExists("p.txt", TargetDirectory::StreamingAssets));
}

TEST(FileUtilityPathsTest, CombineFixProtocolAndErrorCodes) {
    // The empty part is skipped and the slash after b is not doubled.
    EXPECT_EQ(FileUtility::CombinePath({"a", "", "b/", "c"}), "a/b/c");
    EXPECT_EQ(FileUtility::CombinePath({}), "");
    // The prefix ends in two slashes and the path starts with one, hence three; a path that
    // already has a protocol is left alone.
    EXPECT_EQ(FileUtility::FixPathFileProtocol("/x/y"), "file:///x/y");
    EXPECT_EQ(FileUtility::FixPathFileProtocol("jar:file://a!/b"), "jar:file://a!/b");
    // The code fills the low 16 bits under 0x80070000, so 0x70 becomes 0x80070070 and the way back
    // keeps only those low bits.
    EXPECT_EQ(FileUtility::GetHResultFromErrorCode(0x70), 0x80070070u);
    EXPECT_EQ(FileUtility::GetErrorCodeFromHresult(0x80070070u), 0x70u);
}

TEST(CryptographyUtilityTest, Md5) {
    EXPECT_EQ(CryptographyUtility::MD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(CryptographyUtility::MD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    const std::vector<std::uint8_t> bytes{'a', 'b', 'c'};
    // The explicit span picks the byte overload, which must give the same digest as the text abc.
    EXPECT_EQ(CryptographyUtility::MD5(std::span<const std::uint8_t>(bytes)), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(TextUtilityTest, CaseFormats) {
    const auto& c = engine::Culture::Invariant();
    EXPECT_EQ(TextUtility::ToCase("hello. WORLD", TextCaseFormat::SentenceCase, c), "Hello. World");
    // Outer spaces go, and the blank piece between two dots vanishes with its dot. The space
    // before two stays, while three had none and follows its dot directly.
    EXPECT_EQ(TextUtility::ToSentenceCase("  one. two.  .three.  ", ".", c), "One. Two.Three.");
    EXPECT_EQ(TextUtility::ToSentenceCase("", ".", c), "");
    EXPECT_EQ(TextUtility::ToCase("mIxEd", TextCaseFormat::UpperCase, c), "MIXED");
    EXPECT_EQ(TextUtility::ToCase("mIxEd", TextCaseFormat::Raw, c), "mIxEd");
    // A hyphen starts a new word too, and capitals inside a word are lowered, so QUICK becomes
    // Quick.
    EXPECT_EQ(TextUtility::ToCase("the QUICK fox-trot", TextCaseFormat::TitleCase, c), "The Quick Fox-Trot");
    // With throwing off the bad format would only be logged, so the flag is raised for this one
    // check.
    Exceptions::SetThrowExceptions(true);
    EXPECT_THROW(TextUtility::ToCase("x", static_cast<TextCaseFormat>(7), c), ArgumentOutOfRangeException);
    Exceptions::SetThrowExceptions(false);
}

TEST(TextUtilityTest, RightToLeftAndSmallHelpers) {
    EXPECT_TRUE(TextUtility::IsAnyCharacterRightToLeft("abc \xD7\xA9"));        // Hebrew shin
    EXPECT_TRUE(TextUtility::IsAnyCharacterRightToLeft("\xD8\xB9"));            // Arabic ain
    EXPECT_TRUE(TextUtility::IsAnyCharacterRightToLeft("\xE2\x80\x8F"));        // right-to-left mark
    EXPECT_TRUE(TextUtility::IsAnyCharacterRightToLeft("\xF0\x90\xA4\x80"));    // Phoenician, U+10900
    // These digits belong to Arabic text but are not right-to-left letters, so they do not count.
    EXPECT_FALSE(TextUtility::IsAnyCharacterRightToLeft("\xD9\xA1\xD9\xA2"));   // Arabic-Indic digits
    EXPECT_FALSE(TextUtility::IsAnyCharacterRightToLeft("plain \xC3\xA9"));
    {
        engine::LogCapture log;
        Exceptions::SetThrowExceptions(false);
        // A lone FF byte is not valid UTF-8: the answer is false, and the log shows the bytes in
        // hex, 61 for the letter a and then FF.
        EXPECT_FALSE(TextUtility::IsAnyCharacterRightToLeft("a\xFF"));
        EXPECT_EQ(log.Count(engine::LogType::Error, "Hex string dump:\n61 FF\n"), 1);
    }
    // The last two bytes are a no-break space, which is removed like the tab and the newline.
    EXPECT_EQ(TextUtility::RemoveWhitespaces(" a\tb\n c\xC2\xA0"), "abc");
    // The limit counts characters, not bytes: two characters are kept here, although they take
    // three bytes.
    EXPECT_EQ(TextUtility::Truncate("h\xC3\xA9llo", 2), "h\xC3\xA9");
    EXPECT_EQ(TextUtility::Truncate("hi", 5), "hi");
}

TEST(ExtensionMethodsTest, SwapShuffleAndPick) {
    std::vector<int> list{1, 2, 3};
    ExtensionMethods::Swap(list, 0, 3);  // an index equal to the count changes nothing
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));
    ExtensionMethods::Swap(list, 0, 2);
    EXPECT_EQ(list, (std::vector<int>{3, 2, 1}));

    // Fisher-Yates from the end: the draws are for n = 4, 3, 2.
    std::vector<int> draws;
    std::vector<int> deck{0, 1, 2, 3};
    // Always drawing 0 swaps the front with positions 3, 2 and 1 in turn: 0123 becomes 3120, then
    // 2130, then 1230.
    ExtensionMethods::Shuffle(deck, [&](int, int n) {
        draws.push_back(n);
        return 0;
    });
    EXPECT_EQ(draws, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(deck, (std::vector<int>{1, 2, 3, 0}));
    // The draw gets the count 3 and answers 2, the last index, where the swapped list holds 1.
    EXPECT_EQ(ExtensionMethods::PickRandom(list, [](int, int n) { return n - 1; }), 1);
    // The keys are the last digits 1, 1, 2, 1, 3, and the first value for each key is kept.
    EXPECT_EQ(ExtensionMethods::DistinctBy(std::vector<int>{1, 11, 2, 21, 3}, [](int v) { return v % 10; }),
              (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ExtensionMethods::Last(list), 1);
}

TEST(ObjectPoolTest, ReusesTheLastReturnedAndHonoursTheLimit) {
    int created = 0, destroyed = 0, reset = 0;
    // The final argument fills the pool with one element at once, so created is already 1 before
    // the first Get.
    ObjectPool<std::shared_ptr<int>> pool([&] { return std::make_shared<int>(++created); },
                                          [&](std::shared_ptr<int>&) { ++destroyed; },
                                          [&](std::shared_ptr<int>& e) { *e = 0, ++reset; }, 1);
    pool.SetMaximumInactiveElements(1);
    auto a = pool.Get();  // the populated one
    auto b = pool.Get();  // new
    EXPECT_EQ(created, 2);
    // If it were accepted, this element would take the only free place and raise the reset count
    // to three.
    pool.Release(std::make_shared<int>(9));  // not from the pool: ignored
    pool.Release(a);
    pool.Release(b);  // the limit is reached: destroyed
    EXPECT_EQ(destroyed, 1);
    // Both a and b were reset, so an element over the limit is reset as well as destroyed.
    EXPECT_EQ(reset, 2);
    EXPECT_EQ(pool.Inactive(), 1u);
    EXPECT_EQ(pool.Get(), a);
    EXPECT_EQ(pool.Active(), 1u);
    pool.Clear();
    // The pool held no inactive element when cleared, so the one still counted is a, which is in
    // use.
    EXPECT_EQ(pool.Count(), 1u);
}

TEST(SimpleGuidTest, CountsUpInTheAlphabet) {
    EXPECT_EQ(SimpleGuid::NextGuid(""), "0");
    // The alphabet runs from digits to capitals to small letters, so A follows 9 and z is the last
    // symbol.
    EXPECT_EQ(SimpleGuid::NextGuid("09"), "0A");
    EXPECT_EQ(SimpleGuid::NextGuid("0z"), "10");
    // When each place is at z there is nothing left to carry into, so the id grows by one place
    // and restarts at zeros.
    EXPECT_EQ(SimpleGuid::NextGuid("z"), "00");
    EXPECT_EQ(SimpleGuid::NextGuidOfLength("", 3), "000");
    EXPECT_EQ(SimpleGuid::FirstGuid(2), "00");
    // A fixed seed makes the random id the same on each run.
    engine::Random::InitState(7);
    const std::string id = SimpleGuid::NewGuid(12);
    EXPECT_EQ(id.size(), 12u);
    EXPECT_EQ(id.find_first_not_of(SimpleGuid::Alphabet), std::string::npos);

    Exceptions::SetThrowExceptions(true);
    // The second argument caps the length: z would need two places but may have only one. Below,
    // zz may grow to three.
    EXPECT_THROW(SimpleGuid::NextGuid("z", 1), InvalidOperationException);
    Exceptions::SetThrowExceptions(false);
    EXPECT_EQ(SimpleGuid::NextGuid("zz", 3), "000");
}

TEST(PerformanceTest, LogsMeasurementsAndUnknownKeys) {
    engine::LogCapture log;
    Performance::EndExecution("never");
    EXPECT_EQ(log.Count(engine::LogType::Log,
                        "Performance: The key \"never\" not being currently measured. ignoring"),
              1);
    Performance::StartExecution("load");
    Performance::EndExecution("load");
    // The expected text stops before the measured time, which differs from run to run.
    EXPECT_EQ(log.Count(engine::LogType::Log, "Performance: Execution of \"load\" took "), 1);
    // Starting below zero shows that the call really wrote a value.
    double seconds = -1;
    EXPECT_TRUE(Performance::TryGetExecutionTimeSeconds("load", seconds));
    EXPECT_GE(seconds, 0.0);
}

TEST(PlatformAndSheetsTest, NamesAndPreferredSheet) {
    // The reader stands in for the packaged resource; the line break after the number must not
    // spoil the match with Linux.
    Platform::SetResourceReader([](std::string_view) { return std::optional<std::string>("6\n"); });
    EXPECT_EQ(Platform::CurrentPlatformName(), "Linux");
    Platform::SetResourceReader([](std::string_view) { return std::optional<std::string>("x"); });
    EXPECT_EQ(Platform::CurrentPlatformName(), "Unknown");
    // The reader is static, so it is cleared here to keep it out of later tests.
    Platform::SetResourceReader({});

    GoogleSheetsCache cache;
    cache.preferredSheet = "b";
    // Without lists there is nothing to match, and the answer is empty. Afterwards b is found at
    // index 1, and the same index in the second list gives g2.
    EXPECT_EQ(cache.PreferredSheetGuid(), "");
    cache.sheetsNames = std::vector<std::string>{"a", "b"};
    cache.sheetsGuids = std::vector<std::string>{"g1", "g2"};
    EXPECT_EQ(cache.PreferredSheetGuid(), "g2");
}

}  // namespace
}  // namespace Mirelo
