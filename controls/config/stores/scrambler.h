#pragma once

#include <string>
#include <string_view>

/// Keeps stored texts from a casual look. This is not encryption: what protects a saved password is the
/// permissions of its file.
class CPwdScrambler {
public:
    static constexpr std::string_view DEFAULT_SEED = "abcd";

    /// A seed that is not 4 characters long, or whose key byte is zero, is replaced by the default.
    explicit CPwdScrambler(std::string_view seed = DEFAULT_SEED);

    /// Two upper-case hexadecimal digits for every byte.
    std::string Scramble(std::string_view text) const;
    /// The text, up to its first zero byte.
    std::string Unscramble(std::string_view hex) const;

    /// The two steps of Unscramble, for files of several texts that were scrambled one by one.
    static std::string FromHex(std::string_view hex);
    std::string Toggle(std::string bytes) const;
    char Key() const { return m_key; }

private:
    char m_key;
};
