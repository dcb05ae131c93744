#pragma once
// SmartProperty<T>: an observable value. Writing a different value raises, in this order, the
// overridable hook ValueChange, then ValueChanged (new value), ValueChangedFrom (new, previous)
// and SmartPropertyValueChanged (the property itself). Update and SendUpdateEvent split the
// store from the notification, so that a whole patch can be put in place before anybody hears
// of any part of it.
//
// Properties are used on one thread at a time; their events are engine::Event, which runs each
// handler inside the engine's exception boundary.

#include <any>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/Event.h"

namespace Mirelo {

// The untyped face of a property, for code that handles properties of several value types.
class ISmartProperty {
public:
    virtual ~ISmartProperty() = default;
    virtual std::any UntypedValue() const = 0;
    // Accepts only a value of the property's own type; false for anything else.
    virtual bool SetUntypedValue(const std::any& value) = 0;
    virtual std::string ToString() const = 0;
};

template <class T>
class SmartProperty : public ISmartProperty {
public:
    SmartProperty() = default;
    explicit SmartProperty(T value) : storedValue(std::move(value)) {}
    // The value made in place from these arguments (a reader that has the text as a view).
    template <class... A>
    explicit SmartProperty(std::in_place_t, A&&... arguments) : storedValue(std::forward<A>(arguments)...) {}
    ~SmartProperty() override = default;
    // A property is an identity that others observe: copies would split its listeners.
    SmartProperty(const SmartProperty&) = delete;
    SmartProperty& operator=(const SmartProperty&) = delete;

    engine::Event<const T&> ValueChanged;
    engine::Event<const T&, const T&> ValueChangedFrom;
    engine::Event<SmartProperty<T>&> SmartPropertyValueChanged;

    const T& Value() const { return storedValue; }
    void SetValue(T value) {
        if (value == storedValue) return;
        T previous = std::exchange(storedValue, std::move(value));
        SendUpdateEvent(previous);
    }

    // Stores the value when it differs, without notification; true when it changed.
    bool Update(T value) {
        if (value == storedValue) return false;
        storedValue = std::move(value);
        return true;
    }

    // Raises the change notification for a value stored earlier by Update.
    void SendUpdateEvent(const T& previous) {
        ValueChange(storedValue, previous);
        // The handlers get a copy: one of them may write the property again.
        const T current = storedValue;
        ValueChanged(current);
        ValueChangedFrom(current, previous);
        SmartPropertyValueChanged(*this);
    }

    operator const T&() const { return storedValue; }

    std::any UntypedValue() const override { return storedValue; }
    bool SetUntypedValue(const std::any& value) override {
        const T* typed = std::any_cast<T>(&value);
        if (!typed) return false;
        SetValue(*typed);
        return true;
    }
    std::string ToString() const override {
        if constexpr (std::is_convertible_v<const T&, std::string>) {
            return std::string(storedValue);
        } else {
            std::ostringstream out;
            out << storedValue;
            return out.str();
        }
    }

protected:
    // Called first on every notified change; empty here.
    virtual void ValueChange(const T& /*current*/, const T& /*previous*/) {}

    T storedValue{};
};

}  // namespace Mirelo
