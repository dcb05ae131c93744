/*
 * Screens and records addresses meant for a browser, and keeps an editable list of installed
 * package names. OpenURL puts each address through IsWebAddress and files it as opened or refused,
 * so the two lists hold the history until Clear. The package list starts from the settings and can
 * then be replaced, extended or cut. Each object guards its lists with its own mutex, and the list
 * getters return copies that a caller can walk while other threads change the original.
 */
#include "platform/DeviceServices.h"

#include <algorithm>
#include <cctype>

#include "engine/log/Debug.h"
#include "platform/Masking.h"
#include "platform/PlatformSettings.h"

namespace platform {

bool LocalSystemBrowser::IsWebAddress(std::string_view url) {
    std::string lower(url.substr(0, std::min<std::size_t>(url.size(), 8)));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t hostStart = 0;
    if (lower.rfind("https://", 0) == 0) {
        hostStart = 8;
    } else if (lower.rfind("http://", 0) == 0) {
        hostStart = 7;
    } else {
        return false;
    }
    if (hostStart >= url.size()) return false;
    const char first = url[hostStart];
    if (first == '/' || first == '?' || first == '#') return false;
    // Control characters and spaces never belong in an address handed to another program.
    return std::none_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

bool LocalSystemBrowser::OpenURL(std::string_view url) {
    // Only the log gets the masked form; the lists keep the address as given.
    const std::string shown = MaskUrl(url);
    std::lock_guard lock(mutex_);
    if (!IsWebAddress(url)) {
        refused_.emplace_back(url);
        engine::Debug::LogWarning("System browser stand-in: refused to open '" + shown +
                                  "' (only http and https addresses are opened)");
        return false;
    }
    opened_.emplace_back(url);
    engine::Debug::Log("System browser stand-in: OpenURL " + shown);
    return true;
}

std::vector<std::string> LocalSystemBrowser::OpenedUrls() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<std::string> LocalSystemBrowser::RefusedUrls() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

void LocalSystemBrowser::Clear() {
    std::lock_guard lock(mutex_);
    opened_.clear();
    refused_.clear();
}

LocalPackageManager::LocalPackageManager(const engine::JsonNode& settings)
    : installed_(PlatformSettings::TextList(PlatformSettings::Section(settings, "packages"), "installed")) {}

bool LocalPackageManager::IsInstalled(std::string_view packageName) const {
    std::lock_guard lock(mutex_);
    return std::find(installed_.begin(), installed_.end(), packageName) != installed_.end();
}

std::vector<std::string> LocalPackageManager::InstalledPackages() const {
    std::lock_guard lock(mutex_);
    return installed_;
}

void LocalPackageManager::SetInstalled(std::vector<std::string> packages) {
    std::lock_guard lock(mutex_);
    installed_ = std::move(packages);
}

void LocalPackageManager::Install(std::string packageName) {
    std::lock_guard lock(mutex_);
    // Adding a present name changes nothing, whereas SetInstalled keeps duplicates, and Uninstall
    // removes every copy.
    if (std::find(installed_.begin(), installed_.end(), packageName) == installed_.end()) {
        installed_.push_back(std::move(packageName));
    }
}

void LocalPackageManager::Uninstall(std::string_view packageName) {
    std::lock_guard lock(mutex_);
    installed_.erase(std::remove(installed_.begin(), installed_.end(), packageName), installed_.end());
}

}  // namespace platform
