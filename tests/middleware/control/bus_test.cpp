/*
 * Implements the fixture that drives the whole control bus against a simulated platform. Connect
 * runs the usual path: write the settings, initialise the bus, register the callback, log in and
 * list the devices; the request builders and short calls then start and stop businesses.
 * Notifications arrive on threads of the bus and are stored under a mutex, while the tests poll
 * for them, for decoder frames, for platform messages or for log lines. Waiting is done by
 * polling, so most checks give a bool that the test must assert.
 */
#include "tests/middleware/control/bus_test.h"

namespace fs = std::filesystem;

namespace {

// Before any thread runs. Without TZ the C library looks its zone up again and again, under a lock that
// ThreadSanitizer cannot see.
[[maybe_unused]] const bool g_environment = [] {
    // The dummy driver lets audio be opened on a machine without sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // POSIX counts offsets westwards, so CST-8 means eight hours ahead of UTC.
    setenv("TZ", "CST-8", 1);
    tzset();
    return true;
}();

// Fills any request that has these three fields. With 60 seconds the span runs from 12:00:00 to
// 12:01:00.
void PutSpan(auto& request, int camera, int seconds) {
    FillField(request.szCameraID, sim::CameraId(camera));
    SetField(request.pszStartTime, NOON);
    SetField(request.pszEndTime, sim::TimeText(sim::ParseTime(NOON) + seconds));
}

}  // namespace

CBusTest::~CBusTest() {
    // Shut down here, while the members that the callback and the decoder use still exist. After
    // that no decoder instance may be left, whatever the test did.
    m_bus->FreeQiv();
    EXPECT_EQ(m_decoder.Instances(), 0u);
}

void CBusTest::Configure(const std::string& settings) {
    // The test's settings come last because a later value is meant to win: a test that passes
    // LogLM=4 replaces the 7 written here.
    PutFile(m_base / "conf/RAVO.ini", FileContent(SHIPPED_INI) +
                                          "[LOG_CFG]\nLogLM=7\n[EncoderType_SoftDecoder]\n0x30=" + m_decoder.Setting() +
                                          "\n" + settings);
}

void CBusTest::Start(const std::string& settings) {
    Configure(settings);
    ASSERT_EQ(m_bus->InitQiv(), 0u);
    // Captures nothing, so that it converts to a plain function pointer; the fixture comes in
    // through the user pointer instead.
    const auto note = [](UNIFY_CALLBACK_PARAM* param, void* user) {
        auto& test = *static_cast<CBusTest*>(user);
        const auto* body = static_cast<uint8_t*>(param->pNotifyInfo);
        // Allowed on every notifying thread, whatever the holder of the bus lock is waiting for.
        char info[sizeof(BUSINESS_INFO)];
        test.m_bus->GetBusinessInfoByID(1, info, sizeof info);
        // Taken after the bus has answered, so that this callback does not hold the mutex while it
        // waits for the bus.
        const std::scoped_lock lock(test.m_mutex);
        // The body is copied, so tests can read it after the callback has returned.
        test.m_notifications.emplace(param->ulNotifyType, sim::Bytes(body, body + param->ulNotifyInfoLen));
        return 0u;
    };
    ASSERT_EQ(m_bus->RegisterCallBack(30, note, this), 0u);
}

IPI_LOGIN CBusTest::LoginRequest() const {
    IPI_LOGIN login{.usServerPort = m_platform.Port()};
    SetField(login.szServerIP, sim::HOST);
    SetField(login.szDomain, sim::DOMAIN);
    SetField(login.szUserName, sim::USER);
    SetField(login.szPassword, sim::PASSWORD);
    return login;
}

uint32_t CBusTest::Login() {
    IPI_LOGIN login = LoginRequest();
    return m_bus->Login(&login);
}

void CBusTest::Connect(const std::string& settings) {
    Start(settings);
    ASSERT_EQ(Login(), 0u);
    ASSERT_EQ(List(), 0u);
}

uint32_t CBusTest::List(const std::string& group, int32_t queryType) {
    m_listed.resize(100);
    IPI_GETDEVICELIST request{
        .lQueryType = queryType, .lSync = 1, .pDevListInfoBuf = m_listed.data(), .ulDevListInfoBufLen = 8200};
    FillField(request.szGroupID, group);
    const uint32_t result = m_bus->GetDeviceList(&request);
    // Cut down to the nodes the bus counted. The count starts at zero in the request, so a call
    // that leaves it alone gives an empty list.
    m_listed.resize(request.ulDeviceCount);
    return result;
}

IPI_STARTREALVIDEO CBusTest::LiveRequest(int camera, uint32_t window) {
    IPI_STARTREALVIDEO request{.lProtocolType = PROTOCOL_TYPE_TCP, .ulPlayType = PLAY_TYPE_WINDOW, .lWnd = window};
    FillField(request.szCameraID, sim::CameraId(camera));
    return request;
}

IPI_PLAYNETRECORD CBusTest::PlaybackRequest(int camera, int seconds, uint32_t window) {
    IPI_PLAYNETRECORD request{
        .lProtocolType = PROTOCOL_TYPE_TCP, .ulPlayType = PLAY_TYPE_WINDOW, .lWnd = window, .ulRecordType = 1};
    PutSpan(request, camera, seconds);
    return request;
}

IPI_PREPLAYLOCALRECORD CBusTest::FileRequest(const std::string& path, uint32_t window) {
    IPI_PREPLAYLOCALRECORD request{.ulPlayType = PLAY_TYPE_WINDOW,
                                   .lWnd = window,
                                   .pSectionInfoBuf = m_sections,
                                   .ulSectionBufLen = sizeof m_sections};
    FillField(request.pszLocalFileName, path);
    return request;
}

int32_t CBusTest::Live(int camera, uint32_t window) {
    IPI_STARTREALVIDEO request = LiveRequest(camera, window);
    EXPECT_EQ(m_bus->StartRealVideo(&request), 0u);
    return request.lBusinessID;
}

uint32_t CBusTest::TryLive(int camera) {
    IPI_STARTREALVIDEO request = LiveRequest(camera);
    const uint32_t result = m_bus->StartRealVideo(&request);
    // Gives the error of the start, or else that of the stop, so zero means that both succeeded.
    return result ? result : m_bus->StopRealVideo(request.lBusinessID);
}

int32_t CBusTest::Playback(int camera, int seconds, uint32_t window) {
    IPI_PLAYNETRECORD request = PlaybackRequest(camera, seconds, window);
    EXPECT_EQ(m_bus->PlayNetRecord(&request), 0u);
    return request.lBusinessID;
}

int32_t CBusTest::Download(int camera, int seconds, const std::string& path, uint32_t recordType) {
    IPI_STARTRECORDDOWNLOAD request{.ulRecordType = recordType};
    PutSpan(request, camera, seconds);
    SetField(request.szRecordFilePath, path);
    EXPECT_EQ(m_bus->StartRecordDownload(&request), 0u);
    return request.lBusinessID;
}

uint32_t CBusTest::Command(int32_t business, uint8_t operation, uint32_t value) {
    const RAVO_PLAYBACK_COMMAND command{operation, value};
    return m_bus->PlayRecordControl(business, &command);
}

fs::path CBusTest::MakeRecording(int seconds) {
    fs::create_directory(m_files / "download");
    const int32_t download = Download(1, seconds, m_files / "download");
    // Waiting for 100 per cent comes before the stop, which could otherwise end the download
    // early.
    EXPECT_TRUE(Hears(NOTIFY_TYPE_DOWNLOAD_PROGRESS, {download, 100, 0xFFFFFFFF}));
    EXPECT_EQ(m_bus->StopRecordDownload(download), 0u);
    // The folder holds just this download, so the first file found is the recording; with no file
    // at all, at() throws.
    return FilesIn(m_files / "download").at(0);
}

std::vector<CCountingDecoder::Payload> CBusTest::PlayFile(const std::string& path) {
    // Each call takes a new window, the first being PANE + 1001, so frames of an earlier playback
    // cannot be mistaken for those of this one.
    static uint32_t window = PANE + 1000;
    IPI_PREPLAYLOCALRECORD request = FileRequest(path, ++window);
    EXPECT_EQ(m_bus->PrePlayLocalRecord(&request), 0u);
    const int32_t id = request.lBusinessID;
    EXPECT_EQ(m_bus->PlayLocalRecord(id), 0u);
    EXPECT_EQ(Command(id, RAVO_PLAYBACK_OPERCODE_SPEED, RAVO_PLAYBACK_SPEED_FOURFOLD), 0u);
    EXPECT_TRUE(Hears(NOTIFY_TYPE_RECORD_PROGRESS, {id, 0xFFFFFFFF}));
    // The end may be reported before the decoder has counted anything, so the frames are awaited
    // separately.
    EXPECT_TRUE(Eventually([&] { return m_decoder.Frames(window) > 0; }));
    EXPECT_EQ(Command(id, RAVO_PLAYBACK_OPERCODE_STOP), 0u);
    return m_decoder.Payloads(window);
}

std::vector<fs::path> CBusTest::FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    // The order of the entries is unspecified, so callers with several files must not rely on it.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    return files;
}

bool CBusTest::Shows(uint32_t window, size_t moreFrames) {
    // Counts from the frames already there: with 7 shown and 3 more asked for, it waits for 10. A
    // picture that has stopped therefore fails even if it once ran.
    const size_t wanted = m_decoder.Frames(window) + moreFrames;
    return Eventually([&] { return m_decoder.Frames(window) >= wanted; });
}

bool CBusTest::Receives(uint16_t messageType, size_t count) {
    // Unlike Shows, this compares with the total so far, so messages received before the call
    // count too.
    return Eventually([&] { return m_platform.Count(messageType) >= count; });
}

std::vector<sim::Bytes> CBusTest::Notified(uint32_t type) const {
    const std::scoped_lock lock(m_mutex);
    std::vector<sim::Bytes> bodies;
    // Entries of one type keep the order in which they arrived, so the first body is the oldest.
    // Copying them keeps the lock short.
    for (auto [entry, end] = m_notifications.equal_range(type); entry != end; ++entry) bodies.push_back(entry->second);
    return bodies;
}

bool CBusTest::Hears(uint32_t type, const std::vector<int64_t>& words) {
    const auto matches = [&](const sim::Bytes& body) {
        sim::CReader reader(body);
        // Compares little-endian 32-bit words from the start of the body and ignores what follows;
        // an empty list matches any body. The wanted words are 64 bits wide so that 0xFFFFFFFF can
        // be written as it is.
        return std::ranges::all_of(words, [&](int64_t word) { return reader.Le32() == word; });
    };
    return Eventually([&] { return std::ranges::any_of(Notified(type), matches); });
}

void CBusTest::ReportStatus(const std::string& device, uint8_t status) {
    // Counted before the platform is told, or a quick notification would already be included and
    // the wait would be in vain.
    const size_t before = Notified(NOTIFY_TYPE_DEVICE_STATUS).size();
    m_platform.SetDeviceStatus(device, status);
    ASSERT_TRUE(Eventually([&] { return Notified(NOTIFY_TYPE_DEVICE_STATUS).size() > before; }));
}

std::string CBusTest::LogText() const {
    const std::string program = fs::canonical("/proc/self/exe").filename();
    return FileContent(m_base / "logs" / (program + ".log"));
}

bool CBusTest::Logs(const std::string& line) const {
    return Eventually([&] { return LogText().find(line) != std::string::npos; });
}

std::string CBusTest::LevelOf(const std::string& text) const {
    if (!Logs(text)) return "";
    const std::string log = LogText();
    // On the first line rfind finds no newline and gives npos, which plus one wraps to 0, the
    // start of the log.
    const size_t begin = log.rfind('\n', log.find(text)) + 1;
    const size_t open = log.find('[', begin), bar = log.find('|', open);
    const std::string level = log.substr(open + 1, bar - open - 1);
    // Drops the padding before the level, so "[ INFO|" gives "INFO".
    return level.substr(level.find_first_not_of(' '));
}
