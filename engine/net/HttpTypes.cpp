/*
 * Turns methods and error kinds into fixed text, and keeps HTTP headers as a plain list in which
 * lookup, replacement and removal all compare names through EqualsIgnoreCase. It also turns byte
 * counts into a progress fraction.
 */
#include "engine/net/HttpTypes.h"

#include <algorithm>
#include <cctype>

namespace engine {

std::string_view HttpMethodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get: return "GET";
        case HttpMethod::Post: return "POST";
        case HttpMethod::Put: return "PUT";
        case HttpMethod::Head: return "HEAD";
    }
    return "GET";
}

std::string_view HttpErrorKindName(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::Success: return "Success";
        case HttpErrorKind::ConnectionError: return "ConnectionError";
        case HttpErrorKind::ProtocolError: return "ProtocolError";
        case HttpErrorKind::DataProcessingError: return "DataProcessingError";
        case HttpErrorKind::Timeout: return "Timeout";
        case HttpErrorKind::Cancelled: return "Cancelled";
    }
    return "ConnectionError";
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, so a char above 127 must
               // pass through unsigned char first.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void HttpHeaders::Set(std::string name, std::string value) {
    // Must run before name is moved from below. The new entry goes to the end of the list, even
    // when it replaces an earlier one.
    Remove(name);
    entries_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::Add(std::string name, std::string value) {
    entries_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::Remove(std::string_view name) {
    std::erase_if(entries_, [&](const Entry& e) { return EqualsIgnoreCase(e.first, name); });
}

std::optional<std::string> HttpHeaders::Get(std::string_view name) const {
    for (const auto& [key, value] : entries_) {
        if (EqualsIgnoreCase(key, name)) return value;
    }
    return std::nullopt;
}

float HttpProgress::Fraction() const {
    // Covers the unknown size of -1 and an empty body of 0, which would otherwise divide by zero.
    if (totalBytes <= 0) return 0.0f;
    const double fraction = static_cast<double>(bytesReceived) / static_cast<double>(totalBytes);
    // With 50 of 200 bytes this gives 0.25; 300 of 200 is held at 1.
    return static_cast<float>(std::clamp(fraction, 0.0, 1.0));
}

}  // namespace engine
