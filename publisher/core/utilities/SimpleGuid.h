#pragma once
// SimpleGuid: short identifiers over the 62 characters 0-9, A-Z, a-z, random or counted up.

#include <string>
#include <string_view>

namespace Mirelo {

class SimpleGuid {
public:
    static constexpr std::string_view Alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

    // `length` random characters (from the engine's generator).
    static std::string NewGuid(int length);
    // `length` times the first character.
    static std::string FirstGuid(int length);
    // The identifier after `previousGuid`, counting in the alphabet; it grows by one character
    // past the last one. With a maxLength of 1 or more that would be exceeded, the error
    // "Unable to create next guid within provided length." goes through the error policy and the
    // result is empty.
    static std::string NextGuid(std::string_view previousGuid, int maxLength = 0);
    // NextGuid, starting with FirstGuid(length) when there is no previous identifier.
    static std::string NextGuidOfLength(std::string_view previousGuid, int length);
};

}  // namespace Mirelo
