#pragma once
// GenericObjectConsumer: the hole's swallowing trigger below the floor. Every object on the
// "Collect" layer that falls into it is taken off the board and then reported, once.
//
// The object is deactivated before it is reported, so whatever the report sets off (the win,
// and with it the end sequence that shows the swallowed objects) already sees it as
// swallowed, the last one included. An object that is no longer on the board when its contact
// comes (a second collider of the same object, in the same step) is not reported again.

#include "engine/scene/Component.h"

class GenericObjectConsumer : public engine::Component {
public:
    void OnTriggerContact(engine::Collider& other) override;
};
