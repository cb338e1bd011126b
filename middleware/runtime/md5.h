#pragma once

#include <array>

#include "platform/text/bytes.h"

using MD5_DIGEST = std::array<uint8_t, 16>;

/// MD5 (RFC 1321). The platform's protocols prescribe it; choose it for nothing else.
class CMD5 {
public:
    CMD5& Update(ByteView bytes);
    /// The digest of all updates so far; the object then starts afresh.
    MD5_DIGEST Final();

    static MD5_DIGEST GetDigest(ByteView bytes) { return CMD5().Update(bytes).Final(); }
    /// Takes the same time wherever the two differ.
    static bool CompareDigest(ByteView a, ByteView b);

private:
    static constexpr size_t BLOCK_SIZE = 64;

    void Transform();

    std::array<uint32_t, 4> m_state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    std::array<uint8_t, BLOCK_SIZE> m_block{};
    uint64_t m_size = 0;
};

/// The same steps as plain functions, the runtime's second MD5 interface beside CMD5 for callers that keep their own
/// context. Nothing in the middleware calls them: its callers take CMD5 or the salted digest below.
inline void MD5_Init(CMD5& context) {
    context = {};
}
inline void MD5_Update(CMD5& context, ByteView bytes) {
    context.Update(bytes);
}
inline void MD5_Final(MD5_DIGEST& digest, CMD5& context) {
    digest = context.Final();
}

/// The MD5 of `bytes` followed by `key`: the authenticator of the remote-decoder protocol.
MD5_DIGEST MD5_SaltedDigest(ByteView bytes, std::string_view key);

/// 0 when `expected` is that digest, otherwise -1.
int32_t MD5_SaltedVerify(ByteView bytes, std::string_view key, ByteView expected);
