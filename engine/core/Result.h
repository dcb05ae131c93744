#pragma once
// Result<T>: the value of an operation that can fail in an expected way (I/O, parsing, HTTP,
// crypto, outside input). It holds either a value or an error message; the caller decides.

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace engine {

struct Error {
    std::string message;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::move(value)) {}
    Result(Error error) : data_(std::move(error)) {}

    static Result Fail(std::string message) { return Result(Error{std::move(message)}); }

    bool ok() const { return std::holds_alternative<T>(data_); }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok() && "Result::value() on a failed result");
        return std::get<T>(data_);
    }
    const T& value() const& {
        assert(ok() && "Result::value() on a failed result");
        return std::get<T>(data_);
    }
    T&& value() && {
        assert(ok() && "Result::value() on a failed result");
        return std::get<T>(std::move(data_));
    }
    T value_or(T fallback) const { return ok() ? std::get<T>(data_) : std::move(fallback); }

    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<Error>(data_).message;
    }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

private:
    std::variant<T, Error> data_;
};

// Result of an operation with no value.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error.message)) {}

    static Result Fail(std::string message) { return Result(Error{std::move(message)}); }
    static Result Ok() { return Result(); }

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const {
        static const std::string none;
        return error_ ? *error_ : none;
    }

private:
    std::optional<std::string> error_;
};

}  // namespace engine
