#pragma once
// SatsTests: debug buttons that ask the reward backend for a reward, a doubled reward and a
// video reward. They act only while the debug setting is on; otherwise the component hides
// its object at creation and every action is refused with a warning, so a player never
// reaches them.

#include "engine/scene/Component.h"

class SatsTests : public engine::Component {
public:
    // The debug setting (off in every normal run).
    static inline bool debugButtonsEnabled = false;

    void TestReward();
    void TestDoubleReward();
    void TestRV();

    void OnCreate() override;

private:
    bool Allowed() const;
};
