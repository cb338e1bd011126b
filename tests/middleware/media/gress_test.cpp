#include "tests/middleware/media/media_test.h"

namespace {

/// The bases alone, with what a sink or a source reports.
class CBareEgress final : public CEgress {
public:
    CBareEgress() : CEgress(enRecordFileEgress) {}
    uint32_t Init(const CBusiness&, const INIT_PARAM_INFO&) override { return 0; }
    uint32_t Release() override { return 0; }
    uint32_t StartEgress(const CBusiness&) override { return 0; }
    uint32_t StopEgress() override { return 0; }
    uint32_t InsertBuffer(ByteView) override { return 0; }
    uint32_t Report() const { return UnifyCallBack(NOTIFY_TYPE_WRITE_FILE_ERROR, WRITE_FILE_ERROR_INFO{}); }
};

class CBareIngress final : public CIngress {
public:
    CBareIngress() : CIngress(enRealTimeIngress) {}
    uint32_t Init(const INIT_PARAM_INFO&) override { return 0; }
    uint32_t Release() override { return 0; }
    uint32_t StartIngress(const CBusiness&) override { return 0; }
    uint32_t StopIngress() override { return 0; }
    void Report() const { NotifyMediaBasicInfo({}); }
};

using Bases = MediaTest;

TEST_F(Bases, WithoutTheirCallbackTheyReportNothingAndSaySo) {
    CRunLog log;
    CBareEgress egress;
    CBareIngress ingress;
    CALLBACK_FUN_INFO other = reports.Registration();
    other.ulCallbackType = CALLBACK_TYPE_UNIFY + 1;
    EXPECT_EQ(egress.RegisterCallBack(other), 0u);
    EXPECT_EQ(ingress.RegisterCallBack(other), 0u);
    EXPECT_EQ(egress.Report(), 0x2001u);
    ingress.Report();
    EXPECT_THAT(reports.Bodies(NOTIFY_TYPE_BASIC_MEDIA_INFO), IsEmpty());
    const std::string text = log.Read();
    EXPECT_EQ(LevelOf(text, "CEgress::UnifyCallBack m_pUnifyCallBackFun is NULL"), "ERROR");
    EXPECT_EQ(LevelOf(text, "CIngress::NotifyMediaBasicInfo m_pUnifyCallBackFun is NULL"), "CRITICAL");
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("CIngress::NotifyMediaBasicInfoBusinessID")));
}

}  // namespace
