/*
 * Loads the game scene for a run and then reports on the round being played, as a readable line, a
 * digest or a captured picture. The asset check only looks for the scene file, so it can run
 * before the engine starts; the load then clears what an earlier run left behind and insists on at
 * least one level. The reporting functions read shared game state, such as the current object
 * group, the local player and the interface singletons, at the moment of the call. They therefore
 * tolerate parts that do not exist yet.
 */
#include "app/GameStatus.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "engine/log/Debug.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/resources/Files.h"
#include "engine/ui/ScreenRenderer.h"
#include "framework/scene/CameraUtility.h"
#include "engine/resources/Application.h"
#include "engine/resources/SceneFile.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "game/core/GameEvents.h"
#include "game/play/GenericObject.h"
#include "game/meta/HoleSkin.h"
#include "game/play/MaterialInstanceManager.h"
#include "game/content/ShapeMesh.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObjectGroup.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/UIHoleSizeProgress.h"
#include "game/screens/UIHudTimer.h"
#include "game/screens/UILevelProgressBar.h"
#include "game/content/LevelFileLoader.h"

namespace hole {

namespace {

// Scans the name table for the state's value. A value without an entry gives "?", so the caller
// always has text to print.
const char* StateName(GameEvents::State state) {
    for (const auto& entry : EnumNamesOf(state))
        if (entry.value == static_cast<int>(state)) return entry.name;
    return "?";
}

}  // namespace

namespace {

std::filesystem::path GameScenePath() { return engine::Application::assetsFolder() / "scenes" / "game.scene.json"; }

}  // namespace

engine::Result<void> CheckGameAssets() {
    const std::filesystem::path scene = GameScenePath();
    if (engine::Files::IsFile(scene)) return {};
    std::string where = "no level to play: there is no game scene " + engine::PathToUtf8(scene);
    // The variable is mentioned only when set and not empty, since only then can it explain the
    // path just reported.
    if (const char* chosen = std::getenv("HOLE_ASSETS"); chosen && *chosen)
        where += " (the assets folder is HOLE_ASSETS=" + std::string(chosen) + ")";
    return engine::Result<void>::Fail(where);
}

engine::Result<void> LoadGameScene() {
    using R = engine::Result<void>;
    // A process may run the host more than once (tests do): each run starts a fresh round.
    GameEvents::state = GameEvents::State::INIT;
    // These are statics that outlive a run, so they are emptied before the scene load puts new
    // objects in place. Clearing them after the load could throw away what it had just set up.
    GameManager::currentObjectGroupInstance.reset();
    GameManager::currentObjectGroupLevel = nullptr;
    MaterialLibrary::Clear();
    MaterialInstanceManager::Clear();
    HoleSkin::ReloadSelection();
    const std::filesystem::path scene = GameScenePath();
    const std::string sceneName = engine::PathToUtf8(scene);
    auto loaded = engine::SceneFile::Load(scene);
    if (!loaded) return R::Fail("no level to play: the game scene " + sceneName + " does not load: " + loaded.error());
    if (loaded->errorCount > 0)
        engine::Debug::LogError("hole: the game scene loaded with " + std::to_string(loaded->errorCount) + " problem(s)");
    LevelDatabase* database = LevelDatabase::instance();
    if (!database) return R::Fail("no level to play: the game scene " + sceneName + " has no level database");
    // One level is enough to succeed. Everything below only chooses the message: a scene that
    // lists no level files, or one whose listed files gave no level.
    if (!database->list.empty()) return {};
    const auto* loader = database->sceneObject()->GetComponent<LevelFileLoader>();
    if (!loader || loader->levelFiles.empty())
        return R::Fail("no level to play: the game scene " + sceneName + " names no level file");
    return R::Fail("no level to play: none of the " + std::to_string(loader->levelFiles.size()) +
                   " level files under " + engine::PathToUtf8(engine::Application::assetsFolder() / "prefabs") +
                   " loads (see the errors above)");
}

// Each source may be missing, and then has a neutral value: "-" for texts, 0 for counts and size.
// Time and progress are taken from the interface's own labels, so the line repeats what the player
// sees.
std::string GameStatusLine() {
    Level* level = GameManager::currentLevel();
    const GenericObjectGroup* group = GameManager::currentObjectGroupInstance.get();
    const int total = group ? group->totalNumObjects() : 0;
    const int left = group ? group->numCollectedObjects() : 0;
    UIHudTimer* timer = UIHudTimer::instance.Get();
    PlayerCharacter* hole = PlayerCharacter::localPlayer.Get();
    const std::string timeLeft = timer && timer->timer ? timer->timer->text : std::string("-");
    UILevelProgressBar* bar = UILevelProgressBar::instance.Get();
    const std::string progress = bar && bar->progressNumber ? bar->progressNumber->text : std::string("-");
    char line[320];
    // The write is bounded by the buffer, so an overlong line is cut off but still terminated. The
    // level index counts from zero: index 0 prints as level 1.
    std::snprintf(line, sizeof line,
                  "state %s, level %d (%s), time %s, hole %d (%.2f), money %.0f, objects %d/%d, progress %s",
                  StateName(GameEvents::state), LevelDatabase::currentLevelIndex() + 1,
                  level ? level->type.c_str() : "-", timeLeft.c_str(), static_cast<int>(UIHoleSizeProgress::level),
                  hole ? hole->transform()->localScale().x : 0.0f, PlayerCharacter::moneyCollected, left, total,
                  progress.c_str());
    return line;
}

namespace {

// 64-bit FNV-1a over the canonical dump, fed field by field.
struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    // Bytes are read as unsigned so that values from 0x80 up do not sign-extend into the high
    // bits. The result depends on byte order, and the multiplication wraps modulo 2^64.
    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    void Text(const std::string& t) {
        Bytes(t.data(), t.size());
        // The closing zero byte keeps neighbouring texts apart: "ab" then "c" would otherwise feed
        // the same bytes as "a" then "bc".
        Bytes("", 1);
    }
    void Float(float f) {
        std::uint32_t bits;
        // Hashes the exact bit pattern, so the smallest drift changes the digest, and 0.0 and -0.0
        // count as different.
        std::memcpy(&bits, &f, sizeof bits);
        Bytes(&bits, sizeof bits);
    }
    void Double(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        Bytes(&bits, sizeof bits);
    }
    void Vector(engine::Vector3 v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
};

}  // namespace

// The order of the calls below is part of the digest: moving, adding or dropping a field changes
// the result for the same round.
std::string RoundHash() {
    Digest d;
    if (const GenericObjectGroup* group = GameManager::currentObjectGroupInstance.get()) {
        for (const auto& ref : group->spawnedObjects) {
            GenericObject* o = ref.Get();
            if (!o) {
                // A destroyed object still leaves a mark in its place, so losing one is not the
                // same as never having had it.
                d.Text("(gone)");
                continue;
            }
            d.Text(o->sceneObject()->name);
            const bool active = o->sceneObject()->activeSelf();
            d.Bytes(&active, 1);
            d.Vector(o->transform()->position());
            const engine::Quaternion q = o->transform()->rotation();
            d.Float(q.x);
            d.Float(q.y);
            d.Float(q.z);
            d.Float(q.w);
        }
    }
    if (PlayerCharacter* hole = PlayerCharacter::localPlayer.Get()) {
        d.Vector(hole->transform()->position());
        d.Vector(hole->transform()->localScale());
    }
    d.Double(PlayerCharacter::moneyCollected);
    // A currency that does not exist hashes like a balance of zero.
    d.Double(Currency::playerMoney() ? Currency::playerMoney()->amount() : 0.0);
    d.Double(Currency::playerGems() ? Currency::playerGems()->amount() : 0.0);
    // The fixed width keeps the number of bytes fed independent of the enum's underlying type.
    const auto state = static_cast<std::int32_t>(GameEvents::state);
    d.Bytes(&state, sizeof state);
    // Sixteen hex digits and the terminator; small values are padded with zeros, so the text
    // always has the same length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(d.h));
    return text;
}

std::optional<SnapshotPicture> TakeSnapshot(int width, int height) {
    engine::Camera* camera = CameraUtility::mainCamera();
    if (!camera) {
        engine::Debug::LogError("hole: no main camera to take a snapshot with");
        return std::nullopt;
    }
    // The camera's view with the interface over it, as the window shows the frame. Only the
    // capture is the frame thread's: the writer's worker draws, encodes and writes it. The size
    // is kept to what a texture may have.
    width = std::clamp(width, 1, engine::Texture::kMaxSize);
    // Each side is limited on its own, so 0 becomes 1, and an oversized request can change the
    // picture's proportions.
    height = std::clamp(height, 1, engine::Texture::kMaxSize);
    // The frame is created here, empty, because the capture fills it in place.
    SnapshotPicture picture{width, height, {}, engine::ScreenFrame{}};
    engine::ScreenRenderer().Capture(width, height, camera, *picture.frame);
    return picture;
}

}  // namespace hole
