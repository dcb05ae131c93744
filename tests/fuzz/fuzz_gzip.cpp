// gzip streams (the publisher's GzipUtility::Decompress) with a small output limit: a stream
// inflates within the limit or is refused, and what inflated compresses and inflates again.
#include <cstdlib>

#include "publisher/core/utilities/GzipUtility.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    constexpr std::size_t kLimit = 1u << 20;
    auto inflated = Mirelo::GzipUtility::Decompress(fuzz::Bytes(data, size), kLimit);
    if (!inflated.ok()) return 0;
    if (inflated.value().size() > kLimit) std::abort();
    auto again = Mirelo::GzipUtility::Compress(inflated.value());
    if (!again.ok()) std::abort();
    auto back = Mirelo::GzipUtility::Decompress(again.value(), kLimit);
    if (!back.ok() || back.value() != inflated.value()) std::abort();
    return 0;
}
