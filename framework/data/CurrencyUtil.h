#pragma once
// CurrencyUtil: amounts as the player reads them: an optional symbol, the number with a fixed
// number of decimal places at most, and a thousands suffix ("k", "M", ... "Nod") once the
// amount reaches 1000. The number is written in the current culture's general form, without
// trailing zeros ("$1.5k" here, "$1,5k" in a comma-decimal culture), and halves go to the
// even neighbour (1250 with one place is "1.2k").

#include <array>
#include <string>
#include <string_view>

class CurrencyUtil {
public:
    // Suffix i stands for 10^(3(i+1)).
    static constexpr std::array<std::string_view, 20> suffixes{
        "k", "M", "B", "T", "Qd", "Qi", "Sx", "Sp", "Oc", "No",
        "Dc", "Ud", "Dd", "Td", "Qud", "Qid", "Sxd", "Spd", "Ocd", "Nod"};

    static std::string Format(double value, double decimalPlaces, std::string_view symbol);
    // As Format with a prefix in place of the symbol; `suffix` follows only when no thousands
    // suffix applies.
    static std::string FormatNumber(double value, double decimalPlaces, std::string_view prefix,
                                    std::string_view suffix);
    // The suffix of the largest power that fits in `value`; empty below 1000.
    static std::string GetSuffix(double value);
    // The power a suffix stands for; 1 for a text that is not a suffix.
    static double GetSuffixMultiplier(std::string_view suffix);

private:
    // The number and its suffix (possibly empty), shared by both formats.
    static std::string NumberText(double value, double decimalPlaces, std::string& suffixOut);
};
