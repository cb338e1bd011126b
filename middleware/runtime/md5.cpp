/*
 * Computes MD5 piece by piece. Update gathers bytes in a block and runs Transform whenever 64 are
 * there; Final sends the padding through the same Update and then reads the digest from the state.
 * The salted functions hash the data, then the key.
 */
#include "middleware/runtime/md5.h"

#include <bit>
#include <cmath>

namespace {

constexpr int SHIFTS[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

const std::array<uint32_t, 64>& Sines() {
    static const auto sines = [] {
        std::array<uint32_t, 64> table{};
        // For i = 0, sin(1) times 2^32, cut to an integer, is 0xD76AA478.
        for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint32_t>(std::abs(std::sin(i + 1)) * 0x1p32);
        return table;
    }();
    return sines;
}

}  // namespace

CMD5& CMD5::Update(ByteView bytes) {
    for (const uint8_t byte : bytes) {
        m_block[m_size++ % BLOCK_SIZE] = byte;
        if (m_size % BLOCK_SIZE == 0) Transform();
    }
    return *this;
}

MD5_DIGEST CMD5::Final() {
    // Taken before the padding, which Update adds to m_size too.
    const uint64_t bits = m_size * 8;
    // Fills up to a whole block with the 0x80 byte and the 8 length bytes: 3 bytes need 52 zeros
    // (64 in all), 60 bytes need 59 (128 in all).
    const size_t zeros = (2 * BLOCK_SIZE - 1 - sizeof bits - m_size % BLOCK_SIZE) % BLOCK_SIZE;
    std::vector<uint8_t> padding;
    CByteWriter(padding).U8(0x80).Zeros(zeros).U32(bits).U32(bits >> 32);
    Update(padding);

    MD5_DIGEST digest;
    for (size_t i = 0; i < digest.size(); ++i) digest[i] = m_state[i / 4] >> (i % 4 * 8);
    *this = {};
    return digest;
}

bool CMD5::CompareDigest(ByteView a, ByteView b) {
    if (a.size() != b.size()) return false;
    // volatile keeps the compiler from ending the loop at the first difference.
    volatile uint8_t difference = 0;
    for (size_t i = 0; i < a.size(); ++i) difference = difference | (a[i] ^ b[i]);
    return difference == 0;
}

void CMD5::Transform() {
    CByteReader block(m_block);
    auto [a, b, c, d] = m_state;
    for (size_t i = 0; i < 64; ++i) {
        const size_t round = i / 16;
        const uint32_t mixed[] = {(b & c) | (~b & d), (b & d) | (c & ~d), b ^ c ^ d, c ^ (b | ~d)};
        const size_t word[] = {i, 5 * i + 1, 3 * i + 5, 7 * i};
        // At i = 17, round 1, the word is (5 * 17 + 1) % 16 = 6, read at byte 24.
        const uint32_t sum = a + mixed[round] + Sines()[i] + block.At(word[round] % 16 * 4).U32();
        a = d;
        d = c;
        c = b;
        b += std::rotl(sum, SHIFTS[round][i % 4]);
    }
    m_state = {m_state[0] + a, m_state[1] + b, m_state[2] + c, m_state[3] + d};
}

MD5_DIGEST MD5_SaltedDigest(ByteView bytes, std::string_view key) {
    return CMD5().Update(bytes).Update(AsBytes(key)).Final();
}

int32_t MD5_SaltedVerify(ByteView bytes, std::string_view key, ByteView expected) {
    return CMD5::CompareDigest(MD5_SaltedDigest(bytes, key), expected) ? 0 : -1;
}
