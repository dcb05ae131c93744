#pragma once
// AdEvents: the four events every cross-promotion ad object raises (Shown, Hidden, ShowFailed,
// Clicked) behind the add and remove operations of IAd. The events may be raised and
// subscribed to from any thread.

#include "engine/core/Event.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo {

class AdEvents : public IAd {
public:
    Token AddShown(Handler handler) override { return Shown.Add(std::move(handler)).id; }
    void RemoveShown(Token token) override { Shown.Remove({token}); }
    Token AddHidden(Handler handler) override { return Hidden.Add(std::move(handler)).id; }
    void RemoveHidden(Token token) override { Hidden.Remove({token}); }
    Token AddShowFailed(Handler handler) override { return ShowFailed.Add(std::move(handler)).id; }
    void RemoveShowFailed(Token token) override { ShowFailed.Remove({token}); }
    Token AddClicked(Handler handler) override { return Clicked.Add(std::move(handler)).id; }
    void RemoveClicked(Token token) override { Clicked.Remove({token}); }

    engine::SyncEvent<> Shown;
    engine::SyncEvent<> Hidden;
    engine::SyncEvent<> ShowFailed;
    engine::SyncEvent<> Clicked;
};

}  // namespace Mirelo::CrossPromo
