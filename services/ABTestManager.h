#pragma once
// ABTestManager: the five A/B parameters of the hole game, read from remote values into
// static fields once remote values are ready. Each parameter is its own reader with its own
// 1 s retry while its key is missing; a reader whose component is gone does nothing.
//
// RemoteParameterManager: a list of remote parameters defined on the component in the scene,
// each read with its own type and its scene value as the default.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace TavikRemoteConfig {

class ABTestManager : public engine::Component {
public:
    static inline bool USE_EASY_MODE = false;
    static inline std::int32_t firstReviveLevel = 1;
    static inline float speedMultipler = 1.0f;
    static inline float sizeMultipler = 1.0f;
    static inline float earningsMultipler = 1.0f;

    void OnStart() override;
    void OnDestroyed() override;

    // Reads all five, in order: easy mode, revive level, speed, size, earnings.
    void ReadParameters();
    // The defaults back (a new run in the same process, tests).
    static void ResetToDefaults();

private:
    void ReadEasyMode();
    void ReadReviveLevel();
    void ReadSpeed();
    void ReadSize();
    void ReadEarnings();

    engine::Subscription fetched_;
};

enum class ConfigType : std::int32_t { STRING = 0, FLOAT = 1, BOOL = 2, INT = 3 };

class RemoteParameterManager;

struct RemoteParamterConfig {
    std::string id;
    std::string firebaseId;
    ConfigType configType = ConfigType::STRING;
    std::string stringValue;
    float floatValue = 0.0f;
    std::int32_t intValue = 0;
    bool boolValue = false;

    // Reads its key with the typed read of its type, its current value as the default, and
    // stores the result; reads again 1 s later while the key is missing and the owning
    // manager still exists.
    void FetchValue();

    void Fields(engine::FieldVisitor& v);
};

class RemoteParameterManager : public engine::Component {
public:
    static inline engine::Ref<RemoteParameterManager> instance;
    std::vector<RemoteParamterConfig> remoteParameters;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;
    void Fields(engine::FieldVisitor& v) override;

    // The first entry with this id; none (with an error line) when none has it.
    RemoteParamterConfig* GetConfig(const std::string& ID);

private:
    void FetchAll();
    engine::Subscription fetched_;
};

}  // namespace TavikRemoteConfig
