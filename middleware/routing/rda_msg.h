#pragma once

// The twenty messages of the remote-decoder protocol; see docs/remote_decoder.md.

#include <array>
#include <cstdint>

#include "middleware/routing/rda_attr.h"

enum : uint16_t { RDA_PACK_REQUEST = 1, RDA_PACK_RESPONSE = 2 };

enum : uint16_t {
    RDA_MSG_HEARTBEAT = 1,
    RDA_MSG_REGISTER = 2,
    RDA_MSG_INIT_BUSINESS = 3,
    RDA_MSG_START_BUSINESS = 4,
    RDA_MSG_STOP_BUSINESS = 5,
    RDA_MSG_AUDIO_CONTROL = 6,
    RDA_MSG_TUNEUP_VOLUME = 7,
    RDA_MSG_UNREGISTER = 8,
    RDA_MSG_CONSOLE_SHUTDOWN = 9,
    RDA_MSG_ERROR_NOTIFY = 10,
    RDA_MSG_RESPONSE = 0x1000,  ///< a response has its request's type with this bit set
};

/// A message's header in host byte order. The authenticator exists only on the wire.
struct RDA_MSG_HEAD {
    uint16_t PackType = 0;
    uint16_t PackID = 0;  ///< transaction number; a response carries its request's
    uint32_t PackLength = 0;
    std::array<uint8_t, 16> Authenticator{};  ///< on the wire only; zero in every header read or made here
    uint8_t ProtType = 1;
    uint8_t Version = 1;
    uint16_t MsgType = 0;
};

class CRDAMsg {
public:
    virtual ~CRDAMsg() = default;

    /// The list refers to this message's members.
    virtual CRDAMsgAttrMgr RegisterAttrs() = 0;

    RDA_MSG_HEAD m_stMsgHead;
    CRDAMsgAttrMgr::Lengths m_receivedLengths;  ///< of a received message's attributes
};

/// The message of type `Type`, whose members are those of `Attrs`, sent in that order.
template <uint16_t Type, class... Attrs>
class TRDAMsg final : public CRDAMsg, public Attrs... {
public:
    static constexpr uint16_t TYPE = Type;

    TRDAMsg() {
        m_stMsgHead.PackType = (Type & RDA_MSG_RESPONSE) ? RDA_PACK_RESPONSE : RDA_PACK_REQUEST;
        m_stMsgHead.MsgType = Type;
    }

    CRDAMsgAttrMgr RegisterAttrs() override { return CRDAMsgAttrMgr({Attrs::Attr()...}); }
};

/// A request about the business on one channel of a decoder.
template <uint16_t Type, class... Attrs>
using TRDAChannelReq = TRDAMsg<Type, rda::BusinessID, rda::DecoderID, rda::ChannelNo, Attrs...>;

/// The response that gives the result of a request of type `Type`.
template <uint16_t Type>
using TRDAResultRsp = TRDAMsg<Type | RDA_MSG_RESPONSE, rda::DecoderID, rda::ErrorCode, rda::ErrorDescription>;

using CRDAHeartBeatReq = TRDAMsg<RDA_MSG_HEARTBEAT, rda::DecoderID>;
using CRDARegisteReq = TRDAMsg<RDA_MSG_REGISTER, rda::DecoderID, rda::DecoderName, rda::DecoderType, rda::ChannelsInfo>;
using CRDAInitBusinessReq =
    TRDAChannelReq<RDA_MSG_INIT_BUSINESS, rda::TransportProtocol, rda::DecoderType, rda::LensID>;
using CRDAStartBusinessReq = TRDAChannelReq<RDA_MSG_START_BUSINESS, rda::TransportProtocol, rda::DecoderType,
                                            rda::SendMediaIP, rda::SendMediaPort>;
using CRDAStopBusinessReq = TRDAChannelReq<RDA_MSG_STOP_BUSINESS>;
using CRDAAudioCtrolReq = TRDAChannelReq<RDA_MSG_AUDIO_CONTROL, rda::AudioControl>;
using CRDATuneupVolumeReq = TRDAChannelReq<RDA_MSG_TUNEUP_VOLUME, rda::TuneupVolume>;
using CRDAUnregisterReq = TRDAMsg<RDA_MSG_UNREGISTER, rda::DecoderID>;
using CRDAConsoleShutdownReq = TRDAMsg<RDA_MSG_CONSOLE_SHUTDOWN, rda::DecoderID>;
using CRDAErrorNotifyReq = TRDAChannelReq<RDA_MSG_ERROR_NOTIFY, rda::ErrorCode, rda::ErrorDescription>;

using CRDAHeartBeatRsp = TRDAMsg<RDA_MSG_HEARTBEAT | RDA_MSG_RESPONSE, rda::DecoderID>;
using CRDARegisteRsp = TRDAResultRsp<RDA_MSG_REGISTER>;
using CRDAInitBusinessRsp = TRDAResultRsp<RDA_MSG_INIT_BUSINESS>;
using CRDAStartBusinessRsp = TRDAResultRsp<RDA_MSG_START_BUSINESS>;
using CRDAStopBusinessRsp = TRDAResultRsp<RDA_MSG_STOP_BUSINESS>;
using CRDAAudioCtrolRsp = TRDAResultRsp<RDA_MSG_AUDIO_CONTROL>;
using CRDATuneupVolumeRsp = TRDAResultRsp<RDA_MSG_TUNEUP_VOLUME>;
using CRDAUnregisterRsp = TRDAResultRsp<RDA_MSG_UNREGISTER>;
using CRDAConsoleShutdownRsp = TRDAResultRsp<RDA_MSG_CONSOLE_SHUTDOWN>;
using CRDAErrorNotifyRsp = TRDAResultRsp<RDA_MSG_ERROR_NOTIFY>;
