// A remote decoder's messages as the listening port reads them. The input is signed with the port's key before it
// is read, so that what lies behind the authenticator is reached; each message read is written and read again.

#include "fuzz/fuzz.h"
#include "fuzz/middleware_log.h"
#include "middleware/routing/rda_prot_stack.h"
#include "middleware/runtime/md5.h"

namespace {

constexpr std::string_view KEY = "fuzz-key";
constexpr size_t AUTHENTICATOR_OFFSET = 8;

const CRDAProtStack& Stack() {
    static const CRDAProtStack stack = [] {
        CRDAProtStack made;
        made.Init(KEY);
        return made;
    }();
    return stack;
}

/// The packet with the authenticator that its announced length calls for.
fuzz::Bytes Signed(ByteView packet) {
    fuzz::Bytes bytes(packet.begin(), packet.end());
    const auto head = CRDAProtStack::GetMsgHeadFromBuff(bytes);
    if (!head || head->PackLength > bytes.size()) return bytes;
    fuzz::Bytes digested(bytes.begin(), bytes.begin() + head->PackLength);
    CByteWriter(digested).At(AUTHENTICATOR_OFFSET).Zeros(sizeof(MD5_DIGEST));
    CByteWriter(bytes).At(AUTHENTICATOR_OFFSET).Bytes(MD5_SaltedDigest(digested, KEY));
    return bytes;
}

template <class Message>
fuzz::Bytes Encoded(Message message) {
    return Stack().EncodeMsg(message);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::LogEverything();
    CRDARegisteReq registering;
    std::ranges::copy(std::string_view("10000000000000000001"), registering.m_szDecoderID);
    registering.m_stChannelsInfo.usChannelNum = 2;
    registering.m_stChannelsInfo.stChannels[1].usChannelNo = 1;
    CRDAStartBusinessRsp answer;
    std::ranges::copy(std::string_view("no such lens"), answer.m_szErrorDescription);
    CRDAStartBusinessReq starting;
    std::ranges::copy(std::string_view("127.0.0.1"), starting.m_szSendMediaIP);
    fuzz::WriteSeeds({Encoded(registering), Encoded(answer), Encoded(starting), Encoded(CRDAHeartBeatReq())});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CRDAProtStack& stack = Stack();
    const auto message = stack.DecodeMsg(Signed({data, size}));
    if (!message) return 0;
    CRDAProtStack::Print(*message);
    // What was read can be written, and reads back.
    if (!stack.DecodeMsg(stack.EncodeMsg(*message))) __builtin_trap();
    return 0;
}
