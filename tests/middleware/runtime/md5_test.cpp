/*
 * Compares the digest class and the plain functions with known digests, and checks that the salted
 * verification accepts only the digest of the data followed by the key.
 */
#include "middleware/runtime/md5.h"

#include <gmock/gmock.h>

#include "tests/support/hex.h"

TEST(Md5, GivesTheDigestsOfRfc1321AndOfEveryPaddingCase) {
    // Padding adds one byte and an 8-byte length: 55 + 1 + 8 = 64 still fits one block, while 56
    // needs a second. 63, 64 and 65 surround the block's end.
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    };
    // One object serves all cases, so Final has to leave it ready for the next text.
    CMD5 reused, context;
    for (const auto& [text, digest] : cases) {
        EXPECT_THAT(reused.Update(AsBytes(text)).Final(), testing::ElementsAreArray(Hex(digest))) << text;
        // The plain functions, on a context that another digest has left behind.
        MD5_DIGEST plain{};
        MD5_Update(context, AsBytes("left over"));
        MD5_Init(context);
        MD5_Update(context, AsBytes(text));
        MD5_Final(plain, context);
        EXPECT_THAT(plain, testing::ElementsAreArray(Hex(digest))) << text;
    }
}

TEST(Md5, TheSaltedDigestNeedsTheSameDataAndKey) {
    const MD5_DIGEST digest = CMD5::GetDigest(AsBytes("datakey"));
    EXPECT_EQ(MD5_SaltedVerify(AsBytes("data"), "key", digest), 0);
    EXPECT_EQ(MD5_SaltedVerify(AsBytes("data"), "kez", digest), -1);
    // A digest of 15 bytes is refused, though those bytes match.
    EXPECT_EQ(MD5_SaltedVerify(AsBytes("data"), "key", ByteView(digest).first(15)), -1);
}
