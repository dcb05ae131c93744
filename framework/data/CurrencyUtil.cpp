/*
 * Turns an amount into short text by scanning the suffix table from its largest power down and
 * taking the first one the amount reaches. Format and FormatNumber both get their number and
 * suffix from NumberText and differ in what they put around them. Negative amounts reach no power,
 * so they are written without a suffix.
 */
#include "framework/data/CurrencyUtil.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/text/NumberText.h"

namespace {

// Index 0 gives 10^3 and index 19 gives 10^60, in step with the suffix table.
double PowerOf(int i) { return std::pow(10.0, 3.0 * (i + 1)); }

}  // namespace

std::string CurrencyUtil::NumberText(double value, double decimalPlaces, std::string& suffixOut) {
    const double places = std::pow(10.0, decimalPlaces);
    for (int i = static_cast<int>(suffixes.size()) - 1; i >= 0; --i) {
        const double p = PowerOf(i);
        if (value / p >= 1) {
            suffixOut = std::string(suffixes[static_cast<std::size_t>(i)]);
            // With 123456 and two places, p is 1000 and places is 100: 12345.6 rounds to 12346,
            // which gives 123.46 beside "k".
            return engine::ToString(engine::Mathf::Round(value / (p / places)) / places);
        }
    }
    suffixOut.clear();
    return engine::ToString(engine::Mathf::Round(value * places) / places);
}

std::string CurrencyUtil::Format(double value, double decimalPlaces, std::string_view symbol) {
    std::string suffix;
    std::string text(symbol);
    text += NumberText(value, decimalPlaces, suffix);
    text += suffix;
    return text;
}

std::string CurrencyUtil::FormatNumber(double value, double decimalPlaces, std::string_view prefix,
                                       std::string_view suffix) {
    std::string thousands;
    std::string text(prefix);
    text += NumberText(value, decimalPlaces, thousands);
    text += thousands.empty() ? std::string(suffix) : thousands;
    return text;
}

std::string CurrencyUtil::GetSuffix(double value) {
    for (int i = static_cast<int>(suffixes.size()) - 1; i >= 0; --i)
        if (value / PowerOf(i) >= 1) return std::string(suffixes[static_cast<std::size_t>(i)]);
    return std::string();
}

// The match is exact and case-sensitive: "k" gives 1000, "K" gives 1.
double CurrencyUtil::GetSuffixMultiplier(std::string_view suffix) {
    for (int i = static_cast<int>(suffixes.size()) - 1; i >= 0; --i)
        if (suffixes[static_cast<std::size_t>(i)] == suffix) return PowerOf(i);
    return 1;
}
