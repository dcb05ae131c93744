/*
 * Exercises the cached-download service end to end against a loopback HTTP server and a fresh data
 * folder for each fixture test. The usual path is to route a reply, initialize the service, ask
 * for an address at a version, and drain the main thread until a callback reports. The tests then
 * check the request object, the files on disk and the server's request count. Start-up cleanup is
 * tested by writing and ageing files before Initialize, because that call does the removing.
 * Naming, path, status and request-state rules are checked without the service running.
 */
#include "publisher/core/assets/AssetsService.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/MainThread.h"
#include "engine/log/Debug.h"
#include "engine/resources/Files.h"
#include "publisher/core/assets/AssetCache.h"
#include "publisher/core/assets/AssetFileDownloadRequest.h"
#include "publisher/core/assets/AssetRequest.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tests/publisher/core/config/ConfigTestFolders.h"
#include "tests/support/LoopbackServer.h"

namespace Mirelo::Assets {
namespace {

using engine::testing::LoopbackReply;
using engine::testing::LoopbackServer;
using namespace std::chrono_literals;

// A fresh data folder and configuration per test, the loopback server, and the outcome of the
// last temporary download.
class AssetsServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThread::SetMainThread();
        // The cache follows the engine's data folder unless the publisher's paths were cached.
        Mirelo::Application::CacheRuntimeValues({});
        // An empty configuration means the service runs on its defaults; a test that needs
        // configured resources packages its own before Initialize.
        folders.PackagePlain("{}");
    }
    void TearDown() override {
        // Some tests never initialize the service, so the call is guarded.
        if (service.IsInitialized()) service.Deinitialize();
    }

    std::filesystem::path Data(const std::string& relative) const { return folders.Data() / relative; }
    std::string ReadData(const std::string& relative) const {
        auto text = engine::Files::ReadText(Data(relative));
        // The placeholder turns a failed read into an ordinary text mismatch, so the failure
        // message shows that the file was absent instead of the test stopping on an empty result.
        return text ? text.value() : std::string("<missing>");
    }
    void WriteData(const std::string& relative, const std::string& text) const {
        // A fatal assertion returns only from this helper. The calling test goes on, so a failed
        // write is reported here first and may be followed by further failures there.
        ASSERT_TRUE(engine::Files::WriteText(Data(relative), text).ok());
    }
    // Sets both times of a data file to `age` ago.
    void SetAge(const std::string& relative, std::chrono::hours age) const {
        const auto when = std::chrono::system_clock::now() - age;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
        // utimensat takes the access time first and the modification time second. With both equal,
        // a file has the intended age whichever of the two the cache reads. Any later write to the
        // file would make it recent again, so tests call SetAge after WriteData.
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Data(relative).c_str(), times, 0), 0);
    }

    // Starts a temporary download and waits until one of its callbacks has run.
    std::shared_ptr<IAssetFileDownloadRequest> Download(
        const std::string& url, std::uint32_t version,
        std::int64_t maxFileBytes = IAssetsService::DefaultMaxTemporaryResourceBytes) {
        // The outcome must be cleared before the request is made, not after: a cache hit runs its
        // callback inside the call, and a later reset would wipe that result and let the wait run
        // to its limit. A leftover from an earlier download would end the wait too soon.
        finished = nullptr;
        succeeded = false;
        auto request = service.DownloadTemporaryResource(
            url, version, maxFileBytes, [this](float p) { lastProgress = p; },
            [this](const std::shared_ptr<IAssetFileDownloadRequest>& r) {
                succeeded = true;
                finished = r;
            },
            [this](const std::shared_ptr<IAssetFileDownloadRequest>& r) { finished = r; });
        // A fatal assertion can't be used in a function that returns a value, so after a timeout
        // the test continues with a null `finished`. Callers therefore assert on `succeeded` or
        // `finished` before they dereference it.
        EXPECT_TRUE(engine::testing::DrainUntil([this] { return finished != nullptr; }, 10s));
        return request;
    }

    // Members are destroyed in reverse order, so the service goes before the server and the
    // folders that it works with. Keep it declared after both.
    Testing::ConfigTestFolders folders;
    LoopbackServer server;
    AssetsService service;
    // Set by the success and the failure callback alike, which makes it the sign that a download
    // has ended; `succeeded` tells which of the two ran. Holding the pointer also keeps the
    // request alive for the checks that follow.
    std::shared_ptr<IAssetFileDownloadRequest> finished;
    bool succeeded = false;
    // Starts outside the 0 to 1 range, so a value of 1 proves that the progress callback ran.
    // Download doesn't reset it, so a test that checks it twice must do so itself.
    float lastProgress = -1.0f;
};

TEST(AssetCacheTest, TemporaryNamesComeFromTheFileNameAndAStableHash) {
    // The hash decides the names of files cached by earlier runs, so its values are pinned.
    EXPECT_EQ(AssetCache::UrlHash("a"), 372029373);
    EXPECT_EQ(AssetCache::UrlHash("ab"), 1093630535);
    EXPECT_EQ(AssetCache::UrlHash("https://cdn.example.com/ads/banner.png"), 1907270548);
    // The name is the last path segment without its extension, then an underscore and the hash of
    // the whole address. The real extension is added only when the reply's content type is known.
    EXPECT_EQ(AssetCache::TemporaryBaseName("https://cdn.example.com/ads/banner.png"), "Temp/banner_1907270548");

    // Both addresses end in the same file name and query, so only the host differs. The readable
    // part is "a" for both, without the query, and the hash alone keeps the two files apart.
    const std::string a = AssetCache::TemporaryBaseName("https://one.example.com/x/a.png?size=2");
    const std::string b = AssetCache::TemporaryBaseName("https://two.example.com/x/a.png?size=2");
    EXPECT_TRUE(a.starts_with("Temp/a_"));
    EXPECT_TRUE(b.starts_with("Temp/a_"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(AssetCache::TemporaryBaseName("https://h/x/video").starts_with("Temp/video_"));
    // Whatever the address holds, the name stays one plain name inside "Temp".
    for (const char* hostile : {"https://h/..", "https://h/a\\..\\..\\b", "https://h/%2e%2e%2f"}) {
        const std::string name = AssetCache::TemporaryBaseName(hostile);
        EXPECT_TRUE(AssetCache::AbsolutePath(name).ok()) << name;
        // "Temp/" is five characters long, so the search starts just after the folder's slash, and
        // any further slash would mean a nested path.
        EXPECT_EQ(name.find('/', 5), std::string::npos) << name;
    }
}

TEST(AssetCacheTest, StatusCodesOfTheDownloaderMapToAssetCodes) {
    // The pairs cover codes that pass through unchanged as well as codes that are folded: 2 and
    // the unlisted 7 become 1, and 102 becomes 100.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 1}, {100, 100}, {101, 101},
                                         {102, 100}, {400, 400}, {401, 401}, {500, 500}, {7, 1}};
    for (const auto& [downloader, asset] : cases)
        EXPECT_EQ(AssetsRequestStatusCode::AnalyzeFileDownloaderStatusCode(downloader), asset) << downloader;
    // The lookup is an exact match: a parameter after the type or different letter case gives no
    // extension, and such a file is then stored under its bare base name.
    EXPECT_EQ(ExtensionForContentType("image/jpeg"), ".jpg");
    EXPECT_EQ(ExtensionForContentType("image/png; charset=binary"), "");
    EXPECT_EQ(ExtensionForContentType("IMAGE/PNG"), "");
}

TEST_F(AssetsServiceTest, AMissDownloadsWithMetadataAndTheNextAskIsAHit) {
    server.Route("GET", "/ads/banner.png", LoopbackReply{200, "PNGDATA", "image/png"});
    service.Initialize();
    const std::string url = server.url("/ads/banner.png");
    const std::string base = AssetCache::TemporaryBaseName(url);

    Download(url, 1);
    // Stops here on failure, because the next lines dereference `finished`, which is certain to be
    // set only if the success callback ran.
    ASSERT_TRUE(succeeded);
    EXPECT_TRUE(finished->IsDone());
    EXPECT_EQ(finished->StatusCode(), AssetsRequestStatusCode::Success);
    EXPECT_EQ(finished->FileUrl(), url);
    EXPECT_EQ(finished->DownloadedFileLocation(), base + ".png");
    EXPECT_EQ(finished->DestinationPath(), Data(base + ".png").string());
    EXPECT_EQ(ReadData(base + ".png"), "PNGDATA");
    // The metadata is compared as text, so key order and the lack of spaces are part of what is
    // checked, not just the values.
    EXPECT_EQ(ReadData(base + ".meta"), R"({"fileVersion":1,"mimeType":"image/png","fileExtension":".png"})");
    // The content must end up only under the name with the extension; a copy left under the bare
    // base name would be a second file that the metadata doesn't point to.
    EXPECT_FALSE(std::filesystem::exists(Data(base)));
    EXPECT_FLOAT_EQ(lastProgress, 1.0f);

    // Served from the cache: at once, without a request, and with no downloaded location.
    lastProgress = -1.0f;
    bool hit = false;
    // Called directly instead of through Download, because nothing is drained before `hit` is
    // checked: the callback has to run before this call returns. That is also why the lambdas may
    // capture locals by reference.
    service.DownloadTemporaryResource(url, 1, [&](float p) { lastProgress = p; },
                                      [&](const std::shared_ptr<IAssetFileDownloadRequest>& r) {
                                          hit = true;
                                          EXPECT_EQ(r->DestinationPath(), Data(base + ".png").string());
                                          EXPECT_FALSE(r->DownloadedFileLocation().has_value());
                                      },
                                      nullptr);
    EXPECT_TRUE(hit);
    EXPECT_FLOAT_EQ(lastProgress, 1.0f);
    EXPECT_EQ(server.RequestCount("/ads/banner.png"), 1u);
    EXPECT_TRUE(service.IsTemporaryResourceUpToDate(url, 1));
    EXPECT_EQ(service.GetCachedTemporaryResourcePath(url), Data(base + ".png").string());
}

TEST_F(AssetsServiceTest, VersionsDecideBetweenCacheAndDownload) {
    server.Route("GET", "/v/clip.mp4", LoopbackReply{200, "MP4", "video/mp4"});
    service.Initialize();
    const std::string url = server.url("/v/clip.mp4");
    const std::string base = AssetCache::TemporaryBaseName(url);
    Download(url, 1);
    ASSERT_TRUE(succeeded);

    // The stored version is 1 and 2 is asked for, so the cached copy is too old and a second
    // request goes out. The new metadata replaces the old under the same base name, since the
    // version is no part of the name.
    Download(url, 2);
    ASSERT_TRUE(succeeded);
    EXPECT_EQ(server.RequestCount("/v/clip.mp4"), 2u);
    EXPECT_EQ(ReadData(base + ".meta"), R"({"fileVersion":2,"mimeType":"video/mp4","fileExtension":".mp4"})");
    EXPECT_TRUE(service.IsTemporaryResourceUpToDate(url, 2));

    engine::LogCapture capture;
    // Now the cache holds version 2 and only 1 is required. A newer copy is good enough: the ask
    // succeeds with a warning and the request count stays at 2.
    Download(url, 1);
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(server.RequestCount("/v/clip.mp4"), 2u);
    EXPECT_EQ(capture.Count(engine::LogType::Warning, "version is higher than required"), 1);
}

TEST_F(AssetsServiceTest, AnUnknownContentTypeIsStoredWithoutExtension) {
    server.Route("GET", "/blob", LoopbackReply{200, "BYTES", "application/octet-stream"});
    service.Initialize();
    const std::string url = server.url("/blob");
    const std::string base = AssetCache::TemporaryBaseName(url);

    Download(url, 1);

    ASSERT_TRUE(succeeded);
    // With an empty extension the stored file's name is exactly the base name. The metadata still
    // records the content type, and an empty extension counts as valid, so the file is found again
    // later.
    EXPECT_EQ(ReadData(base), "BYTES");
    EXPECT_EQ(ReadData(base + ".meta"),
              R"({"fileVersion":1,"mimeType":"application/octet-stream","fileExtension":""})");
    EXPECT_TRUE(service.IsTemporaryResourceUpToDate(url, 1));
}

TEST_F(AssetsServiceTest, AFailedDownloadKeepsNothingAndReportsItsCode) {
    server.Route("GET", "/gone.png", LoopbackReply{404, "no"});
    service.Initialize();
    const std::string url = server.url("/gone.png");
    const std::string base = AssetCache::TemporaryBaseName(url);

    Download(url, 1);

    EXPECT_FALSE(succeeded);
    ASSERT_NE(finished, nullptr);
    EXPECT_TRUE(finished->IsDone());
    EXPECT_FALSE(finished->IsSuccessful());
    // The request reports the asset code for a bad web request, not the server's 404.
    EXPECT_EQ(finished->StatusCode(), AssetsRequestStatusCode::BadWebRequest);
    EXPECT_FALSE(std::filesystem::exists(Data(base)));
    EXPECT_FALSE(std::filesystem::exists(Data(base + ".meta")));
    EXPECT_FALSE(service.GetCachedTemporaryResourcePath(url).has_value());
}

TEST_F(AssetsServiceTest, AnEmptyUrlFailsWithoutADownload) {
    service.Initialize();
    engine::LogCapture capture;

    Download("", 1);

    EXPECT_FALSE(succeeded);
    ASSERT_NE(finished, nullptr);
    // The status stays 0 although the request failed, so here only the failure callback and the
    // error text tell the outcome. Progress still goes to 1, which means that full progress
    // signals the end, not success.
    EXPECT_EQ(finished->StatusCode(), 0);
    EXPECT_EQ(finished->Error(), "Request failed during processing.");
    EXPECT_FLOAT_EQ(lastProgress, 1.0f);
    EXPECT_EQ(capture.Count(engine::LogType::Error, "Invalid url ``."), 1);
}

TEST_F(AssetsServiceTest, ADownloadRequestStartsOnlyOnce) {
    server.Route("GET", "/once.gif", LoopbackReply{200, "GIF", "image/gif"});
    // The request is created directly, without the service, and the path is given without an
    // extension; ".gif" is added from the reply's content type.
    auto request = AssetFileDownloadRequest::Create(server.url("/once.gif"), "Temp/once", 1, 2000);
    int successes = 0;
    request->StartDownload(nullptr, [&](const std::shared_ptr<IAssetFileDownloadRequest>&) { ++successes; }, nullptr);
    engine::LogCapture capture;
    // This second start has to come before anything is drained, while the first is still running.
    // The third start, below, comes after the request is done and gets a different message.
    // Neither reaches the server, so its count stays at 1.
    request->StartDownload();
    EXPECT_EQ(capture.Count(engine::LogType::Error, "The download process has already been started"), 1);

    ASSERT_TRUE(engine::testing::DrainUntil([&] { return request->IsDone(); }, 10s));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(request->DownloadedFileLocation(), "Temp/once.gif");
    request->StartDownload();
    EXPECT_EQ(capture.Count(engine::LogType::Error, "The download process has already been finalized."), 1);
    EXPECT_EQ(server.RequestCount("/once.gif"), 1u);
}

TEST_F(AssetsServiceTest, StartRemovesTemporaryFilesUnusedForLongerThanTheRetention) {
    WriteData("Temp/old_1.png", "old");
    WriteData("Temp/old_1.meta", R"({"fileVersion":1,"mimeType":"image/png","fileExtension":".png"})");
    WriteData("Temp/recent_2", "recent");
    WriteData("Temp/recent_2.meta", R"({"fileVersion":1,"mimeType":"","fileExtension":""})");
    // Only the content files are aged, while both metadata files have just been written. The old
    // metadata still has to go, so the content file's age decides for the pair. At 8 and 6 days
    // the two files lie on either side of the default retention.
    SetAge("Temp/old_1.png", 8 * 24h);
    SetAge("Temp/recent_2", 6 * 24h);
    engine::LogCapture capture;

    service.Initialize();

    EXPECT_FALSE(std::filesystem::exists(Data("Temp/old_1.png")));
    EXPECT_FALSE(std::filesystem::exists(Data("Temp/old_1.meta")));
    EXPECT_TRUE(std::filesystem::exists(Data("Temp/recent_2")));
    EXPECT_TRUE(std::filesystem::exists(Data("Temp/recent_2.meta")));
    // The folder stays because the recent pair is still in it; once its last file is deleted, the
    // folder goes too.
    EXPECT_TRUE(std::filesystem::is_directory(Data("Temp")));
    EXPECT_TRUE(capture.Contains("Removed unused assets temporary file from the cache: Temp/old_1.png"));
}

TEST_F(AssetsServiceTest, StartKeepsConfiguredResourcesAndRemovesTheRest) {
    folders.PackagePlain(R"({"CoreAssets": {"temporaryResourcesRetention": 7, "resources": [
        {"identifier": "logo"},
        {"identifier": "skins", "variants": [{"identifier": "hd"}, {"identifier": "sd"}]},
        {"identifier": "../outside"}
    ]}})");
    // SetUp has already packaged an empty configuration, so the new one has to be put in place and
    // the cached one dropped before Initialize reads it.
    ConfigTools::ResetConfigCache();
    const std::string pngMeta = R"({"fileVersion":1,"mimeType":"image/png","fileExtension":".png"})";
    WriteData("AssetBundles/logo.png", "logo");
    WriteData("AssetBundles/logo.meta", pngMeta);
    // A resource without variants is a file directly in "AssetBundles", while one with variants is
    // a folder holding a file for each. The "sd" variant is configured but has no file, which
    // start-up must accept.
    WriteData("AssetBundles/skins/hd", "hd");
    WriteData("AssetBundles/skins/hd.meta", R"({"fileVersion":1,"mimeType":"","fileExtension":""})");
    WriteData("AssetBundles/retired/pack", "old");
    WriteData("AssetBundles/retired/pack.meta", R"({"fileVersion":1,"mimeType":"","fileExtension":""})");
    engine::LogCapture capture;

    service.Initialize();

    EXPECT_TRUE(std::filesystem::exists(Data("AssetBundles/logo.png")));
    EXPECT_TRUE(std::filesystem::exists(Data("AssetBundles/skins/hd")));
    // Nothing in the configuration names "retired", so its pack is removed, and then the folder
    // that this leaves empty.
    EXPECT_FALSE(std::filesystem::exists(Data("AssetBundles/retired")));
    EXPECT_TRUE(capture.Contains("Removed undefined assets resource from the cache: AssetBundles/retired/pack"));
    EXPECT_GE(capture.Count(engine::LogType::Error, "\"../outside\" is not a plain name"), 1);
    ASSERT_NE(service.configNode(), nullptr);
    // The entry with the bad identifier is reported but not dropped from the configuration node,
    // so code that walks the resources must expect identifiers that give no valid path.
    EXPECT_EQ(service.configNode()->resources.size(), 3u);
}

// A download may write no more than its bound: past it, it fails as a save failure and leaves
// neither the file nor its partial copy in the cache.
TEST_F(AssetsServiceTest, ADownloadPastItsBoundFailsAndLeavesNothing) {
    server.Route("GET", "/big.mp4", LoopbackReply{200, std::string(64 * 1024, 'v'), "video/mp4"});
    service.Initialize();
    const std::string url = server.url("/big.mp4");
    // The reply is 65536 bytes and the bound 16384, so the limit is passed partway through the
    // body.
    Download(url, 1, 16 * 1024);
    ASSERT_NE(finished, nullptr);
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(finished->StatusCode(), AssetsRequestStatusCode::ResourceSaveFailed);
    // Either state of the folder is fine, but the existence check must come first, because
    // is_empty throws on a missing path.
    EXPECT_TRUE(!std::filesystem::exists(Data("Temp")) || std::filesystem::is_empty(Data("Temp")));

    // Within its bound the same file is fine.
    Download(url, 1);
    EXPECT_TRUE(succeeded);
}

// A program stopped during a download leaves its partial file; the next start removes it, and
// only it: a complete file and a partial file of a download of this process stay.
TEST_F(AssetsServiceTest, StartRemovesPartialFilesAnEarlierRunLeft) {
    // To be removed, a file needs both a partial name, with two numbers after ".part-", and some
    // age. This one has both, at one hour old.
    WriteData("Temp/video_7.part-123456-3", std::string(4096, 'x'));
    SetAge("Temp/video_7.part-123456-3", 1h);
    // Also has a partial name but was written just now, as the file of a running download would
    // be, so it must stay.
    WriteData("Temp/clip_8.part-99-1", "running");
    WriteData("Temp/clip_8.mp4", "done");
    WriteData("Temp/clip_8.meta", R"({"fileVersion":1,"mimeType":"video/mp4","fileExtension":".mp4"})");
    // The opposite case: old enough, but the text after ".part-" isn't a pair of numbers, so it is
    // not taken for a partial download.
    WriteData("Temp/notes.part-of-it", "not a partial download");
    SetAge("Temp/notes.part-of-it", 1h);

    service.Initialize();

    EXPECT_FALSE(std::filesystem::exists(Data("Temp/video_7.part-123456-3")));
    EXPECT_TRUE(std::filesystem::exists(Data("Temp/clip_8.part-99-1")));
    EXPECT_TRUE(std::filesystem::exists(Data("Temp/clip_8.mp4")));
    EXPECT_TRUE(std::filesystem::exists(Data("Temp/notes.part-of-it")));
}

// The temporary files together stay within the budget: at start and after each download, the
// files used longest ago go first, and the file just downloaded always stays.
TEST_F(AssetsServiceTest, TheTemporaryFilesStayWithinTheBudgetOldestUseFirst) {
    const std::string meta = R"({"fileVersion":1,"mimeType":"","fileExtension":""})";
    // Ages of 3, 2 and 1 hours fix the order of removal as a_1, b_2, c_3. Each file holds 4000
    // bytes, 12000 in all without the metadata.
    for (const auto& [name, hours] : {std::pair{"a_1", 3}, std::pair{"b_2", 2}, std::pair{"c_3", 1}}) {
        WriteData(std::string("Temp/") + name, std::string(4000, 'x'));
        WriteData(std::string("Temp/") + name + ".meta", meta);
        SetAge(std::string("Temp/") + name, std::chrono::hours(hours));
    }
    // Set before Initialize, since start-up already trims to the budget. Removing a_1 brings the
    // content down from 12000 to 8000 bytes, which fits in 10000, so the other two stay.
    service.SetTemporaryCacheBudgetBytes(10000);
    engine::LogCapture capture;
    service.Initialize();
    EXPECT_FALSE(std::filesystem::exists(Data("Temp/a_1")));
    EXPECT_FALSE(std::filesystem::exists(Data("Temp/a_1.meta")));
    EXPECT_TRUE(std::filesystem::exists(Data("Temp/b_2")));
    EXPECT_TRUE(std::filesystem::exists(Data("Temp/c_3")));
    EXPECT_TRUE(capture.Contains("Removed assets temporary file to keep the cache within 10000 bytes: Temp/a_1"));

    // With 6000 new bytes the content comes to 14000. Dropping b_2 leaves 10000 bytes of content
    // with metadata on top, and the test expects c_3 to go as well, so content that exactly fills
    // the budget isn't enough to keep it.
    server.Route("GET", "/new.png", LoopbackReply{200, std::string(6000, 'p'), "image/png"});
    const std::string url = server.url("/new.png");
    Download(url, 1);
    ASSERT_TRUE(succeeded);
    EXPECT_FALSE(std::filesystem::exists(Data("Temp/b_2")));
    EXPECT_FALSE(std::filesystem::exists(Data("Temp/c_3")));
    EXPECT_TRUE(service.IsTemporaryResourceUpToDate(url, 1));

    // A file larger than the whole budget is kept while it is the newest.
    service.SetTemporaryCacheBudgetBytes(100);
    // Asking for version 2 forces a real download, because version 1 is cached and would be a
    // plain hit. The 6000-byte file is far over the budget of 100 but must survive its own
    // trimming, or the caller would be given a path to a deleted file.
    Download(url, 2);
    ASSERT_TRUE(succeeded);
    EXPECT_TRUE(service.IsTemporaryResourceUpToDate(url, 2));
}

TEST(AssetsServiceCachePathTest, IdentifiersMustBePlainNames) {
    AssetsResource resource;
    resource.identifier = "skins";
    AssetsResourceVariant variant;
    EXPECT_EQ(AssetsService::GetVariantCachePath(resource, variant).value(), "AssetBundles/skins");
    variant.identifier = "hd";
    EXPECT_EQ(AssetsService::GetVariantCachePath(resource, variant).value(), "AssetBundles/skins/hd");
    for (const char* hostile : {"..", "a/b", "/etc", "", "a\\b"}) {
        // One identifier is bad at a time while the other stays valid, so each failure can come
        // only from the name under test. Both are back to valid values at the end of each round.
        resource.identifier = hostile;
        EXPECT_FALSE(AssetsService::GetVariantCachePath(resource, variant).ok()) << hostile;
        resource.identifier = "skins";
        variant.identifier = hostile;
        // An empty variant identifier means "no variant" and is allowed.
        if (*hostile != '\0') {
            EXPECT_FALSE(AssetsService::GetVariantCachePath(resource, variant).ok()) << hostile;
        }
        variant.identifier = "hd";
    }
}

TEST_F(AssetsServiceTest, DeletingATemporaryResourceRemovesFileMetadataAndEmptyFolders) {
    server.Route("GET", "/pic.jpg", LoopbackReply{200, "JPG", "image/jpeg"});
    service.Initialize();
    const std::string url = server.url("/pic.jpg");
    Download(url, 1);
    ASSERT_TRUE(succeeded);

    service.DeleteTemporaryResource(url);

    EXPECT_FALSE(service.IsTemporaryResourceUpToDate(url, 1));
    // The picture and its metadata were the only files in the folder, so the folder itself goes as
    // well.
    EXPECT_FALSE(std::filesystem::exists(Data("Temp")));
}

TEST_F(AssetsServiceTest, MetadataThatIsNotOursCountsAsMissing) {
    service.Initialize();
    const std::string url = "https://cdn.example.com/ads/banner.png";
    const std::string base = AssetCache::TemporaryBaseName(url);
    // The extension becomes part of a path, so one with slashes would lead out of the cache
    // folder. Version 9 would satisfy an ask for version 1, so the version is not what makes the
    // checks below fail. Nothing is downloaded here; the address only supplies a base name.
    WriteData(base + ".meta", R"({"fileVersion":9,"mimeType":"","fileExtension":"/../../../escape"})");

    EXPECT_FALSE(service.IsTemporaryResourceUpToDate(url, 1));
    EXPECT_FALSE(service.GetCachedTemporaryResourcePath(url).has_value());
}

TEST(AssetRequestTest, FinishAndCancelEndTheRequest) {
    AssetRequest failed;
    // No error or status was set beforehand, so finishing as failed fills in the general ones; a
    // failed request never ends without an error text.
    failed.Finish(false);
    EXPECT_TRUE(failed.IsDone());
    EXPECT_EQ(failed.Error(), "Unknown texture request error.");
    EXPECT_EQ(failed.StatusCode(), AssetsRequestStatusCode::UnknownError);
    EXPECT_FLOAT_EQ(failed.Progress(), 1.0f);

    AssetRequest idle;
    engine::LogCapture capture;
    // Cancelling a request that isn't downloading only logs a warning. It doesn't mark the request
    // as done, so the request isn't used up by the call.
    idle.CancelDownload();
    EXPECT_FALSE(idle.IsDone());
    EXPECT_EQ(capture.Count(engine::LogType::Warning, "Cannot cancel request which is currently not downloading"), 1);

    AssetRequest downloading;
    // Sets the state by hand, so that the cancel path can be tested without a server.
    downloading.SetState(AssetRequestState::Downloading);
    downloading.CancelDownload();
    EXPECT_TRUE(downloading.IsDone());
    EXPECT_EQ(downloading.StatusCode(), AssetsRequestStatusCode::ClientClosedRequest);
    EXPECT_EQ(downloading.Error(), "Client closed the request.");
    // A cancelled request returns to Idle, the same state that an unstarted one may have, so
    // IsDone is what tells the two apart.
    EXPECT_EQ(downloading.State(), AssetRequestState::Idle);
}

}  // namespace
}  // namespace Mirelo::Assets
