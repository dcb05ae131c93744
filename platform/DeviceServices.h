#pragma once
// Two small device services and their stand-ins:
//   - the system browser: every address asked for is recorded and logged (with its sensitive
//     query values masked); only http and https addresses are accepted;
//   - the package manager: which apps are installed, from the "packages" section of the
//     settings ({"installed": ["com.example.game", ...]}).
// Both are safe from any thread.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/serialization/Json.h"

namespace platform {

class ISystemBrowser {
public:
    virtual ~ISystemBrowser() = default;
    // True when the address was handed to the browser.
    virtual bool OpenURL(std::string_view url) = 0;
};

class LocalSystemBrowser final : public ISystemBrowser {
public:
    bool OpenURL(std::string_view url) override;

    std::vector<std::string> OpenedUrls() const;
    std::vector<std::string> RefusedUrls() const;
    void Clear();

    // True for an absolute http or https address with a host.
    static bool IsWebAddress(std::string_view url);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
    std::vector<std::string> refused_;
};

class IPackageManager {
public:
    virtual ~IPackageManager() = default;
    virtual bool IsInstalled(std::string_view packageName) const = 0;
};

class LocalPackageManager final : public IPackageManager {
public:
    explicit LocalPackageManager(const engine::JsonNode& settings);

    bool IsInstalled(std::string_view packageName) const override;

    std::vector<std::string> InstalledPackages() const;
    void SetInstalled(std::vector<std::string> packages);
    void Install(std::string packageName);
    void Uninstall(std::string_view packageName);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> installed_;
};

}  // namespace platform
