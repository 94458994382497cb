// The TOML library's implementation, compiled once. Its checks of what the
// parser expects at each point (TOML_ASSERT, TOML_UNREACHABLE) are kept in
// every build and become parse errors at the character being read: with
// NDEBUG the library would drop them or turn them into assumptions, and a
// hostile machine file would then run on into undefined behaviour. Checks in
// the library's noexcept functions can only end the program; the inputs that
// reach those are refused before parsing (toml_prescan.h).
#include <cstdint>
#include <string>
#include <type_traits>

#pragma push_macro("NDEBUG")
#undef NDEBUG

#define TOML_HEADER_ONLY 0
#define TOML_IMPLEMENTATION
#define TOML_ASSERT(expr)                                                                          \
    ((expr) ? static_cast<void>(0) : TarvokinTomlCheckFailed("'s check '" #expr "' failed", cp))
// TOML_UNREACHABLE cannot be given in advance: the library's preprocessor
// header defines it outright. That header is included once (pragma once),
// so a definition made right after it holds for the rest of the library.
#include <toml++/impl/preprocessor.h>
#undef TOML_UNREACHABLE
#define TOML_UNREACHABLE TarvokinTomlCheckFailed(" reached a point it holds unreachable", cp)

namespace {

// The parser's checks refer to `cp`, the member that points at the character
// being read; everywhere else this placeholder stands in for it.
struct NoCharacter {};
[[maybe_unused]] constexpr NoCharacter cp{};

template <typename T, typename = void>
struct HasPosition : std::false_type {
};
template <typename T>
struct HasPosition<T, std::void_t<decltype(std::declval<T>()->position.line)>> : std::true_type {
};

// Throws the parse error; `what_happened` follows "the TOML library".
[[noreturn]] void ThrowCheckFailed(const char* what_happened, uint32_t line);

// Line 0 where no character is at hand (at the end of the text, or outside
// the parser): the caller then names the line itself.
template <typename Where>
[[noreturn]] void TarvokinTomlCheckFailed(const char* what_happened, const Where& where)
{
    uint32_t line = 0;
    if constexpr (HasPosition<Where>::value)
        line = where ? where->position.line : 0;
    ThrowCheckFailed(what_happened, line);
}

}  // namespace

#include <toml++/toml.h>

#pragma pop_macro("NDEBUG")

namespace {

void ThrowCheckFailed(const char* what_happened, uint32_t line)
{
    const std::string what =
        std::string("cannot be read as TOML here (the TOML library") + what_happened + ")";
    throw toml::parse_error(what.c_str(), toml::source_position{line, 0});
}

}  // namespace
