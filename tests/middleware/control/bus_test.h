#pragma once

#include <gmock/gmock.h>

#include "middleware/control/icontrol_bus.h"
#include "platform/text/text.h"
#include "simulator/platform.h"
#include "tests/support/counting_decoder/counting_decoder.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

inline constexpr uint32_t PANE = 0x10000;
inline constexpr char NOON[] = "20240101120000";

/// The whole middleware in a folder of its own, against the simulator, showing into a plug-in that only counts.
class CBusTest : public testing::Test {
protected:
    ~CBusTest() override;

    /// Writes the shipped settings, overridden by these.
    void Configure(const std::string& settings = "");
    /// Configures, starts and listens.
    void Start(const std::string& settings = "");
    IPI_LOGIN LoginRequest() const;
    uint32_t Login();
    /// Starts, logs in and lists all devices.
    void Connect(const std::string& settings = "");
    uint32_t List(const std::string& group = sim::ROOT_ID, int32_t queryType = 3);

    static IPI_STARTREALVIDEO LiveRequest(int camera, uint32_t window = PANE);
    static IPI_PLAYNETRECORD PlaybackRequest(int camera, int seconds, uint32_t window = PANE);
    IPI_PREPLAYLOCALRECORD FileRequest(const std::string& path, uint32_t window = PANE);
    /// Each must succeed, and gives the business ID.
    int32_t Live(int camera, uint32_t window = PANE);
    int32_t Playback(int camera, int seconds, uint32_t window = PANE);
    int32_t Download(int camera, int seconds, const std::string& path, uint32_t recordType = 1);
    uint32_t TryLive(int camera);
    uint32_t Command(int32_t business, uint8_t operation, uint32_t value = 0);

    /// A finished download of camera 1, alone in a folder.
    std::filesystem::path MakeRecording(int seconds);
    /// Plays a file to its end, and gives what reached the decoder.
    std::vector<CCountingDecoder::Payload> PlayFile(const std::string& path);
    static std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder);

    [[nodiscard]] bool Shows(uint32_t window, size_t moreFrames = 3);
    [[nodiscard]] bool Receives(uint16_t messageType, size_t count = 1);
    /// The bodies of the notifications so far.
    std::vector<sim::Bytes> Notified(uint32_t type) const;
    /// Waits for a notification whose body begins with these numbers.
    [[nodiscard]] bool Hears(uint32_t type, const std::vector<int64_t>& words = {});
    /// Has the platform report a status, and waits until it has been applied.
    void ReportStatus(const std::string& device, uint8_t status);
    /// What the middleware has logged so far. Linked into this program, it names its log after the program.
    std::string LogText() const;
    /// Waits for the log's writer to have written the line.
    [[nodiscard]] bool Logs(const std::string& line) const;
    /// The level of the first line that holds the text, once it is written; empty when it never is.
    std::string LevelOf(const std::string& text) const;

    CTempDir m_base, m_files;
    CCountingDecoder m_decoder;
    sim::CPlatform m_platform{
        {.video = {.source = sim::Source::Synthetic, .sizes = {3000}, .interval = sim::Milliseconds(5)}}};
    std::vector<DEVICE_NODE_INFO> m_listed;
    RECORD_TIME_SPAN m_sections[MAX_RECORD_SECTIONS] = {};

    mutable std::mutex m_mutex;
    std::multimap<uint32_t, sim::Bytes> m_notifications;
    std::unique_ptr<IControlBus> m_bus = CreateControlBus({m_base.Path()});
};
