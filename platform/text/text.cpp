/*
 * Converts text between GBK and UTF-8, and cuts, searches, splits, escapes and formats it. The GBK
 * functions step through a string with GbkCharSize(), because the second byte of a character may
 * equal an ASCII letter or backslash; they have to start at a character boundary. The converter
 * uses the same kind of size function to step over input that it cannot convert.
 */
#include "platform/text/text.h"

#include <iconv.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace {

constexpr std::array<std::pair<char, std::string_view>, 4> XML_ENTITIES{
    {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}}};

bool IsAscii(std::string_view text) {
    return std::ranges::all_of(text, [](uint8_t c) { return c < 0x80; });
}

bool IsGbkLead(uint8_t byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

// Counts the byte at offset and the continuation bytes (10xxxxxx) after it, so the result is at
// least 1 even for malformed input.
size_t Utf8CharSize(std::string_view utf8, size_t offset) {
    size_t end = offset + 1;
    while (end < utf8.size() && (static_cast<uint8_t>(utf8[end]) & 0xC0) == 0x80) ++end;
    return end - offset;
}

/// One direction of conversion, for one thread.
class CConverter {
public:
    using CharSize = size_t (*)(std::string_view, size_t);

    CConverter(const char* from, const char* to, CharSize charSize)
        : m_iconv(iconv_open(to, from)), m_charSize(charSize) {}
    ~CConverter() {
        if (IsOpen()) iconv_close(m_iconv);
    }
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;

    std::string operator()(std::string_view text) {
        // Without a converter the text is returned unchanged.
        if (!IsOpen()) return std::string(text);
        constexpr size_t MAX_GROWTH = 3;  // the euro sign: one byte in GBK, three in UTF-8
        std::string result(text.size() * MAX_GROWTH, '\0');
        char* in = const_cast<char*>(text.data());
        char* out = result.data();
        size_t inLeft = text.size(), outLeft = result.size();
        while (iconv(m_iconv, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
            // iconv stops at the character it cannot convert, leaving in and out there. Skipping
            // at least one byte ensures that the loop ends, and the single '?' stays within the
            // threefold room.
            const size_t skipped = m_charSize({in, inLeft}, 0);
            in += skipped;
            inLeft -= skipped;
            *out++ = '?';
            --outLeft;
        }
        result.resize(result.size() - outLeft);
        return result;
    }

private:
    bool IsOpen() const { return m_iconv != reinterpret_cast<iconv_t>(-1); }

    iconv_t m_iconv;
    CharSize m_charSize;
};

}  // namespace

// ASCII is the same in both encodings, so such text needs no converter.
std::string GbkToUtf8(std::string_view gbk) {
    return IsAscii(gbk) ? std::string(gbk) : CConverter("GBK", "UTF-8", GbkCharSize)(gbk);
}

std::string Utf8ToGbk(std::string_view utf8) {
    return IsAscii(utf8) ? std::string(utf8) : CConverter("UTF-8", "GBK", Utf8CharSize)(utf8);
}

// The offset must lie inside the text. A lead byte at the very end, or one without a valid trail
// byte, counts as a character of its own, so callers always advance and never step past the end.
size_t GbkCharSize(std::string_view gbk, size_t offset) {
    if (!IsGbkLead(gbk[offset]) || offset + 1 == gbk.size()) return 1;
    const uint8_t trail = gbk[offset + 1];
    return trail >= 0x40 && trail != 0x7F && trail != 0xFF ? 2 : 1;
}

// With two double-byte characters and maxBytes 3, the result is 2 bytes long: the second character
// is left out whole.
std::string_view GbkPrefix(std::string_view gbk, size_t maxBytes) {
    size_t size = 0;
    while (size < gbk.size() && size + GbkCharSize(gbk, size) <= maxBytes) size += GbkCharSize(gbk, size);
    return gbk.substr(0, size);
}

// Compares only at character boundaries: in the bytes 81 5C, a search for a backslash (5C) finds
// nothing.
size_t GbkFind(std::string_view gbk, std::string_view needle, size_t from) {
    for (size_t offset = from; offset < gbk.size(); offset += GbkCharSize(gbk, offset)) {
        if (gbk.substr(offset).starts_with(needle)) return offset;
    }
    return std::string_view::npos;
}

// Keeps empty fields: "a,,b" gives "a", "" and "b", and an empty text gives one empty field. The
// views point into the caller's text.
std::vector<std::string_view> GbkSplit(std::string_view gbk, char separator) {
    std::vector<std::string_view> fields;
    for (size_t end; (end = GbkFind(gbk, {&separator, 1})) != gbk.npos; gbk.remove_prefix(end + 1)) {
        fields.push_back(gbk.substr(0, end));
    }
    fields.push_back(gbk);
    return fields;
}

// Reserves the last byte for a zero: in a field of 4, "abcdef" becomes "abc" and a zero, where
// FillField() would store "abcd" without one.
void SetField(std::span<char> field, std::string_view gbk) {
    if (!field.empty()) FillField(field, GbkPrefix(gbk, field.size() - 1));
}

void FillField(std::span<char> field, std::string_view gbk) {
    std::fill(std::ranges::copy(GbkPrefix(gbk, field.size()), field.begin()).out, field.end(), '\0');
}

// Going byte by byte also suits GBK, since trail bytes start at 0x40, above all four escaped
// characters.
std::string XmlEscape(std::string_view text) {
    std::string result;
    for (const char c : text) {
        const auto entity = std::ranges::find_if(XML_ENTITIES, [&](const auto& e) { return e.first == c; });
        result += entity == XML_ENTITIES.end() ? std::string_view(&c, 1) : entity->second;
    }
    return result;
}

// Decodes in one pass, so "&amp;lt;" becomes "&lt;" and not "<". An ampersand that starts no known
// entity is copied as it is.
std::string XmlUnescape(std::string_view text) {
    std::string result;
    while (!text.empty()) {
        const auto entity =
            std::ranges::find_if(XML_ENTITIES, [&](const auto& e) { return text.starts_with(e.second); });
        const bool plain = entity == XML_ENTITIES.end();
        result += plain ? text.front() : entity->first;
        text.remove_prefix(plain ? 1 : entity->second.size());
    }
    return result;
}

std::string SafeFileName(std::string_view utf8) {
    if (utf8 == "." || utf8 == "..") return std::string(utf8.size(), '_');
    std::string name(utf8);
    std::ranges::replace_if(
        name, [](uint8_t c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7F; }, '_');
    return name;
}

std::string Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string result = FormatV(format, arguments);
    va_end(arguments);
    return result;
}

// Formats under the "C" locale, so the decimal separator is a point whatever the process has set.
// uselocale() affects the calling thread only, and the previous locale is restored before
// returning.
std::string FormatV(const char* format, va_list arguments) {
    static const locale_t plain = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t previous = uselocale(plain);
    va_list measured;
    // The measuring pass uses up its argument list, so it gets a copy. If measuring fails, the
    // length is taken as 0.
    va_copy(measured, arguments);
    std::string result(std::max(vsnprintf(nullptr, 0, format, measured), 0), '\0');
    va_end(measured);
    vsnprintf(result.data(), result.size() + 1, format, arguments);
    uselocale(previous);
    return result;
}

// Lowers ASCII capitals only; stepping by character leaves trail bytes in the range 'A' to 'Z'
// untouched.
std::string FoldCase(std::string_view gbk) {
    std::string folded(gbk);
    for (size_t at = 0; at < gbk.size(); at += GbkCharSize(gbk, at)) {
        if (gbk[at] >= 'A' && gbk[at] <= 'Z') folded[at] = static_cast<char>(gbk[at] - 'A' + 'a');
    }
    return folded;
}

std::string_view TrimBlanks(std::string_view text) {
    constexpr std::string_view BLANKS = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(BLANKS);
    return first == text.npos ? std::string_view() : text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

// With the mark "=", "key=value" becomes "value"; if the mark is absent, rest stays as it was.
bool SkipPast(std::string_view& rest, std::string_view mark) {
    const size_t at = rest.find(mark);
    if (at != rest.npos) rest.remove_prefix(at + mark.size());
    return at != rest.npos;
}
