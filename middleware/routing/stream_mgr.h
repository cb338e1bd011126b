#pragma once

#include <functional>

#include "middleware/routing/gress_net.h"
#include "middleware/routing/istream_mgr.h"
#include "middleware/routing/ports.h"
#include "middleware/routing/remote_decoder_mgr.h"

/// Decides by business type whether the routing hub, the remote-decoder manager or both serve a request,
/// and hands out business IDs and data ports. The bus lock is its only lock.
class CStreamMgr final : public IStreamMgr, public CUlxObject {
public:
    explicit CStreamMgr(const REMOTE_DECODER_LIMITS& limits = {}) : m_limits(limits) {}
    ~CStreamMgr() override {
        if (m_pGressNet || m_pRemoteDecoderMgr) Exit();
    }

    uint32_t Init(const INIT_PARAM_INFO& initParam, uint32_t ulFunctionType) override;
    uint32_t Run() override;
    uint32_t Exit() override;
    uint32_t RegisterCallBack(const CALLBACK_FUN_INFO& cbInfo) override;

    uint32_t InitBusiness(CBusiness& business) override;
    uint32_t StartBusiness(CBusiness& business) override;
    uint32_t PlayAudio(CBusiness& business, bool bPlay) override;
    uint32_t SetVolume(CBusiness& business, uint32_t ulVolume) override;
    uint32_t CaptureImage(CBusiness& business, const char* pszFileName) override;
    uint32_t StopBusiness(CBusiness& business) override;

    uint32_t HandleMediaProgressReport(CBusiness& business, const MEDIA_PROGRESS_INFO& progress) override;
    uint32_t PlayRecordControl(CBusiness& business, const RAVO_PLAYBACK_COMMAND& command) override;
    uint32_t ParseRecordFile(CBusiness& business, RECORD_FILE_INFO& sections) override;

    uint32_t InitAudioCall(CBusiness& business) override;
    uint32_t StartAudioCall(CBusiness& business) override;
    uint32_t StopAudioCall(CBusiness& business) override;
    uint32_t SetVolumeForAudioCall(int32_t lVolume) override;
    uint32_t GetVolumeForAudioCall(int32_t& lVolume) override;

    uint32_t InitLocalRecord(CBusiness& business) override;
    uint32_t StartLocalRecord(CBusiness& business) override;
    uint32_t StopLocalRecord(CBusiness& business) override;

private:
    using Step = std::function<uint32_t()>;

    /// What an operation does for each group of business types. It refuses a group for which it has no step.
    struct ROUTING {
        Step window;
        Step hubOnly;
        Step tvWall;
    };

    uint32_t CreateGressNet(std::unique_ptr<CGressNet>& pGressNet);
    uint32_t CreateRemoteDecoderMgr(std::unique_ptr<CRemoteDecoderMgr>& pRemoteDecoderMgr);
    /// The remote-decoder manager goes before the hub, which it has no part in.
    uint32_t DestroyRemoteDecoderMgr();
    uint32_t DestroyGressNet();
    uint32_t ReadDataPortRange(const CINIConfig& config);
    uint32_t MakeNewBusinessID() const;
    uint32_t InitTVWallBusiness(CBusiness& business);

    /// Where both engines report, on their own threads: every record goes up as it came.
    static uint32_t UnifyCallBack(UNIFY_CALLBACK_PARAM* pParaInfo, void* pUserData);
    CALLBACK_FUN_INFO OwnCallBack() { return {CALLBACK_TYPE_UNIFY, UnifyCallBack, AsUserData()}; }

    static void PrintBusiness(const char* pszOperation, const CBusiness& business);
    /// Runs the step if there is a hub, and logs the outcome.
    uint32_t Perform(const char* pszOperation, const CBusiness& business, const Step& step) const;
    static uint32_t LogEnd(const char* pszOperation, const CBusiness& business, uint32_t result);
    /// With the right, an operation that the wall may serve needs both engines.
    bool LacksRemoteDecoderMgr() const { return m_bTVWallRight && !m_pRemoteDecoderMgr; }
    uint32_t Route(const char* pszOperation, const CBusiness& business, const ROUTING& routing) const;

    const REMOTE_DECODER_LIMITS m_limits;
    bool m_bInited = false;
    bool m_bTVWallRight = false;
    INIT_PARAM_INFO m_InitParam{};
    CUnifyCallback m_callback;
    std::optional<CDataPortRange> m_dataPorts;  ///< only with the right, like the remote-decoder manager
    std::unique_ptr<CGressNet> m_pGressNet;
    std::unique_ptr<CRemoteDecoderMgr> m_pRemoteDecoderMgr;
};
