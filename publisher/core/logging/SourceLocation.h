#pragma once
// SourceLocation: where a log call was written. std::source_location where the standard
// library has it; on a compiler without its built-in (clang 14 with libstdc++ 12) a stand-in
// from the older built-ins, whose function name is the bare name without namespaces or class,
// so categories taken from it hold only that name.

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace Mirelo::FilteredLogger {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            const char* function = __builtin_FUNCTION(),
                                            unsigned line = __builtin_LINE(),
                                            unsigned column = __builtin_COLUMN()) noexcept {
        SourceLocation where;
        where.file_ = file;
        where.function_ = function;
        where.line_ = line;
        where.column_ = column;
        return where;
    }
    constexpr SourceLocation() noexcept = default;
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr unsigned line() const noexcept { return line_; }
    constexpr unsigned column() const noexcept { return column_; }

private:
    const char* file_ = "";
    const char* function_ = "";
    unsigned line_ = 0;
    unsigned column_ = 0;
};
#endif

}  // namespace Mirelo::FilteredLogger
