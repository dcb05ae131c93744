#pragma once
// A fresh assets folder, data folder and preference store for one test, put back afterwards,
// so that a test can package its own configuration and keep patches across "restarts".

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/Application.h"
#include "engine/resources/Files.h"
#include "engine/storage/PreferenceStore.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/utilities/CryptographyUtility.h"
#include "publisher/core/utilities/GzipUtility.h"
#include "tests/support/TempFolder.h"

namespace Mirelo::Testing {

class ConfigTestFolders {
public:
    ConfigTestFolders() {
        previousAssets_ = engine::Application::assetsFolder();
        previousData_ = engine::Application::dataFolder();
        engine::Application::SetAssetsFolder(Assets());
        engine::Application::SetDataFolder(Data());
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        ConfigTools::ResetConfigCache();
    }
    ~ConfigTestFolders() {
        ConfigTools::ResetConfigCache();
        engine::Application::SetAssetsFolder(previousAssets_);
        engine::Application::SetDataFolder(previousData_);
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    }
    ConfigTestFolders(const ConfigTestFolders&) = delete;
    ConfigTestFolders& operator=(const ConfigTestFolders&) = delete;

    std::filesystem::path Assets() const { return root_ / "assets"; }
    std::filesystem::path Data() const { return root_ / "data"; }

    // Packages a document as "Core/config.json" with its digest (or a given one).
    void PackagePlain(std::string_view text, std::string_view digest = {}) {
        Write("Core/config.json", text);
        WriteDigest(digest.empty() ? CryptographyUtility::MD5(text) : std::string(digest));
    }
    // Packages only the gzip form, with the digest of the uncompressed text.
    void PackageCompressed(std::string_view text) {
        auto bytes = GzipUtility::Compress(text);
        ASSERT_TRUE(bytes.ok());
        ASSERT_TRUE(engine::Files::WriteBytes(Assets() / "Core/compressed_config.bytes", bytes.value()).ok());
        WriteDigest(CryptographyUtility::MD5(text));
    }
    void WriteDigest(std::string_view digest) { Write("Core/BuildDefines/configHash", digest); }
    void RemoveDigest() { std::filesystem::remove(Assets() / "Core/BuildDefines/configHash"); }

    bool DataFileExists(std::string_view name) const { return engine::Files::IsFile(Data() / std::string(name)); }
    std::string DataFile(std::string_view name) const {
        auto text = engine::Files::ReadText(Data() / std::string(name));
        return text ? text.value() : std::string();
    }

    // A new start of the program: the configuration is read again from the packaged files and
    // the stored patch.
    static std::shared_ptr<Config> Restart() {
        ConfigTools::ResetConfigCache();
        return ConfigTools::LoadConfig(true);
    }

private:
    void Write(std::string_view name, std::string_view text) {
        ASSERT_TRUE(engine::Files::WriteText(Assets() / std::string(name), text).ok());
    }

    std::filesystem::path previousAssets_;
    std::filesystem::path previousData_;
    // Goes, with everything in it, after the folders are put back.
    engine::testing::TempFolder root_{"mirelo-config"};
};

}  // namespace Mirelo::Testing
