#pragma once
// Shared set-up of the fuzz targets: the input as text, and the engine's log kept off stderr
// (a parser that logs each refused input would otherwise spend the run writing lines).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/log/Debug.h"

namespace fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

inline std::span<const std::uint8_t> Bytes(const std::uint8_t* data, std::size_t size) { return {data, size}; }

inline void QuietLog() {
    static const bool done = [] {
        engine::Debug::SetEchoToStderr(false);
        return true;
    }();
    (void)done;
}

}  // namespace fuzz
