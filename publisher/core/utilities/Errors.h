#pragma once
// The error kinds that the publisher's helpers hand to Exceptions::Throw. Each carries the
// message the caller composed and, where one applies, the name of the offending parameter,
// so that a raised error and a merely logged one read the same.

#include <stdexcept>
#include <string>

namespace Mirelo {

// An argument that the operation cannot use.
class ArgumentException : public std::invalid_argument {
public:
    explicit ArgumentException(const std::string& message, std::string paramName = {})
        : std::invalid_argument(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

private:
    std::string paramName_;
};

// A required argument was absent.
class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(const std::string& paramName, const std::string& message = {})
        : ArgumentException(message.empty() ? "Value cannot be null. (Parameter '" + paramName + "')" : message,
                            paramName) {}
};

// An argument outside the values the operation knows.
class ArgumentOutOfRangeException : public ArgumentException {
public:
    explicit ArgumentOutOfRangeException(const std::string& paramName, const std::string& message = {})
        : ArgumentException(
              message.empty() ? "Specified argument was out of the range of valid values. (Parameter '" +
                                    paramName + "')"
                              : message + " (Parameter '" + paramName + "')",
              paramName) {}
};

// An operation the object does not offer.
class NotSupportedException : public std::logic_error {
public:
    explicit NotSupportedException(const std::string& message = "Specified method is not supported.")
        : std::logic_error(message) {}
};

// An operation that is not valid in the object's current state.
class InvalidOperationException : public std::logic_error {
public:
    explicit InvalidOperationException(const std::string& message) : std::logic_error(message) {}
};

// A file-system failure that the file helpers do not treat as an expected condition.
class IOException : public std::runtime_error {
public:
    IOException(const std::string& message, int errorCode) : std::runtime_error(message), errorCode_(errorCode) {}
    int ErrorCode() const { return errorCode_; }

private:
    int errorCode_;
};

}  // namespace Mirelo
