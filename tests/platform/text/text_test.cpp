/*
 * GBK text is handled by whole characters, because the second byte of a character can equal an
 * ASCII separator or letter, and the byte writer and reader are checked against one hand-made
 * layout.
 */
#include "platform/text/text.h"

#include <gmock/gmock.h>

#include "platform/text/bytes.h"
#include "tests/support/hex.h"

using testing::ElementsAre;

TEST(Text, ConvertsBothWaysAndMarksWhatItCannot) {
    EXPECT_EQ(Utf8ToGbk("a中文"), "a\xD6\xD0\xCE\xC4");
    EXPECT_EQ(GbkToUtf8("a\xD6\xD0\xCE\xC4"), "a中文");
    EXPECT_EQ(Utf8ToGbk("x😀y\xFF"), "x?y?");
    EXPECT_EQ(GbkToUtf8("\xD6<\xD6"), "?<?");
}

TEST(Text, NeverCutsOrMatchesInsideACharacter) {
    const std::string text = "\x81|a|\x91]";  // two characters whose trail bytes look like separators
    EXPECT_THAT(GbkSplit(text + "|", '|'), ElementsAre("\x81|a", "\x91]", ""));
    EXPECT_EQ(GbkFind(text, "]"), std::string::npos);
    // Five bytes would end on the lead byte 0x91, so the prefix stops at four.
    EXPECT_EQ(GbkPrefix(text, 5), "\x81|a|");

    char field[6];
    std::ranges::fill(field, 'x');
    // SetField keeps room for a terminator and fills the rest with zeros; FillField may use all
    // six bytes, so FieldText must stop at the field's end.
    SetField(field, text);
    EXPECT_EQ(std::string(field, 6), std::string("\x81|a|\0\0", 6));
    FillField(field, text);
    EXPECT_EQ(FieldText(field), text);
}

TEST(Text, FoldsTrimsAndSkipsByCharacter) {
    EXPECT_EQ(FoldCase(Utf8ToGbk("A丄B")), Utf8ToGbk("a丄b"));  // the trail byte of 丄 is 'A'
    EXPECT_EQ(TrimBlanks(" \t a b\r\n"), "a b");
    EXPECT_EQ(TrimBlanks(" \n "), "");
    std::string_view rest = "<a><b>c";
    EXPECT_TRUE(SkipPast(rest, "<b>"));
    EXPECT_EQ(rest, "c");
    EXPECT_FALSE(SkipPast(rest, "<b>"));
    EXPECT_EQ(rest, "c");
}

TEST(Text, XmlEscapingRoundTrips) {
    EXPECT_EQ(XmlEscape("<a b=\"&lt;\">"), "&lt;a b=&quot;&amp;lt;&quot;&gt;");
    EXPECT_EQ(XmlUnescape("&amp;lt; &quot; &x; &"), "&lt; \" &x; &");
}

TEST(Text, AFileNameStaysInItsFolder) {
    EXPECT_EQ(SafeFileName("../门\\x\n"), ".._门_x_");
    EXPECT_EQ(SafeFileName(".."), "__");
}

TEST(Bytes, WhatIsWrittenIsReadAndNothingBeyondIt) {
    std::vector<uint8_t> bytes;
    // Text cuts to two bytes without splitting a character, hence 61 00; At(0) goes back to fill
    // in the first field.
    CByteWriter(bytes).U16(0).U32BE(0x01020304).Text("a\xD6\xD0", 2).U32(0x0A0B0C0D).At(0).U16(0x1234);
    EXPECT_EQ(bytes, Hex("3412 01020304 6100 0D0C0B0A"));

    CByteReader reader(bytes);
    EXPECT_EQ(reader.U16BE(), 0x3412);
    EXPECT_EQ(reader.At(6).Text(2), "a");
    EXPECT_TRUE(reader.Ok());
    // Only bytes 10 and 11 remain, 0B 0A; the missing upper half reads as zero and Ok() turns
    // false.
    EXPECT_EQ(reader.Skip(2).U32(), 0x0A0Bu);
    EXPECT_FALSE(reader.Ok());
    EXPECT_TRUE(reader.At(SIZE_MAX).Bytes(SIZE_MAX).empty());
}
