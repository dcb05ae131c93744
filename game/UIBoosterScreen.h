#pragma once
// UIBoosterScreen: the pre-round booster offers. The round timer pauses its countdown while a
// booster video is being watched.

class UIBoosterScreen {
public:
    static inline bool watchingRVforBoosters = false;
};
