/*
 * Checks how CRDAProtStack turns message records into packets and back, and what it logs on the
 * way. Bodies are written in hexadecimal as attributes: a 16-bit tag, a 16-bit length that counts
 * these four bytes too, and the value. Several tests pass such a body through Decode, others
 * encode or print a record directly. A test of the log makes its CRunLog first and calls Read
 * last, because Read ends the log.
 */
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "middleware/routing/rda_prot_stack.h"
#include "platform/text/text.h"
#include "simulator/remote_decoder.h"
#include "tests/middleware/routing/run_log.h"
#include "tests/support/hex.h"

namespace {

constexpr char ID[] = "12345678901234567890";
const std::string ID_HEX = "31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30";
// The length 0x18 is 24: four bytes of tag and length, then the 20 characters of ID without a
// terminator.
const std::string ID_TLV = "0002 0018" + ID_HEX;

CRDAProtStack Stack(std::string_view key = "abc") {
    CRDAProtStack stack;
    EXPECT_TRUE(stack.Init(key));
    return stack;
}

std::string Repeat(const std::string& text, size_t count) {
    std::string all;
    while (count--) all += text;
    return all;
}

// A null result means that the message was refused. The packet is made with the key that Stack()
// takes by default, so its authenticator matches and a refusal must come from the type or the
// body.
std::unique_ptr<CRDAMsg> Decode(uint16_t type, const std::string& bodyHex) {
    return Stack().DecodeMsg(sim::DecoderPacket(type, 1, Hex(bodyHex), "abc"));
}

TEST(RdaProtocol, AHeartbeatHasItsExactBytesAndNoneOfThemCanBeChanged) {
    CRDAHeartBeatReq request;
    request.m_stMsgHead.PackID = 7;
    SetField(request.m_szDecoderID, ID);
    const auto packet = Stack().EncodeMsg(request);
    // The total of 0x34 is 52 bytes: a head of 28, of which the authenticator takes 16, and the 24
    // of ID_TLV.
    EXPECT_EQ(packet, Hex("0001 0007 00000034 E5146A0A0EB0AB33CF8035EAC24971F5 01 01 0001" + ID_TLV));

    ASSERT_TRUE(Stack().DecodeMsg(packet));
    EXPECT_FALSE(Stack("abd").DecodeMsg(packet));
    // One bit is flipped in each of the 52 bytes in turn, and each shorter prefix is tried, from
    // none to 51 bytes.
    for (size_t i = 0; i < packet.size(); ++i) {
        auto changed = packet;
        changed[i] ^= 0x10;
        EXPECT_FALSE(Stack().DecodeMsg(changed)) << "byte " << i;
        EXPECT_FALSE(Stack().DecodeMsg(ByteView(packet).first(i))) << "cut at " << i;
    }
}

TEST(RdaProtocol, AWrongAuthenticatorIsLoggedWithItsTrailingNewlineAFewTimesASecond) {
    constexpr int PACKETS = 100;
    CRunLog log;
    for (int i = 0; i < PACKETS; ++i)
        EXPECT_FALSE(Stack("abd").DecodeMsg(sim::DecoderPacket(1, 1, Hex(ID_TLV), "abc")));
    const std::string text = log.Read();
    EXPECT_THAT(text, testing::HasSubstr("CRDAProtStack:"));
    EXPECT_THAT(text, testing::HasSubstr("CRDAProtStack::DecodeMsg, check_md5_auth fail.\n\n"));
    size_t lines = 0;
    // The step of one moves the search past the last hit, which would otherwise be found again
    // without end. The 100 packets must leave fewer than 10 such lines.
    for (size_t at = 0; (at = text.find("check_md5_auth fail", at)) != std::string::npos; ++at) ++lines;
    EXPECT_LT(lines, PACKETS / 10u) << "anyone can send them";
}

TEST(RdaProtocol, PrintsAReceivedAttributeWithTheLengthThatCame) {
    // The last length, 9, covers four bytes of tag and length and five of value: abc and two
    // zeros. It must be printed as it came, although the text ends at the first zero.
    const auto pResponse = Decode(0x1007, ID_TLV + "000E 0008 00000000 000F 0009 616263 0000");
    ASSERT_TRUE(pResponse);
    CRunLog log;
    CRDAProtStack::Print(*pResponse);
    EXPECT_THAT(log.Read(), testing::HasSubstr("Tag[0xf, ErrorDescription] Length[9] Value[abc]"));
}

TEST(RdaProtocol, PrintsANumberSignedAndInHexadecimal) {
    CRDAInitBusinessRsp response;
    response.m_ulErrorCode = 0xFFFFFFFF;
    CRunLog log;
    CRDAProtStack::Print(response);
    EXPECT_THAT(log.Read(), testing::HasSubstr("Tag[0xe, ErrorCode] Length[8] Value[-1, 0xffffffff]"));
}

TEST(RdaProtocol, ADecodersTextCanNeitherBreakNorForgeALogLine) {
    CRDARegisteReq request;
    SetField(request.m_szDecoderName, "wall\n[ERROR] forged\r");
    CRunLog log;
    CRDAProtStack::Print(request);
    const std::string text = log.Read();
    // The newline and the carriage return each become a question mark. The length is 36 for a name
    // this short, since the field goes out at its full 32 bytes.
    EXPECT_THAT(text, testing::HasSubstr("Tag[0x3, DecoderName] Length[36] Value[wall?[ERROR] forged?]\n"));
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("\n[ERROR]")));
}

TEST(RdaProtocol, EveryTypeSendsItsAttributesInOrderAndReadsThemBack) {
    // The entry at index type - 1 holds the tags that a request of that type must send, so a new
    // type needs its list in the right place.
    const std::vector<uint16_t> requestTags[] = {
        {2}, {2, 3, 7, 13}, {1, 2, 4, 9, 7, 8}, {1, 2, 4, 9, 7, 17, 10}, {1, 2, 4}, {1, 2, 4, 16}, {1, 2, 4, 11},
        {2}, {2},           {1, 2, 4, 14, 15}};
    const auto check = [](uint16_t type, const std::vector<uint16_t>& expected) {
        const auto packet = Stack().EncodeMsg(*CRDAProtStack::CreateRDAMsg({.MsgType = type}));
        std::vector<uint16_t> tags;
        // The body of the loop takes the tag. The step then reads the length and skips the value,
        // which is the length less the four bytes already read.
        for (sim::CReader reader(packet, LEN_RDA_MSG_HEAD); reader.Left() > 0; reader.Raw(reader.Be16() - 4)) {
            tags.push_back(reader.Be16());
        }
        EXPECT_EQ(tags, expected) << type;
        EXPECT_TRUE(Stack().DecodeMsg(packet)) << type;
    };
    for (uint16_t type = 1; type <= std::size(requestTags); ++type) {
        check(type, requestTags[type - 1]);
        check(type | 0x1000, type == 1 ? std::vector<uint16_t>{2} : std::vector<uint16_t>{2, 14, 15});
    }
    // These lie just outside the two ranges, 1 to 10 and 0x1001 to 0x100A.
    for (const uint16_t type : {0, 11, 0x1000, 0x100B}) EXPECT_FALSE(Decode(type, ID_TLV)) << type;
}

TEST(RdaProtocol, ReadsAttributesInAnyOrderAndPassesOverUnknownOnes) {
    // Tags 0x63 and 0x64 are the unknown ones, the second with no value at all. The text's length
    // 0x203 is 515, four bytes and 511 characters, the longest that is accepted: 512 are refused
    // in the next test.
    const auto pMessage =
        Decode(0x1003, "000F 0203" + Repeat("41", 511) + "0063 0006 FFFF 000E 0008 00000102 0064 0004" + ID_TLV);
    ASSERT_TRUE(pMessage);
    const auto& response = dynamic_cast<CRDAInitBusinessRsp&>(*pMessage);
    EXPECT_STREQ(response.m_szDecoderID, ID);
    EXPECT_EQ(response.m_ulErrorCode, 258u);
    EXPECT_EQ(response.m_szErrorDescription, std::string(511, 'A'));
}

TEST(RdaProtocol, RefusesMalformedBodiesEvenWhenAuthentic) {
    const std::string result = ID_TLV + "000E 0008 00000000";
    const std::string registration = ID_TLV + "0003 0024" + Repeat("41", 32) + "0007 0008 00000030";
    const std::string channel = "0001" + Repeat("42", 32);
    // These two are the sound forms from which cases below depart, so a refusal there is due to
    // the one fault. Sixteen channels of 34 bytes, a two-byte count and the four leading bytes
    // make 550, or 0x226.
    ASSERT_TRUE(Decode(0x1003, result + "000F 0004"));
    ASSERT_TRUE(Decode(2, registration + "000D 0226 0010" + Repeat(channel, 16)));

    // The lengths fit the bytes unless the length is itself the fault. In the last case 0x28
    // leaves room for one channel while the count says two, so the second would have to be read
    // out of the attributes that follow.
    const struct {
        const char* fault;
        uint16_t type;
        std::string body;
    } cases[] = {
        {"empty", 1, ""},
        {"an attribute is missing", 0x1003, result},
        {"bytes left over", 1, ID_TLV + "00 63 00"},
        {"length 0, which never advances", 1, ID_TLV + "0063 0000"},
        {"length 3", 0x1003, result + "000F 0003"},
        {"a value past the body", 0x1003, result + "000F 0006 41"},
        {"an unknown value past the body", 1, ID_TLV + "0063 FFFF 41"},
        {"a repeated tag", 1, ID_TLV + ID_TLV},
        {"a short ID", 1, "0002 0017" + Repeat("31", 19)},
        {"a long ID", 1, "0002 0019" + Repeat("31", 21)},
        {"a short number", 0x1003, ID_TLV + "000E 0007 000000 000F 0004"},
        {"a text of 512 bytes", 0x1003, result + "000F 0204" + Repeat("41", 512)},
        {"17 channels", 2, registration + "000D 0248 0011" + Repeat(channel, 17)},
        {"channels beyond their attribute", 2, "000D 0028 0002" + channel + registration},
    };
    for (const auto& [fault, type, body] : cases) EXPECT_FALSE(Decode(type, body)) << fault;
}

TEST(RdaProtocol, TheBodysFaultsAreLoggedUnderTheStacksName) {
    CRunLog log;
    EXPECT_FALSE(Decode(1, "0002 0017" + Repeat("31", 19)));
    EXPECT_FALSE(Decode(1, ""));
    EXPECT_FALSE(Decode(11, ID_TLV));
    EXPECT_FALSE(Stack().DecodeMsg(Hex("0001 0001 00000020")));
    std::istringstream lines(log.Read());
    std::vector<std::string> faults;
    for (std::string line; std::getline(lines, line);) {
        // Other lines may stand in the log, and only the stack's own are held to the prefix
        // checked at the end.
        if (line.find("CRDAMsgAttr") != std::string::npos || line.find("CRDAProtStack::") != std::string::npos) {
            faults.push_back(line);
        }
    }
    // IsSupersetOf pairs each expected text with a line of its own, so the faults must appear on
    // five different lines.
    EXPECT_THAT(faults, testing::IsSupersetOf({testing::HasSubstr("ulUsedLength(0x0017)!= m_usLength(0x0018)"),
                                               testing::HasSubstr("DecodeAttr() fail! pBuffer(0x0000)"),
                                               testing::HasSubstr("RDAMsgAttr(DecoderID) is not decoded"),
                                               testing::HasSubstr("invalide message type 0xb"),
                                               testing::HasSubstr("ulValidLength(0x0008)< LEN_RDA_MSG_HEAD")}));
    EXPECT_THAT(faults, testing::Each(testing::HasSubstr(" CRDAProtStack:")));
}

}  // namespace
