#pragma once
// Reward: the game's reward table: how much money, gems or resources a reward of each size is
// worth.
//
//   currency "money": 1, 10, 100 for SMALL, NORMAL, LARGE (-1 for another size)
//   currency "gems":  1, 5, 10 (-1 for another size)
//   any other currency: 0
//   any resource: 1, 10, 100 (-1 for another size)

#include "world/progression/BaseReward.h"

class Reward : public BaseReward {
public:
    double GetCurrencyRewardAmount(const CurrencyReference& kind, Size size) override;
    double GetResourceRewardAmount(const ResourceReference& kind, Size size) override;
};
