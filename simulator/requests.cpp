/*
 * Turns one client message into the bytes of its answer. CarryOut finds the type in a table,
 * checks version and length, compares the session ID where the entry asks for it, and calls the
 * entry's handler with a Request whose reader stands at the first field. Handlers read the fields
 * strictly in message order, change the core or its state, and return an answer or no bytes. To
 * refuse they throw, and CarryOut turns the exception into a standard response.
 */
#include "simulator/requests.h"

#include "platform/text/text.h"

namespace sim {
namespace {

constexpr size_t NAME_SIZE = 30;
constexpr size_t DIGEST_SIZE = 64;
constexpr size_t TIME_SIZE = 15;

// The session

/// Checks the user, password and domain fields that open a login and a password change.
std::string Authenticate(Request& request) {
    // The reads follow the order in the message, user, digest, domain, while the checks run
    // domain, user, digest. A wrong domain is therefore reported even if the user is unknown too.
    // User and domain are compared as UTF-8, the digest as it came.
    const std::string user = GbkToUtf8(request.fields.Text(NAME_SIZE));
    const std::string digest = request.fields.Text(DIGEST_SIZE);
    if (GbkToUtf8(request.fields.Text(NAME_SIZE)) != request.state.domain) throw Refused{UNKNOWN_DOMAIN};
    const auto account = request.state.accounts.find(user);
    if (account == request.state.accounts.end()) throw Refused{UNKNOWN_USER};
    if (account->second.digest != digest) throw Refused{WRONG_PASSWORD};
    return user;
}

Bytes Login(Request& request) {
    constexpr uint16_t TLV_ACCESS_NODES = 0x800C;
    Link& link = *request.link;
    // A refused login throws here, before anything has changed, so the link keeps the user and
    // session it had.
    link.user = Authenticate(request);
    request.core.EndSession(link);
    // Seven letters and thirteen digits make 20 characters. The counter goes up before use, so
    // each login gets a new ID.
    link.session = Format("SESSION%013d", ++request.core.sessionsGiven);

    CWriter nodes;
    for (const AccessNode& node : request.state.accessNodes) {
        nodes.Text(Utf8ToGbk(node.name), 32).Text(Utf8ToGbk(node.zone), 32);
        nodes.Text(node.address, 15).Text(Utf8ToGbk(node.description), 256);
    }
    return MakeMessage(LOGIN + 1, request.message.number, link.session,
                       nodes.Size() ? Tlv(TLV_ACCESS_NODES, nodes) : Bytes());
}

Bytes Logout(Request& request) {
    request.core.EndSession(*request.link);
    return {};
}

Bytes Heartbeat(Request& request) {
    constexpr uint16_t TLV_SERVER_TIME = 0x0012;
    // The answer has the request's own type and number 0, unlike Login, which adds 1 to the type
    // and repeats the number.
    return MakeMessage(HEARTBEAT, 0, Tlv(TLV_SERVER_TIME, CWriter().Be32(request.state.Time())));
}

Bytes CheckVersion(Request& request) {
    const State& state = request.state;
    CWriter rest;
    rest.U8(state.versionResult);
    // Results other than 1 and 2 end after the single byte. The lengths below are taken after the
    // conversion, so they count GBK bytes.
    if (state.versionResult == 1 || state.versionResult == 2) {
        for (const std::string& text : {Utf8ToGbk(state.versionLink), Utf8ToGbk(state.versionMessage)}) {
            rest.Le16(text.size()).Text(text);
        }
    }
    return MakeMessage(CHECK_VERSION + 1, request.message.number, rest);
}

Bytes ChangePassword(Request& request) {
    // The old credentials are needed although the session has been checked. Authenticate has found
    // the user, so the index cannot create an account, and it leaves the reader at the new digest.
    Account& account = request.state.accounts[Authenticate(request)];
    account.digest = request.fields.Text(DIGEST_SIZE);
    return request.Done();
}

Bytes QueryPtzLevel(Request& request) {
    return request.Answer(CWriter().U8(request.state.accounts[request.link->user].ptzLevel));
}

Bytes GetSmsInfo(Request& request) {
    constexpr uint16_t TLV_SMS_URL = 0x8001;
    return request.Answer(Tlv(TLV_SMS_URL, CWriter().Text(Utf8ToGbk(request.state.smsUrl))));
}

/// For the console's requests: there is no analog matrix here to act on them.
Bytes Accept(Request& request) {
    return request.Done();
}

Bytes Listen(Request&) {
    return {};
}

// Media channels

/// Opens a channel and writes where the client finds it.
Channel& Offer(Request& request, CWriter& body, int camera, std::optional<uint8_t> fileType) {
    // The caller sets `relayed` or `seconds` through the returned reference, still under the
    // mutex. The session is copied, so after a new login on the same link ReadChannel no longer
    // gives out the channel.
    Channel& channel = request.core.OpenChannel(camera, fileType);
    channel.link = request.link;
    channel.session = request.link->session;
    body.Le32(channel.info.id).Be32(Address().ip).Le16(request.core.mediaPort);
    return channel;
}

/// The session's channel that the request names, or null: a late command for an ended stream is no fault.
std::shared_ptr<Channel> ReadChannel(Request& request) {
    const auto channel = request.core.FindChannel(request.fields.Le32());
    return channel && channel->session == request.link->session ? channel : nullptr;
}

Bytes StartLive(Request& request) {
    constexpr uint16_t TLV_ROUTE = 4;
    constexpr uint8_t DIRECT = 2;
    constexpr uint8_t RELAYED = 3;
    const int camera = request.ReadCamera();
    // ReadCamera has refused cameras without a node, so the pointer is not null.
    if (request.state.FindNode(CameraId(camera))->status != ONLINE) throw Refused{DEVICE_OFFLINE};
    const bool relayed = request.state.cameras[camera].relayed;
    CWriter body;
    Offer(request, body, camera, {}).relayed = relayed;
    return request.Answer(body.Zeros(2).Raw(Tlv(TLV_ROUTE, CWriter().U8(relayed ? RELAYED : DIRECT))));
}

Bytes StopLive(Request& request) {
    if (const auto channel = ReadChannel(request)) channel->Close();
    return {};
}

Bytes RequestKeyFrame(Request& request) {
    const std::string camera = request.fields.Text(ID_SIZE);
    for (const auto& [id, channel] : request.core.channels) {
        // The request names a camera, not a channel, so it reaches the live channels of every
        // session that show this camera; file channels are passed over. The flag stays set until
        // the feed's next SendPictures takes it.
        if (channel->feeds.empty() || channel->info.fileType || CameraId(channel->info.camera) != camera) continue;
        for (const auto& feed : channel->feeds) feed->keyFrameWanted = true;
    }
    return {};
}

Bytes StartPlayback(Request& request) {
    const int camera = request.ReadCamera();
    const std::time_t start = ParseTime(request.fields.Text(TIME_SIZE));
    const std::time_t end = ParseTime(request.fields.Text(TIME_SIZE));
    // This must come before the cast below, where an end one second before the start would become
    // 4294967295 seconds.
    if (end <= start) throw Refused{BAD_REQUEST};
    CWriter body;
    Offer(request, body, camera, request.fields.U8()).seconds = static_cast<uint32_t>(end - start);
    return request.Answer(body);
}

Bytes ControlPlayback(Request& request) {
    // Braces evaluate from left to right, so the byte is read before the 32-bit value. Plain
    // function arguments would have no such order.
    if (const auto channel = ReadChannel(request)) channel->Control({request.fields.U8(), request.fields.Le32()});
    return {};
}

Bytes TakeProgressAnswer(Request& request) {
    const auto channel = ReadChannel(request);
    // The client answers with the report's number and the top bit set: report 0x0005 is answered
    // by 0x8005. The sender's AnnounceStart waits for the flag set here.
    if (channel && channel->startReport && request.message.number == (*channel->startReport | 0x8000)) {
        channel->info.progressAnswered = true;
        channel->Wake();
    }
    return {};
}

struct Handler {
    uint16_t type;
    /// Of the whole message; 0 if it varies.
    size_t length;
    Bytes (*carryOut)(Request&);
    // If true, CarryOut takes the session ID off the reader before the handler runs. If false, the
    // handler's fields begin right behind the header.
    bool hasSession = true;
};

// Lengths count header and session ID, which alone make the 28 bytes of LOGOUT. CHANGE_PASSWORD
// adds 30 + 64 + 30 + 64 and comes to 216. A handler that reads further fields needs its length
// changed with it.
constexpr Handler HANDLERS[] = {
    {LOGIN, 141, Login, false},
    {HEARTBEAT, 13, Heartbeat, false},
    {CHECK_VERSION, 73, CheckVersion, false},
    {LOGOUT, 28, Logout},
    {CHANGE_PASSWORD, 216, ChangePassword},
    {QUERY_PTZ_LEVEL, 28, QueryPtzLevel},
    {GET_SMS_INFO, 28, GetSmsInfo},
    {REGISTER_CONSOLE, 36, Accept},
    {SWITCH_VIDEO, 52, Accept},
    {MATRIX_PTZ, 58, Accept},
    {STANDARD_RESPONSE, 34, Listen},
    {START_LIVE, 59, StartLive},
    {STOP_LIVE, 33, StopLive},
    {KEY_FRAME, 52, RequestKeyFrame},
    {START_PLAYBACK, 79, StartPlayback},
    {PLAYBACK_CONTROL, 37, ControlPlayback},
    {MEDIA_PROGRESS_ANSWER, 62, TakeProgressAnswer},
    {GET_DEVICE_LIST, 49, GetDeviceList},
    {GET_PARAMETERS, 49, GetParameters},
    {SET_PARAMETERS, 0, SetParameters},
    {GET_MOTION, 48, GetMotion},
    {SET_MOTION, 1638, SetMotion},
    {RESTART_DEVICE, 48, RestartDevice},
    {DEVICE_CONTROL, 58, ControlDevice},
    {LOCK_PTZ, 56, LockPtz},
    {UNLOCK_PTZ, 49, UnlockPtz},
    {QUERY_RECORDS, 0, QueryRecords},
    {QUERY_FRONT_RECORDS, 0, QueryRecords},
    {QUERY_EVENTS, 0, QueryEvents},
    {QUERY_MANUAL_RECORDS, 28, QueryManualRecords},
    {START_MANUAL_RECORD, 52, StartManualRecord},
    {STOP_MANUAL_RECORD, 48, StopManualRecord},
    {SET_BOOKMARK, 296, SetBookmark},
};

}  // namespace

int Request::ReadCamera(DeviceType type) {
    constexpr size_t NUMBER_OFFSET = 12;
    const std::string id = fields.Text(ID_SIZE);
    // The length is tested first because the offset could lie behind the end of a shorter string.
    const int number = id.size() == ID_SIZE ? std::atoi(id.c_str() + NUMBER_OFFSET) : 0;
    const auto camera = state.cameras.find(number);
    // atoi stops at the first character that is no digit, so the ID is built again from the number
    // and compared whole. That also catches a wrong device type.
    if (id != DeviceId(type, number) || camera == state.cameras.end() || !state.FindNode(CameraId(number)) ||
        (type == DeviceType::Ptz && !camera->second.hasPtz)) {
        throw Refused{UNKNOWN_DEVICE};
    }
    return number;
}

Bytes CarryOut(Core& core, const std::shared_ptr<Link>& link, const Message& message) try {
    const Handler* handler = std::ranges::find(HANDLERS, message.type, &Handler::type);
    if (handler == std::end(HANDLERS)) throw Malformed("unknown type");
    if (message.At(0).Le16() != 0x0100) throw Malformed("wrong version");
    if (handler->length && handler->length != message.bytes.size()) throw Malformed("wrong length");

    Request request{core, core.state, link, message, message.At(HEADER_SIZE)};
    // The comparison also moves the reader past the ID. A link without a login has an empty
    // session, which an empty field would match, hence the second test.
    if (handler->hasSession && (request.fields.Text(ID_SIZE) != link->session || link->session.empty())) {
        core.Complain(Format("message 0x%04X: wrong session", message.type));
        throw Refused{NO_SESSION};
    }
    return handler->carryOut(request);
} catch (const Malformed& fault) {
    // Malformed messages are complained about as well as answered. A refusal is only answered,
    // which is why the session check complains for itself.
    core.Complain(Format("message 0x%04X: %s", message.type, fault.what()));
    return StandardResponse(message, BAD_REQUEST);
} catch (const Refused& refused) {
    return StandardResponse(message, refused.code);
}

}  // namespace sim
