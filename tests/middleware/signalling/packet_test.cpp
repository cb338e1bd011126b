#include <gtest/gtest.h>

#include <set>

#include "middleware/signalling/packet.h"

namespace {

TEST(PacketPool, LendsBeyondItsSizeButKeepsNoMoreAndGivesOutOnlyCleanPackets) {
    CKroPacketPool pool;
    pool.InitPacketPool();
    std::vector<CKroPacketPool::Loan> loans;
    std::set<const CKroPacket*> pooled;
    for (int i = 0; i < 64; ++i) {
        loans.push_back(pool.GetIdlePacket());
        EXPECT_EQ(loans.back()->m_usNewFlag, 0);
        pooled.insert(loans.back().get());
    }
    loans.push_back(pool.GetIdlePacket());  // one more than the pool holds
    EXPECT_EQ(loans.back()->m_usNewFlag, 1);
    for (auto& loan : loans) {
        loan->Address(7, {'S'});
        loan->Begin(MSG_LOGOUT);
        ASSERT_TRUE(loan->Finish());
    }
    while (!loans.empty()) loans.pop_back();  // the extra one first, so that keeping it would crowd one out

    for (int i = 0; i < 65; ++i) loans.push_back(pool.GetIdlePacket());
    for (int i = 0; i < 64; ++i) {
        EXPECT_TRUE(pooled.contains(loans[i].get()));
        EXPECT_EQ(loans[i]->GetDataLen(), 0u);
        loans[i]->Begin(MSG_LOGOUT);
        EXPECT_EQ(loans[i]->GetTransNum(), 0);
        EXPECT_EQ(loans[i]->Body().U8(), 0);  // no session left behind
    }
    EXPECT_EQ(loans.back()->m_usNewFlag, 1);  // the extra one went when it came back
}

}  // namespace
