#pragma once
// JsonHttpContent: an HTTP request body holding an object's JSON, with media type
// "application/json", in UTF-8 unless another encoding is asked for.

#include <string>

#include "publisher/core/json/Json.h"

namespace Mirelo {

enum class JsonContentEncoding { Utf8, Utf16LittleEndian };

class JsonHttpContent {
public:
    static constexpr const char* MediaType = "application/json";

    template <class T>
    explicit JsonHttpContent(const T& value, JsonContentEncoding encoding = JsonContentEncoding::Utf8)
        : text_(Json::SerializeToString(value)), encoding_(encoding) {}

    // The JSON text itself.
    const std::string& Text() const { return text_; }
    // The bytes that go on the wire, in the content's encoding.
    std::string Body() const;
    // The value of the Content-Type header: "application/json; charset=utf-8".
    std::string ContentType() const;
    JsonContentEncoding Encoding() const { return encoding_; }

private:
    std::string text_;
    JsonContentEncoding encoding_;
};

}  // namespace Mirelo
