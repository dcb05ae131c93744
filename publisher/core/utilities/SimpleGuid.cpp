/*
 * Makes identifiers from the characters of Alphabet, either drawn at random or counted up like a
 * number whose digits are those characters in order. No state is kept: random identifiers are not
 * checked for uniqueness, and counting needs the caller to pass in the previous identifier.
 */
#include "publisher/core/utilities/SimpleGuid.h"

#include "engine/math/Random.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"

namespace Mirelo {

std::string SimpleGuid::NewGuid(int length) {
    std::string out;
    for (int i = 0; i < length; ++i)
        out += Alphabet[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(Alphabet.size())))];
    return out;
}

std::string SimpleGuid::FirstGuid(int length) {
    // A negative length is taken as 0, since the cast would turn it into a huge size.
    return std::string(static_cast<std::size_t>(length > 0 ? length : 0), Alphabet.front());
}

std::string SimpleGuid::NextGuid(std::string_view previousGuid, int maxLength) {
    if (previousGuid.empty()) return std::string(1, Alphabet.front());
    std::string next(previousGuid);
    // Raises the rightmost character that has a successor and resets those after it, like a carry:
    // "0Az" becomes "0B0". Characters outside the alphabet are passed over like "z".
    for (std::size_t i = next.size(); i > 0; --i) {
        const std::size_t at = Alphabet.find(next[i - 1]);
        if (at != std::string_view::npos && at + 1 < Alphabet.size()) {
            next[i - 1] = Alphabet[at + 1];
            for (std::size_t k = i; k < next.size(); ++k) next[k] = Alphabet.front();
            return next;
        }
    }
    // Reached when nothing could be raised: "zz" becomes "000", or fails with a maxLength of 2.
    if (maxLength >= 1 && static_cast<int>(previousGuid.size()) >= maxLength) {
        Exceptions::Throw(InvalidOperationException("Unable to create next guid within provided length."));
        return {};
    }
    return std::string(previousGuid.size() + 1, Alphabet.front());
}

std::string SimpleGuid::NextGuidOfLength(std::string_view previousGuid, int length) {
    if (previousGuid.empty()) return FirstGuid(length);
    return NextGuid(previousGuid, length);
}

}  // namespace Mirelo
