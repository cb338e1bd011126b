#pragma once

// Text at the client's boundaries. The wire, the records and stored files hold GBK; paths and the
// page hold UTF-8. A GBK trail byte can be '|', ']' or '\', so GBK is cut and searched by character.
// Any thread may call any of these.

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Bytes that are no GBK character become '?'.
std::string GbkToUtf8(std::string_view gbk);

/// Characters that GBK lacks become '?'.
std::string Utf8ToGbk(std::string_view utf8);

/// The size, 1 or 2, of the character that begins at `offset`, which must lie inside the text.
size_t GbkCharSize(std::string_view gbk, size_t offset);

/// The longest run of whole characters from the start that fits in `maxBytes`.
std::string_view GbkPrefix(std::string_view gbk, size_t maxBytes);

/// Like string_view::find, but a match begins only where a character does. `from` is such a place.
size_t GbkFind(std::string_view gbk, std::string_view needle, size_t from = 0);

/// The fields between separators, empty ones included: "a||" gives "a", "", "".
std::vector<std::string_view> GbkSplit(std::string_view gbk, char separator);

/// The text of a fixed-size field: up to its first zero, or all of it.
inline std::string_view FieldText(std::span<const char> field) {
    return {field.begin(), std::find(field.begin(), field.end(), '\0')};
}

/// Stores as many whole GBK characters as leave room for a terminator, and zeroes the rest of the field.
void SetField(std::span<char> field, std::string_view gbk);

/// Stores a text in a field that it may fill completely, as a 20-character ID does its 20 bytes.
void FillField(std::span<char> field, std::string_view gbk);

/// Lowers the single-byte letters, character by character: a trail byte that looks like a capital stays.
std::string FoldCase(std::string_view gbk);

/// The text without the white space at either end.
std::string_view TrimBlanks(std::string_view text);

/// Moves `rest` past the first `mark`. Without one, nothing changes and the answer is false. It searches byte
/// by byte, so the mark must be one that no GBK trail byte can begin, as '<', ':' and control characters cannot.
bool SkipPast(std::string_view& rest, std::string_view mark);

/// Replaces & < > " by their entities. Serves UTF-8 and GBK alike: none of the four is a trail byte.
std::string XmlEscape(std::string_view text);

/// Undoes XmlEscape; any other '&' stays.
std::string XmlUnescape(std::string_view text);

/// Reduces a peer's text (UTF-8) to one path component that cannot leave its folder:
/// separators and control characters become '_', as do the dots of "." and "..".
std::string SafeFileName(std::string_view utf8);

/// printf into a string, the same in every locale.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string FormatV(const char* format, va_list arguments);
