#pragma once
// Culture: how numbers, dates and letter case are written for one language and region.
// The process has one current culture (the invariant one until set); every culture-aware
// text operation of the engine takes a culture and defaults to the current one. Wire
// formats and keys are written with Culture::Invariant() so they read back everywhere.
//
// Shipped cultures: the invariant culture (""), "de-DE" (1.234,5) and "fr-FR" (1 234,5 with
// a no-break space).

#include <string>
#include <string_view>

namespace engine {

class Culture {
public:
    std::string name;  // "" for the invariant culture

    // Numbers.
    std::string decimalSeparator = ".";
    std::string groupSeparator = ",";
    std::string negativeSign = "-";
    std::string positiveSign = "+";
    std::string percentSymbol = "%";
    std::string nanSymbol = "NaN";
    std::string positiveInfinitySymbol = "Infinity";
    std::string negativeInfinitySymbol = "-Infinity";
    // Where the number ("n") and the symbol ("%") go in a percentage.
    std::string percentPositivePattern = "n %";
    std::string percentNegativePattern = "-n %";
    int numberDecimalDigits = 2;   // "N" and "F" without a precision
    int percentDecimalDigits = 2;  // "P" without a precision

    // Dates: in a date pattern "/" stands for dateSeparator and ":" for timeSeparator.
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
    std::string shortDatePattern = "MM/dd/yyyy";
    std::string longTimePattern = "HH:mm:ss";

    bool IsInvariant() const { return name.empty(); }
    // The general date-and-time form: short date, a space, long time.
    std::string GeneralDateTimePattern() const { return shortDatePattern + " " + longTimePattern; }

    // Letter case of ASCII and the Latin-1 letters (UTF-8); other text is kept as it is.
    std::string ToUpper(std::string_view text) const;
    std::string ToLower(std::string_view text) const;

    static const Culture& Invariant();
    // A shipped culture by name, ignoring case ("" is the invariant one); null when unknown.
    static const Culture* Find(std::string_view name);

    // The current culture. Safe to read from any thread.
    static const Culture& Current();
    // `culture` must outlive its time as the current culture (shipped cultures always do).
    static void SetCurrent(const Culture& culture);
    // False, and nothing changes, when no shipped culture has that name.
    static bool SetCurrent(std::string_view name);
};

// Makes a culture current for the lifetime of the scope (tests, tools), then restores the
// previous one.
class ScopedCulture {
public:
    explicit ScopedCulture(const Culture& culture) : previous_(&Culture::Current()) {
        Culture::SetCurrent(culture);
    }
    ~ScopedCulture() { Culture::SetCurrent(*previous_); }
    ScopedCulture(const ScopedCulture&) = delete;
    ScopedCulture& operator=(const ScopedCulture&) = delete;

private:
    const Culture* previous_;
};

// Letter case in a culture (the current one by default).
inline std::string ToUpper(std::string_view text, const Culture& culture = Culture::Current()) {
    return culture.ToUpper(text);
}
inline std::string ToLower(std::string_view text, const Culture& culture = Culture::Current()) {
    return culture.ToLower(text);
}

// Booleans as text: "True" / "False", the same in every culture.
inline const char* BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace engine
