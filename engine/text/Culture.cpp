/*
 * Builds the shipped cultures on first use and keeps the process-wide current one as an atomic
 * pointer to a Culture. Selecting by name looks the culture up and passes it to the overload that
 * stores its address; nothing is copied, and readers load that same pointer. Letter case is
 * changed byte by byte without consulting the culture's fields, so it comes out the same in each
 * of them.
 */
#include "engine/text/Culture.h"

#include <atomic>

namespace engine {

namespace {

Culture MakeInvariant() { return Culture{}; }

// Fields not set here keep the class defaults, so times still use ":" and numbers two decimals.
Culture MakeGerman() {
    Culture c;
    c.name = "de-DE";
    c.decimalSeparator = ",";
    c.groupSeparator = ".";
    c.positiveInfinitySymbol = "\u221E";
    c.negativeInfinitySymbol = "-\u221E";
    c.percentPositivePattern = "n\u00A0%";
    c.percentNegativePattern = "-n\u00A0%";
    c.dateSeparator = ".";
    c.shortDatePattern = "dd.MM.yyyy";
    return c;
}

Culture MakeFrench() {
    Culture c;
    c.name = "fr-FR";
    c.decimalSeparator = ",";
    c.groupSeparator = "\u00A0";
    c.positiveInfinitySymbol = "\u221E";
    c.negativeInfinitySymbol = "-\u221E";
    c.percentPositivePattern = "n\u00A0%";
    c.percentNegativePattern = "-n\u00A0%";
    c.dateSeparator = "/";
    c.shortDatePattern = "dd/MM/yyyy";
    return c;
}

// Shipped cultures live for the whole run, so the current culture may point at one freely.
const Culture& InvariantCulture() {
    static const Culture culture = MakeInvariant();
    return culture;
}
const Culture& German() {
    static const Culture culture = MakeGerman();
    return culture;
}
const Culture& French() {
    static const Culture culture = MakeFrench();
    return culture;
}

std::atomic<const Culture*>& CurrentSlot() {
    // Starting at the invariant culture means a load never yields null, and a function-local
    // static is ready even when first asked for during another file's static initialisation.
    static std::atomic<const Culture*> current{&InvariantCulture()};
    return current;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Latin-1 letters in UTF-8 are C3 80..9E (upper) and C3 A0..BE (lower), 0x20 apart, except
// the multiplication and division signs (C3 97, C3 B7).
std::string ChangeCase(std::string_view text, bool upper) {
    // Letters are converted by overwriting one byte in place, so the length never changes: "é" (C3
    // A9) becomes "É" (C3 89). "ß" (C3 9F) and "ÿ" (C3 BF) lie outside the ranges and stay.
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (upper && c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 0x20);
        } else if (!upper && c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 0x20);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            const auto next = static_cast<unsigned char>(out[i + 1]);
            if (upper && next >= 0xA0 && next <= 0xBE && next != 0xB7) {
                out[i + 1] = static_cast<char>(next - 0x20);
            } else if (!upper && next >= 0x80 && next <= 0x9E && next != 0x97) {
                out[i + 1] = static_cast<char>(next + 0x20);
            }
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string Culture::ToUpper(std::string_view text) const { return ChangeCase(text, true); }
std::string Culture::ToLower(std::string_view text) const { return ChangeCase(text, false); }

const Culture& Culture::Invariant() { return InvariantCulture(); }

const Culture* Culture::Find(std::string_view name) {
    for (const Culture* culture : {&InvariantCulture(), &German(), &French()}) {
        if (EqualsIgnoringCase(culture->name, name)) return culture;
    }
    return nullptr;
}

const Culture& Culture::Current() { return *CurrentSlot().load(std::memory_order_acquire); }

// The release store pairs with the acquire load in Current(), so a thread that sees the new
// pointer also sees the culture's contents written before it.
void Culture::SetCurrent(const Culture& culture) { CurrentSlot().store(&culture, std::memory_order_release); }

bool Culture::SetCurrent(std::string_view name) {
    const Culture* culture = Find(name);
    if (!culture) return false;
    SetCurrent(*culture);
    return true;
}

}  // namespace engine
