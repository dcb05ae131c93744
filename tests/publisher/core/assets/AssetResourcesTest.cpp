// The configured resources of the asset service ("CoreAssets") and the texture and bundle
// loaders, on the program's own core, against a loopback server.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/resources/AssetBundle.h"
#include "engine/resources/Files.h"
#include "publisher/core/assets/AssetCache.h"
#include "publisher/core/assets/AssetsService.h"
#include "publisher/core/utilities/Errors.h"
#include "tests/publisher/core/consent/CoreServicesFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestImages.h"

namespace Mirelo::Assets {
namespace {

using engine::testing::LoopbackReply;

// Copies by range, so zero bytes inside an image survive.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Leaves the core unstarted until a test calls Start, so that routes, faults and files can be put
// in place before the service reads its configuration and looks at its cache.
class AssetResourcesTest : public Testing::CoreServicesFixture {
protected:
    // The core stops first, while bundles it may use are still there. Loaded bundles are
    // registered by name for the whole process, so one left over would make a later test's "Icons"
    // be refused.
    void TearDown() override {
        CoreServicesFixture::TearDown();
        engine::AssetBundle::UnloadAllAssetBundles();
    }

    // The resources (members of the "resources" list) on the loopback server's "/cdn/".
    void Start(const std::string& resources) {
        // The resources are pasted in as JSON text, separated by commas; an empty string gives an
        // empty list. Every severity is logged because several tests recognise the source of a
        // load by its log line.
        StartCore(ConfigWith(R"("CoreAssets": {"serverConfig": {"url": ")" + server.url("/cdn/") +
                             R"("}, "resources": [)" + resources + "]}, " +
                             Testing::LoggerShowsEverySeverity));
        // Cast to the concrete class to reach members such as configNode. The core owns the
        // service, so the pointer is borrowed and not deleted here.
        service = dynamic_cast<AssetsService*>(Core::Assets());
        ASSERT_NE(service, nullptr);
    }

    // Runs frames of 0.02 s until `done` holds, waiting for the loopback server's answers.
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return CoreServicesFixture::Pump(done, limit, 0.02);
    }
    void Write(const std::filesystem::path& path, const std::string& bytes) {
        ASSERT_TRUE(engine::Files::WriteBytes(path, Bytes(bytes)).ok());
    }
    // The writable folder, where the cache lies under "AssetBundles". Shipped below is the
    // packaged one, read as streaming assets.
    std::filesystem::path Data(const std::string& relative) { return Folders().Data() / relative; }
    std::filesystem::path Shipped(const std::string& relative) { return Folders().Assets() / relative; }

    engine::testing::LoopbackServer server;
    AssetsService* service = nullptr;
};

// Wraps bare JSON members, given without braces, as the default variant of one resource. Nothing
// is escaped, so the identifier must be valid inside a JSON string as it stands.
std::string Resource(const std::string& identifier, const std::string& variant) {
    return R"({"identifier": ")" + identifier + R"(", "defaultVariant": {)" + variant + "}}";
}

// ---- Lookup and addresses ----------------------------------------------------------------------

TEST(CombineUriTest, JoinsWithExactlyOneSlashAndRefusesAnEmptyBase) {
    EXPECT_EQ(AssetsService::CombineUri("https://cdn.example.com/assets///", "///images/logo.png"),
              "https://cdn.example.com/assets/images/logo.png");
    EXPECT_EQ(AssetsService::CombineUri("https://h", "a"), "https://h/a");
    try {
        AssetsService::CombineUri("", "a");
        FAIL() << "an empty base was accepted";
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Server url cannot be empty.");
    }
}

TEST_F(AssetResourcesTest, VariantsAreChosenByDefaultListInTheResourcesOwnOrderOrByName) {
    Start(Resource("plain", R"("serverRelativePath": "plain.png")") + R"(,
          {"identifier": "quality", "variants": [{"identifier": "hd", "serverRelativePath": "hd.png"},
                                                 {"identifier": "sd", "serverRelativePath": "sd.png"}]})");
    auto path = [&](const ResourceKey& key) { return service->GetCachedResourcePath(key); };
    // The cached name comes from the identifier and not from "plain.png". It has no extension
    // before a download; the test below sees "custom.png" after one.
    EXPECT_TRUE(path({"plain", std::nullopt}).ends_with("/AssetBundles/plain"));

    try {
        service->GetCachedResourcePath("quality");
        FAIL() << "a resource with variants and no default variant gave a path";
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Resource with identifier \"quality\" contains at least one variant. None from default "
                               "variants were found. Use GetVariant with variantName instead.");
    }
    // Both are defaults; the resource lists "hd" first.
    service->AddDefaultVariant("sd");
    service->AddDefaultVariant("hd");
    // Going by the order of the AddDefaultVariant calls would have given "sd".
    EXPECT_TRUE(service->GetCachedResourcePath("quality").ends_with("/AssetBundles/quality/hd"));
    // A variant named in the key is taken directly, without regard to the default list.
    EXPECT_TRUE(service->GetCachedResourcePath("quality", "sd").ends_with("/AssetBundles/quality/sd"));

    const std::pair<ResourceKey, std::string> unknown[] = {
        {{"missing", std::nullopt}, "Could not find resource named \"missing\" in Assets config."},
        {{"quality", "4k"}, "Variant with identifier \"4k\" does not exist in \"quality\" resource."},
    };
    // An unknown resource or variant is an error even for a plain question such as
    // IsResourceUpToDate, not a "no". ADD_FAILURE lets the second case run when the first one
    // fails.
    for (const auto& [key, message] : unknown) {
        try {
            service->IsResourceUpToDate(key);
            ADD_FAILURE() << message;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

TEST_F(AssetResourcesTest, ACustomServerIsUsedWhenItHasAnAddressAndTheDownloadFillsTheCache) {
    server.Route("GET", "/other/x.png", LoopbackReply{200, engine::testing::SolidPng(2, 2, {1, 2, 3}), "image/png"});
    // The address becomes "/other/x.png", one slash at the joint. The common server under "/cdn/"
    // has no route for this file, so success shows that the custom one was asked.
    Start(Resource("custom", R"("serverRelativePath": "/x.png", "customServerConfig": {"url": ")" +
                                 server.url("/other") + R"("})"));
    bool succeeded = false;
    float progress = 0.0f;
    service->DownloadResource(
        "custom", [&](float p) { progress = p; }, [&](const auto&) { succeeded = true; }, nullptr);
    // The download counts as running as soon as the call returns, before a frame has passed.
    EXPECT_TRUE(service->IsDownloadingResource("custom"));
    ASSERT_TRUE(Pump([&] { return succeeded; }));
    EXPECT_EQ(progress, 1.0f);
    EXPECT_FALSE(service->IsDownloadingResource("custom"));
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(engine::Files::IsFile(Data("AssetBundles/custom.png")));
    EXPECT_TRUE(service->IsResourceUpToDate("custom"));
    EXPECT_TRUE(service->GetCachedResourcePath("custom").ends_with("/AssetBundles/custom.png"));

    service->DeleteCachedResource("custom");
    EXPECT_FALSE(service->IsResourceUpToDate("custom"));
    // Deleting takes the emptied cache folder with it, so no file describing the deleted copy
    // stays behind either.
    EXPECT_FALSE(std::filesystem::exists(Data("AssetBundles")));
}

// ---- Loading textures ---------------------------------------------------------------------------

TEST_F(AssetResourcesTest, PngAndJpegFromTheServerLoadIntoTexturesAndDamagedBytesFailWith200) {
    server.Route("GET", "/cdn/logo.png", LoopbackReply{200, engine::testing::SolidPng(5, 3, {250, 10, 10}), "image/png"});
    server.Route("GET", "/cdn/photo.jpg",
                 LoopbackReply{200, engine::testing::SolidJpeg(9, 4, {10, 250, 10}), "image/jpeg"});
    // Begins with a correct PNG signature and then breaks off into text, so it has to fail in
    // decoding and not by its type or its HTTP status.
    server.Route("GET", "/cdn/broken.png", LoopbackReply{200, "\x89PNG\r\n\x1a\nnot really", "image/png"});
    Start(Resource("logo", R"("serverRelativePath": "logo.png")") + "," +
          Resource("photo", R"("serverRelativePath": "photo.jpg")") + "," +
          Resource("broken", R"("serverRelativePath": "broken.png")"));

    struct Case {
        const char* resource;
        int width, height;
        engine::Color32 colour;
    };
    for (const Case& c : {Case{"logo", 5, 3, {250, 10, 10, 255}}, Case{"photo", 9, 4, {10, 250, 10, 255}}}) {
        int finished = 0;
        auto request = service->LoadTexture(c.resource, [&](ITextureRequest&) { ++finished; });
        ASSERT_TRUE(Pump([&] { return request->IsDone(); })) << c.resource;
        ASSERT_TRUE(request->IsSuccessful()) << c.resource << ": " << request->Error();
        EXPECT_EQ(finished, 1);
        // A success reports 0 and not the HTTP status. The 200 further down goes with a failure:
        // the bytes arrived but were no usable picture.
        EXPECT_EQ(request->StatusCode(), 0);
        auto texture = request->LoadedTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width(), c.width);
        EXPECT_EQ(texture->height(), c.height);
        // JPEG is lossy, so the colours are compared within 4 steps.
        EXPECT_NEAR(texture->GetPixel32(0, 0).r, c.colour.r, 4) << c.resource;
        EXPECT_NEAR(texture->GetPixel32(0, 0).g, c.colour.g, 4) << c.resource;

        // The second load comes from the cache.
        engine::LogCapture log;
        // No frames are pumped here: a cached texture is finished before LoadTexture returns.
        auto again = service->LoadTexture(c.resource);
        EXPECT_TRUE(again->IsDone() && again->IsSuccessful()) << c.resource;
        EXPECT_TRUE(log.Contains(std::string("Loading resource \"") + c.resource + "\" from local cache..."));
    }
    // Four loads, two requests: each picture was fetched once.
    EXPECT_EQ(server.Requests().size(), 2u);

    auto broken = service->LoadTexture("broken");
    ASSERT_TRUE(Pump([&] { return broken->IsDone(); }));
    EXPECT_FALSE(broken->IsSuccessful());
    EXPECT_EQ(broken->StatusCode(), 200);
    EXPECT_EQ(broken->Error(), "Requested texture cannot be loaded. Make sure it is encoded as jpg or png.");
    EXPECT_EQ(broken->LoadedTexture(), nullptr);
}

TEST_F(AssetResourcesTest, ASecondLoadWhileTheVariantDownloadsEndsAtOnceWith402) {
    server.Route("GET", "/cdn/logo.png", LoopbackReply{200, engine::testing::SolidPng(2, 2, {1, 2, 3}), "image/png"});
    Start(Resource("logo", R"("serverRelativePath": "logo.png")"));
    auto first = service->LoadTexture("logo");
    EXPECT_EQ(first->State(), AssetRequestState::Downloading);
    // The request under way can be looked up by its resource, and it is the same object the first
    // caller holds.
    EXPECT_EQ(service->GetCurrentDownloadRequest("logo"), first);

    int secondFinished = 0;
    // A second load does not join the first. It gets a request of its own that has already failed,
    // with its callback run inside the call.
    auto second = service->LoadTexture("logo", [&](ITextureRequest&) { ++secondFinished; });
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(secondFinished, 1);
    EXPECT_EQ(second->StatusCode(), 402);
    EXPECT_EQ(second->Error(),
              "Another request is already downloading the resource variant. Check if any request is downloading the "
              "variant before starting the download. ");

    // The refused load does not disturb the first, which finishes normally and then frees the
    // variant for other loads.
    ASSERT_TRUE(Pump([&] { return first->IsDone(); }));
    EXPECT_TRUE(first->IsSuccessful());
    EXPECT_FALSE(service->IsDownloadingResource("logo"));
}

TEST_F(AssetResourcesTest, TheStopCancelsARunningDownloadOfAConfiguredResource) {
    server.Route("GET", "/cdn/logo.png", LoopbackReply{200, engine::testing::SolidPng(2, 2, {1, 2, 3}), "image/png"});
    // Holds the answer back for 5 s, so the download is surely still open when the core stops.
    engine::testing::LoopbackFault slow;
    slow.delay = std::chrono::seconds(5);
    server.SetFault("/cdn/logo.png", slow);
    Start(Resource("logo", R"("serverRelativePath": "logo.png")"));
    int finished = 0;
    auto request = service->LoadTexture("logo", [&](ITextureRequest&) { ++finished; });
    ASSERT_EQ(request->State(), AssetRequestState::Downloading);

    // The stop ends the request itself: it is done, with 499 and its callback run once, by the
    // time Deinitialize returns, without waiting for the server.
    Core::Deinitialize();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->StatusCode(), 499);
    EXPECT_EQ(finished, 1);
    // The download's own end, when it comes, changes nothing.
    Pump([&] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(finished, 1);
}

TEST_F(AssetResourcesTest, ATemporaryTextureDownloadsOnceAndThenComesFromTheCache) {
    server.Route("GET", "/cdn/icon.jpg", LoopbackReply{200, engine::testing::SolidJpeg(6, 6, {0, 0, 250}), "image/jpeg"});
    // No configured resources are needed, because a temporary texture is named by its full
    // address.
    Start("");
    const std::string url = server.url("/cdn/icon.jpg");
    auto first = service->LoadTemporaryTexture(url, 1);
    ASSERT_TRUE(Pump([&] { return first->IsDone(); }));
    ASSERT_TRUE(first->IsSuccessful()) << first->Error();
    EXPECT_EQ(first->GetTextureLoadArgs().Format, 72);
    EXPECT_EQ(first->LoadedTexture()->width(), 6);

    engine::LogCapture log;
    // The further arguments differ from the first call's, yet the same file is used: the server
    // still counts one request, and the load is finished on return.
    auto second = service->LoadTemporaryTexture(url, 1, 4, 1, true);
    EXPECT_TRUE(second->IsDone() && second->IsSuccessful());
    EXPECT_TRUE(log.Contains("Will load resource '" + url + "' from local cache"));
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(AssetResourcesTest, AShippedCopyOfAHigherVersionSatisfiesTheRequiredOneWithAWarning) {
    // Version 2 is shipped and 1 is required, so the copy is accepted, with a warning. No route
    // exists for "nowhere.png" and no request is made, so the picture can come from nowhere else.
    Write(Shipped("Shipped/logo.png"), engine::testing::SolidPng(3, 3, {7, 8, 9}));
    Start(Resource("shipped", R"("serverRelativePath": "nowhere.png", "requiredVersion": 1,
                                 "streamingAssetsPath": "Shipped/logo.png", "versionInStreamingAssets": 2)"));
    EXPECT_TRUE(service->IsResourceUpToDate("shipped"));
    engine::LogCapture log;
    auto request = service->LoadTexture("shipped");
    ASSERT_TRUE(request->IsDone());
    EXPECT_TRUE(request->IsSuccessful()) << request->Error();
    EXPECT_EQ(request->LoadedTexture()->width(), 3);
    EXPECT_TRUE(log.Contains("Resource \"shipped\" version in streaming assets is higher than required. It can cause "
                             "unexpected error in future updates."));
    EXPECT_TRUE(log.Contains("Loading resource \"shipped\" from streaming assets..."));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(AssetResourcesTest, ACopyUnderTheEarlierLayoutSurvivesTheStartAndMovesToTheNewPath) {
    // The earlier layout stored a file under its server path, here "images/logo.png"; the present
    // one uses the identifier, here "logo". The .meta file beside it carries the version and has
    // to move along.
    Write(Data("AssetBundles/images/logo.png"), engine::testing::SolidPng(4, 2, {1, 1, 1}));
    Write(Data("AssetBundles/images/logo.png.meta"), R"({"fileVersion":1,"mimeType":"","fileExtension":""})");
    Start(Resource("logo", R"("serverRelativePath": "/images/logo.png")"));
    // Checked before the first load, because the start must not throw the old file away: it is the
    // load that moves it.
    ASSERT_TRUE(engine::Files::IsFile(Data("AssetBundles/images/logo.png")));

    engine::LogCapture log;
    auto request = service->LoadTexture("logo");
    ASSERT_TRUE(request->IsDone());
    EXPECT_TRUE(request->IsSuccessful()) << request->Error();
    EXPECT_TRUE(log.Contains("Moving resource \"logo\" to the new path..."));
    EXPECT_TRUE(engine::Files::IsFile(Data("AssetBundles/logo")));
    EXPECT_TRUE(engine::Files::IsFile(Data("AssetBundles/logo.meta")));
    EXPECT_FALSE(std::filesystem::exists(Data("AssetBundles/images/logo.png")));
    EXPECT_TRUE(server.Requests().empty());
}

// ---- Bundles ----------------------------------------------------------------------------------

std::string BundleText(const std::string& name, std::size_t padding = 0) {
    return R"({"name": ")" + name + R"(", "padding": ")" + std::string(padding, 'x') +
           R"(", "prefabs": {"Badge": {"name": "Badge"}}})";
}

TEST_F(AssetResourcesTest, ABundleOpensOverFramesWithProgressAndASecondOpenOfItsNameIsRefused) {
    // The padding alone fills two chunks and the rest of the text spills into a third, so the
    // opening cannot end in its first step and reports progress in between.
    Write(Shipped("Shipped/icons.bundle"), BundleText("Icons", 2 * engine::AssetBundleCreateRequest::kChunkBytes));
    Start(Resource("icons", R"("streamingAssetsPath": "Shipped/icons.bundle")") + "," +
          Resource("iconsByName", R"("streamingAssetsPath": "Shipped/icons.bundle", "resourceName": "Icons")"));
    std::vector<float> progress;
    auto request = service->LoadBundle("icons", IAssetsService::BundleCallback{}, [&](IBundleRequest& r) { progress.push_back(r.Progress()); });
    EXPECT_FALSE(request->IsDone());
    ASSERT_TRUE(Pump([&] { return request->IsDone(); }));
    ASSERT_TRUE(request->IsSuccessful()) << request->Error();
    EXPECT_EQ(request->Bundle(), engine::AssetBundle::GetLoaded("Icons"));
    ASSERT_GE(progress.size(), 3u);
    // The last report is 1.0, so the one before it is checked to lie strictly between 0 and 1: a
    // real intermediate value, not a jump from nothing to the end.
    EXPECT_GT(progress[progress.size() - 2], 0.0f);
    EXPECT_LT(progress[progress.size() - 2], 1.0f);
    EXPECT_EQ(progress.back(), 1.0f);

    // This resource has no "resourceName", so the service opens the file again and meets the name
    // "Icons" already loaded. The 200 again stands for data that was there but could not be used.
    auto again = service->LoadBundle("icons");
    ASSERT_TRUE(Pump([&] { return again->IsDone(); }));
    EXPECT_FALSE(again->IsSuccessful());
    EXPECT_EQ(again->StatusCode(), 200);
    EXPECT_EQ(again->Error(), "Requested asset bundle cannot be loaded. Make sure it has not been loaded already.");

    engine::LogCapture log;
    // Here "resourceName" gives the bundle's name in advance, so the loaded one is found in memory
    // and handed out, the same object, without opening the file.
    auto byName = service->LoadBundle("iconsByName");
    EXPECT_TRUE(byName->IsDone() && byName->IsSuccessful());
    EXPECT_EQ(byName->Bundle(), request->Bundle());
    EXPECT_TRUE(log.Contains("Loading asset bundle \"Icons\" from memory..."));
}

TEST_F(AssetResourcesTest, AShutdownWhileABundleOpensEndsItFailedWith499AndLeavesNothingLoaded) {
    Write(Shipped("Shipped/icons.bundle"), BundleText("Icons", 3 * engine::AssetBundleCreateRequest::kChunkBytes));
    Start(Resource("icons", R"("streamingAssetsPath": "Shipped/icons.bundle")"));
    int finished = 0;
    auto request = service->LoadBundle("icons", [&](IBundleRequest&) { ++finished; });
    // One frame against more than three chunks: the opening has begun but cannot be over.
    Advance(0.02);
    ASSERT_FALSE(request->IsDone());

    Core::Deinitialize();
    // Frames are pumped after the stop too, since an opening bundle may need some to end, unlike a
    // texture download, which ends within Deinitialize.
    ASSERT_TRUE(Pump([&] { return request->IsDone(); }));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(request->IsSuccessful());
    EXPECT_EQ(request->StatusCode(), 499);
    EXPECT_FALSE(request->Error().empty());
    EXPECT_EQ(request->Bundle(), nullptr);
    EXPECT_EQ(request->Progress(), 1.0f);
    // A few more frames give a late opening the chance to register the bundle, which it must not
    // do.
    Advance(0.1);
    EXPECT_EQ(engine::AssetBundle::GetLoaded("Icons"), nullptr);
}

// ---- Paths from the configuration ---------------------------------------------------------------

TEST_F(AssetResourcesTest, PathsThatWouldLeaveTheirFoldersAreRefusedAndNothingOutsideIsTouched) {
    // The same file is reachable from the cache ("AssetBundles/../../outside.png") and from the
    // streaming-assets folder ("../outside.png").
    const auto outside = Folders().Data().parent_path() / "outside.png";
    const std::string planted = engine::testing::SolidPng(2, 2, {9, 9, 9});
    Write(outside, planted);
    // Version 9 without a required version would make the planted file pass as up to date if any
    // path led to it, so a wrong "yes" below would show.
    Write(outside.string() + ".meta", R"({"fileVersion":9,"mimeType":"","fileExtension":""})");
    // The harmless path has a working route, so a failure of those cases comes from the refused
    // name and not from a missing file on the server.
    server.Route("GET", "/cdn/ok.png", LoopbackReply{200, planted, "image/png"});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"identifier ..", Resource("..", R"("serverRelativePath": "ok.png")")},
        {"identifier with a separator", Resource("a/b", R"("serverRelativePath": "ok.png")")},
        {"absolute identifier", Resource(outside.string(), R"("serverRelativePath": "ok.png")")},
        {"variant identifier ..", R"({"identifier": "v", "variants": [{"identifier": "..", "serverRelativePath": "ok.png"}]})"},
        {"server path ..", Resource("s1", R"("serverRelativePath": "../../outside.png")")},
        {"server path with a back slash", Resource("s2", R"("serverRelativePath": "..\\..\\outside.png")")},
        {"shipped path ..", Resource("p1", R"("streamingAssetsPath": "../outside.png", "serverRelativePath": "ok.png")")},
        {"absolute shipped path", Resource("p2", R"("streamingAssetsPath": ")" + outside.string() +
                                                     R"(", "serverRelativePath": "ok.png")")},
        {"shipped path with a separator out", Resource("p3", R"("streamingAssetsPath": "Shipped/../../outside.png",
                                                                "serverRelativePath": "ok.png")")},
    };
    // All cases share one configuration: a refused path spoils its own resource when it is used,
    // not the start of the service.
    std::string resources;
    for (const auto& [label, resource] : cases) resources += (resources.empty() ? "" : ",") + resource;
    // An absolute server path is an address on the server; under the earlier layout it names a
    // file inside the cache, never the planted one (whose version would make it up to date).
    Start(resources + "," + Resource("s3", R"("serverRelativePath": ")" + outside.string() + "\""));
    EXPECT_FALSE(service->IsResourceUpToDate("s3"));
    auto absolute = service->LoadTexture("s3");
    ASSERT_TRUE(Pump([&] { return absolute->IsDone(); }));
    EXPECT_FALSE(absolute->IsSuccessful());
    // The absolute path was appended to "/cdn" and asked for once, so it was treated as an address
    // and not as a local file.
    EXPECT_EQ(server.RequestCount("/cdn" + outside.string()), 1u);
    // That request was expected; from here on the server has to stay silent.
    server.ClearRequests();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Relies on the configuration keeping the order of the cases; "s3" was added last and is
        // not reached by this loop.
        const std::string identifier = service->configNode()->resources[i].identifier;
        // Just the resource "v" has its bad name in a variant, which must be given in the key; the
        // others are reached through their default variant.
        const ResourceKey key{identifier, identifier == "v" ? std::optional<std::string>("..") : std::nullopt};
        auto request = service->LoadTexture(key, nullptr, nullptr);
        ASSERT_TRUE(Pump([&] { return request->IsDone(); })) << cases[i].first;
        EXPECT_FALSE(request->IsSuccessful()) << cases[i].first;
        // Refused with 200 although nothing was requested: the status goes with data that cannot
        // be used, and the text "cannot name" tells this case from a damaged file.
        EXPECT_EQ(request->StatusCode(), 200) << cases[i].first;
        EXPECT_NE(request->Error().find("cannot name"), std::string::npos) << cases[i].first << ": " << request->Error();

        // Declared per round and written by the callback, so the round waits for it before the
        // variable goes away. The refusal arrives through the failure callback and not as an
        // exception.
        bool failed = false;
        service->DownloadResource(key, nullptr, nullptr, [&](const auto&) { failed = true; });
        ASSERT_TRUE(Pump([&] { return failed; })) << cases[i].first;
        EXPECT_FALSE(service->IsResourceUpToDate(key)) << cases[i].first;
        // Deleting resolves the same path, so it could remove the planted file. It must return
        // quietly and leave the file alone, which the checks after the loop confirm.
        service->DeleteCachedResource(key);
    }
    EXPECT_TRUE(server.Requests().empty());
    auto kept = engine::Files::ReadBytes(outside);
    ASSERT_TRUE(kept.ok());
    // The bytes are compared, not just the file's presence, because a download of "ok.png" or a
    // move could have replaced it.
    EXPECT_EQ(*kept, Bytes(planted));
    EXPECT_TRUE(engine::Files::IsFile(outside.string() + ".meta"));
}

}  // namespace
}  // namespace Mirelo::Assets
