#pragma once
// gzip compression and decompression (zlib) for packaged and downloaded data.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace Mirelo {

class GzipUtility {
public:
    // Decompressed data larger than this is refused: packaged or downloaded data that claims
    // more is damaged or hostile, and must not exhaust memory.
    static constexpr std::size_t kDefaultMaxOutput = 64u * 1024u * 1024u;

    static engine::Result<std::vector<std::uint8_t>> Compress(std::span<const std::uint8_t> data);
    static engine::Result<std::vector<std::uint8_t>> Compress(std::string_view text);
    // Fails for data that is not one complete gzip stream, or that inflates past maxOutput.
    static engine::Result<std::vector<std::uint8_t>> Decompress(std::span<const std::uint8_t> data,
                                                                std::size_t maxOutput = kDefaultMaxOutput);
};

}  // namespace Mirelo
