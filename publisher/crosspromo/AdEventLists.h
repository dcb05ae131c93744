#pragma once
// AdEventLists: the four event lists of IAd (Shown, Hidden, ShowFailed, Clicked) and their add
// and remove operations, for ads whose events are plain callback lists. `EventList` is
// engine::Event<> for ads used on the main thread only, engine::SyncEvent<> for ads whose
// native view reports from other threads.

#include <utility>

#include "engine/core/Event.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo {

template <class EventList>
class AdEventLists : public IAd {
public:
    Token AddShown(Handler handler) override { return Shown.Add(std::move(handler)).id; }
    void RemoveShown(Token token) override { Shown.Remove({token}); }
    Token AddHidden(Handler handler) override { return Hidden.Add(std::move(handler)).id; }
    void RemoveHidden(Token token) override { Hidden.Remove({token}); }
    Token AddShowFailed(Handler handler) override { return ShowFailed.Add(std::move(handler)).id; }
    void RemoveShowFailed(Token token) override { ShowFailed.Remove({token}); }
    Token AddClicked(Handler handler) override { return Clicked.Add(std::move(handler)).id; }
    void RemoveClicked(Token token) override { Clicked.Remove({token}); }

    EventList Shown;
    EventList Hidden;
    EventList ShowFailed;
    EventList Clicked;
};

}  // namespace Mirelo::CrossPromo
