#pragma once

// The small grammars that the configuration files share. Texts are GBK; neither '<' nor a control
// character can be the second byte of a character, so these are safely searched for byte by byte.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

/// A marked record is KEY_MARK key KEY_MARK VALUE_MARK value VALUE_MARK.
constexpr char KEY_MARK = '\x07';
constexpr char VALUE_MARK = '\x08';

/// Not empty, and free of the two marks and of zero bytes.
bool IsStorable(std::string_view text);
std::string KeyMarker(std::string_view key);
std::string MarkedRecord(std::string_view key, std::string_view value);
/// What stands between the first two value marks; empty without them.
std::string_view FirstMarkedValue(std::string_view text);

constexpr bool IsControlCharacter(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

/// How the methods answer: an empty text is null.
std::optional<std::string> NullIfEmpty(std::string_view text);
/// The number that the decimal digits at the text's start make; 0 if it begins with none.
int64_t LeadingNumber(std::string_view text);
bool Contains(std::string_view text, std::string_view part);

/// Takes from `text` everything up to the end of the first `mark`; nothing without one.
std::optional<std::string_view> TakeThrough(std::string_view& text, std::string_view mark);

struct CTagField {
    std::string_view tag;
    std::string& text;
};

/// Reads <tag>text</tag> for each field, looking behind the start tag of the one before. A missing one is skipped.
void ReadFields(std::string_view element, std::initializer_list<CTagField> fields);

/// Whether a page's text may name a file or folder inside one of ours.
bool IsPlainName(std::string_view name);
