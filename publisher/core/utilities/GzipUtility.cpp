/*
 * Turns bytes into a gzip stream and back with zlib, entirely in memory. Compression sizes its
 * buffer up front and finishes in a single deflate call, while decompression grows its output
 * chunk by chunk until the stream ends or the caller's limit is reached. Input too long for zlib's
 * uInt counters is refused before any stream is set up. Once a stream is initialised, each way out
 * of a method ends it first, so zlib's internal state is released on failure too.
 */
#include "publisher/core/utilities/GzipUtility.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>

namespace Mirelo {

namespace {

// Window bits 15 plus 16 select the gzip wrapper (header and CRC) rather than raw zlib.
constexpr int kGzipWindowBits = 15 + 16;
constexpr std::size_t kChunk = 64u * 1024u;

}  // namespace

engine::Result<std::vector<std::uint8_t>> GzipUtility::Compress(std::string_view text) {
    return Compress(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

engine::Result<std::vector<std::uint8_t>> GzipUtility::Compress(std::span<const std::uint8_t> data) {
    using R = engine::Result<std::vector<std::uint8_t>>;
    if (data.size() > std::numeric_limits<uInt>::max()) return R::Fail("gzip: input too large");
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return R::Fail("gzip: could not start compression");
    // deflateBound needs the initialised stream, because the worst case depends on its settings.
    // Room for that worst case is what lets one Z_FINISH call complete; anything but Z_STREAM_END
    // is then a failure.
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const std::size_t written = stream.total_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return R::Fail("gzip: compression did not finish");
    out.resize(written);
    return out;
}

engine::Result<std::vector<std::uint8_t>> GzipUtility::Decompress(std::span<const std::uint8_t> data,
                                                                  std::size_t maxOutput) {
    using R = engine::Result<std::vector<std::uint8_t>>;
    if (data.size() > std::numeric_limits<uInt>::max()) return R::Fail("gzip: input too large");
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return R::Fail("gzip: could not start decompression");
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    std::vector<std::uint8_t> out;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        const std::size_t before = out.size();
        if (before >= maxOutput) {
            inflateEnd(&stream);
            return R::Fail("gzip: decompressed data exceeds the limit");
        }
        // The buffer never grows past the limit: with maxOutput 100,000 the first round offers
        // 65,536 bytes and the second at most 34,464.
        const std::size_t grow = std::min(kChunk, maxOutput - before);
        out.resize(before + grow);
        stream.next_out = out.data() + before;
        stream.avail_out = static_cast<uInt>(grow);
        status = inflate(&stream, Z_NO_FLUSH);
        // Cuts off the part inflate left unused, so out.size() is the number of bytes produced and
        // the next round's write offset.
        out.resize(before + (grow - stream.avail_out));
        if (status == Z_STREAM_END) break;
        // Also reached when inflate can make no progress, as with empty input; zlib may leave msg
        // null then.
        if (status != Z_OK) {
            inflateEnd(&stream);
            return R::Fail("gzip: damaged data (" + std::string(stream.msg ? stream.msg : "no detail") + ")");
        }
        // Spare output with no input left means inflate is waiting for bytes that will not come. A
        // full output buffer proves nothing, so that case goes round again.
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            inflateEnd(&stream);
            return R::Fail("gzip: data ends before the stream does");
        }
    }
    inflateEnd(&stream);
    return out;
}

}  // namespace Mirelo
