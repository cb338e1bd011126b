/*
 * Writes recordings with CTQ8RecordFile, checks their bytes, and reads them back whole, cut short,
 * patched and in older layouts. Write returns the content of a finished file; Load puts bytes in
 * its place, parses them and leaves the reader open. Next and After then read or seek on that same
 * reader, so the order of calls within a test matters. Expected offsets build on a header of 53067
 * bytes and default frames of 124 bytes.
 */
#include <sys/stat.h>

#include "middleware/media/tq8_record_file.h"
#include "tests/middleware/media/media_test.h"

namespace {

constexpr uint32_t HEADER = 53067;
constexpr uint32_t NEW_YEAR = 1704067200;

struct RecordFile : MediaTest {
    // Start times are local time, so the zone must be fixed for them to match NEW_YEAR.
    RecordFile() { SetZone("UTC"); }

    static void SetZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

    // The end time given to Open is not what the header ends up with: that is the start plus the
    // time from the first frame to the last, 61 seconds for threeFrames, hence 00:01:01.
    Bytes Write(const std::vector<Bytes>& frames, std::string start = "20240101000000") {
        CTQ8RecordFile writer;
        EXPECT_EQ(writer.Open({.path = path,
                               .bWrite = true,
                               .bDownload = true,
                               .strCameraID = sim::CameraId(1),
                               .strStartTime = start,
                               .strEndTime = "20240101010000"}),
                  0u);
        for (const Bytes& frame : frames) EXPECT_EQ(writer.WriteOneFrame(frame), 0u);
        writer.Close();
        const std::string content = FileContent(path);
        return {content.begin(), content.end()};
    }

    /// Parses these bytes as a file, and opens it for reading.
    uint32_t Load(ByteView bytes) {
        PutFile(path, AsText(bytes));
        // A new reader for each load keeps anything of the previous file from carrying over.
        file.emplace();
        const TQ8_FILE_INIT_PARAM reading{.path = path, .pINIConfig = &config};
        EXPECT_EQ(file->Open(reading), 0u);
        const uint32_t result = file->ParseFile(info);
        // Opened again even if the parse failed, so the calls that follow a load start from a
        // fresh Open.
        EXPECT_EQ(file->Open(reading), 0u);
        return result;
    }

    /// The next frame's tick, or the error.
    uint32_t Next(bool backward = false) {
        // Ticks and error codes share the return value, so test frames must avoid ticks such as
        // 40980, which is 0xA014.
        const uint32_t result =
            backward ? file->BackPlay_ReadLastKeyFrame(buffer, frame) : file->ReadOneFrame(buffer, frame);
        return result != 0 ? result : frame.stHeader.nTimeTick;
    }
    uint32_t After(uint32_t second) {
        const uint32_t result = file->MoveInputFileReadPtr(second);
        return result != 0 ? result : Next();
    }

    static Bytes Patched(Bytes bytes, size_t offset, uint32_t value) {
        // Overwrites four bytes, lowest first: 101 << 24 at offset 53 puts 101 into the section
        // count at 56 and zeros into 53 to 55.
        CByteWriter(bytes).At(offset).U32(value);
        return bytes;
    }

    const std::filesystem::path path = folder / "a.tq8";
    const std::vector<Bytes> threeFrames{Frame(1000, true), Frame(31000), Frame(62000, true)};
    std::optional<CTQ8RecordFile> file;
    RECORD_FILE_INFO info{};
    RECORD_FRAME_INFO frame;
    Bytes buffer = Bytes(FRAME_BUF_SIZE);
};

TEST_F(RecordFile, HasExactlyTheseBytes) {
    sim::CWriter expected;
    expected.Text(sim::CameraId(1)).Text("20240101000000", 15).Text("20240101000101", 15).Le16(704).Le16(576).Le16(1);
    expected.U8(1).Le16(0).Raw(Hex("80 00 92 65")).Le32(NEW_YEAR + 61).Raw(Hex("4B CF 00 00"));
    // The seconds index has 3000 entries from offset 103 on, one for each 30 seconds. Second 0 is
    // at 53067 and second 30 at 53191; the frame at second 61 gets no entry.
    expected.Text("MOLTRA_QIV_R728_TQ8_FILE_MARK", 32).Le32(53067).Le32(53191).Zeros(2998 * 4);
    // The key frame count is at 12103, and its 10240 offsets end where the frames begin: 12107 +
    // 40960 = 53067. The third frame lies at 53067 + 2 * 124 = 53315.
    expected.Le32(2).Le32(53067).Le32(53315).Zeros(10238 * 4).Raw(Join(threeFrames));
    EXPECT_TRUE(Write(threeFrames) == expected.Take());
}

TEST_F(RecordFile, SeeksToKeyFramesAndPlaysThemBackward) {
    config.Parse("[VideoFomart_EncoderType]\n0x01=0x32");
    ASSERT_EQ(Load(Write(threeFrames)), 0u);
    EXPECT_THAT((std::vector{+info.ulSupportBackPlay, +info.ulEncodeType, +info.ulSectionCount,
                             +info.stTimeSpan[0].ulStartTime, +info.stTimeSpan[0].ulEndTime}),
                ElementsAre(1, 0x32, 1, NEW_YEAR, NEW_YEAR + 61));
    EXPECT_EQ(After(60), 62000u) << "although second 60 has no index entry";
    EXPECT_EQ(frame.ulSecond, 61u);
    // Braced lists are evaluated from left to right, so the calls run in the order written. 62000
    // comes again because the read position is already behind it.
    EXPECT_THAT((std::vector{Next(true), Next(true), Next(true)}), ElementsAre(62000, 1000, 0xA014));
    // A failed seek leaves the position alone, so Next goes on from 1000 to 31000.
    EXPECT_THAT((std::vector{After(62), After(0xFFFFFFFF), Next()}), ElementsAre(0xA017, 0xA017, 31000));
    EXPECT_THAT((std::vector{Next(true), Next(), Next(), Next(true)}), ElementsAre(1000, 31000, 62000, 62000));
    EXPECT_EQ(After(0), 62000u) << "the frame at an index entry is never the target";
}

TEST_F(RecordFile, OddTicksAndManyKeyFramesStayInsideTheHeader) {
    // 0xFFFFFC18 is 1000 below zero in 32 bits, which puts the frame at 89,999,000 exactly 90,000
    // seconds, or 25 hours, after it. Its index slot would be 90000 / 30 = 3000, one past the
    // last, and 10242 key frames meet an index of 10240.
    std::vector<Bytes> frames(10241, Frame(0xFFFFFC18, true, 25));
    frames.insert(frames.end(), {Frame(89'999'000, true), Frame(0xFFFFFC00)});
    const Bytes bytes = Write(frames);
    EXPECT_EQ(CByteReader(bytes).At(35).Text(15), "20240102010000");
    EXPECT_EQ(CByteReader(bytes).At(12103).U32(), 10240u);
    ASSERT_EQ(Load(bytes), 0u);
    EXPECT_EQ(After(90000), 89'999'000u);
    // The last two key frames have no index entry, so playing backward begins with the 10240th and
    // the 10241st follows it forward.
    EXPECT_THAT((std::vector{Next(true), Next()}), ElementsAre(0xFFFFFC18, 0xFFFFFC18));
}

TEST_F(RecordFile, AFrameBeforeTheFirstIsAtSecondZero) {
    // 9000 lies before the first tick of 10000; a plain unsigned difference would wrap to more
    // than 49 days.
    ASSERT_EQ(Load(Write({Frame(10000, true), Frame(9000, true), Frame(12000, true)})), 0u);
    EXPECT_EQ(After(1), 12000u);
    EXPECT_EQ(frame.ulSecond, 2u);
}

TEST_F(RecordFile, ARollOverSaysWhetherItsFrameWasWritten) {
    // 600 and 900 bytes do not fit into 1000 together, so the second frame opens a new file, where
    // writing ends at 700.
    tuning.ulMaxFileSize = HEADER + 1000;
    tuning.pfnWriteFile = WriteUpTo<HEADER + 700>;
    CTQ8RecordFile writer(tuning);
    ASSERT_EQ(writer.Open({.path = path, .bWrite = true}), 0u);
    EXPECT_EQ(writer.WriteOneFrame(Frame(0, true, 600)), 0u);
    EXPECT_EQ(writer.WriteOneFrame(Frame(1000, true, 900)), 0xA018u) << "the new file has no room for it";
    writer.Close();
}

TEST_F(RecordFile, DeletesOnlyAFileThatItMade) {
    Write(threeFrames);
    CTQ8RecordFile reader;
    ASSERT_EQ(reader.Open({.path = path}), 0u);
    reader.Close();
    reader.DeleteFile();
    EXPECT_TRUE(std::filesystem::exists(path));

    CTQ8RecordFile writer;
    ASSERT_EQ(writer.Open({.path = folder / "b.tq8", .bWrite = true}), 0u);
    writer.Close();
    writer.DeleteFile();
    EXPECT_FALSE(std::filesystem::exists(folder / "b.tq8"));
}

TEST_F(RecordFile, SummerTimesAreNotAnHourLate) {
    // July is summer time in this zone; taking the start for standard time would give 13:01:01.
    SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(CByteReader(Write(threeFrames, "20240701120000")).At(35).Text(15), "20240701120101");
}

TEST_F(RecordFile, CutOffAnywhereItPlaysUpToItsLastWholeFrame) {
    Bytes bytes = Write(threeFrames);
    for (size_t size = HEADER; size <= bytes.size(); ++size) {
        ASSERT_EQ(Load(ByteView(bytes).first(size)), 0u) << size;
        // Counts the whole frames left: 248 bytes behind the header give two, 247 only one.
        for (size_t i = 0; i < (size - HEADER) / 124; ++i) ASSERT_EQ(Next(), CByteReader(threeFrames[i]).At(16).U32());
        ASSERT_EQ(Next(), 0xA014u) << size;
    }
    // The added bytes are zeros, and reading them must give the end of the file, 0xA014, rather
    // than the error 0xA017.
    bytes.resize(bytes.size() + 4096);
    ASSERT_EQ(Load(bytes), 0u);
    EXPECT_THAT((std::vector{After(60), Next()}), ElementsAre(62000, 0xA014));
}

TEST_F(RecordFile, PlaysAndSeeksWithTheHeaderOfAKilledWriter) {
    // A file closed without a frame has empty indexes. Seeking must still reach 62000, while
    // backward play finds no key frame.
    Bytes bytes = Write({});
    CByteWriter(bytes).Bytes(Join(threeFrames));
    ASSERT_EQ(Load(bytes), 0u);
    EXPECT_THAT((std::vector{Next(), After(40), Next(true)}), ElementsAre(1000, 62000, 0xA014));
}

TEST_F(RecordFile, HostileFilesGiveErrorCodes) {
    const Bytes good = Write(threeFrames);
    EXPECT_EQ(Load(ByteView(good).first(HEADER - 1)), 0xA017u);
    EXPECT_EQ(file->ParseFile(info), 0xA017u);
    EXPECT_EQ(Load(Patched(good, 53, 0)), 0xA013u);
    EXPECT_EQ(Load(Patched(good, 53, 101 << 24)), 0xA013u);
    // The data offset of the section points first behind the end of the file, then into the
    // header.
    EXPECT_EQ(Load(Patched(good, 67, 0xFFFFFFF0)), 0xA017u);
    EXPECT_EQ(Load(Patched(good, 67, 100)), 0xA017u);

    ASSERT_EQ(Load(Patched(good, 53, 100 << 24)), 0u);
    EXPECT_EQ(+info.ulSectionCount, 1u);
    ASSERT_EQ(Load(Patched(good, HEADER + 12, 0xFFFFFFF0)), 0u);
    EXPECT_THAT((std::vector{Next(), After(5)}), ElementsAre(0xA017, 0xA017));
    // Entry 1 of the seconds index, which serves second 30, now points into the header. The load
    // still succeeds, and the seek that uses the entry fails.
    ASSERT_EQ(Load(Patched(good, 107, 9)), 0u);
    EXPECT_EQ(After(30), 0xA017u);
    ASSERT_EQ(Load(Patched(good, 12103, 0xFFFFFFFF)), 0u);
    EXPECT_THAT((std::vector{Next(), Next(true)}), ElementsAre(1000, 0xA017));
}

TEST_F(RecordFile, ReadsTheOlderGenerations) {
    Bytes indexed = Write(threeFrames);
    CByteWriter(indexed).At(71).Text("MOLTRA_QIV_NEW_TQ8_FILE_MARK", 32);
    ASSERT_EQ(Load(indexed), 0u);
    EXPECT_THAT((std::vector{+info.ulSupportBackPlay, +info.ulEncodeType, After(31), Next(true)}),
                ElementsAre(0, 0x30, 62000, 0x20));

    const Bytes early = Join({Frame(5000, true, 30000), Frame(6000), Frame(7000)});
    const Bytes late = Join({Frame(100, true, 30000), Frame(1100), Frame(2100)});
    // The header is 56 + 1 + 2 + 3 * 4 = 71 bytes. Without an index, seeks land on frames that are
    // no key frames, and second 3, the section's end, is already outside.
    ASSERT_EQ(
        Load(sim::CWriter().Zeros(56).U8(1).Le16(0).Le32(NEW_YEAR).Le32(NEW_YEAR + 3).Le32(71).Raw(early).Raw(late)),
        0u);
    EXPECT_THAT((std::vector{Next(), After(2), After(0), After(3)}), ElementsAre(5000, 7000, 5000, 0xA017));

    sim::CWriter sections;
    sections.Zeros(56).U8(2).Le16(0).Le32(NEW_YEAR).Le32(NEW_YEAR + 3).Le32(85);
    // A section takes 14 bytes, so two end at 57 + 28 = 85. Second 30 falls between them and leads
    // to the start of the second one, where tick 100 stands for second 60 and 1100 for 61.
    sections.Le16(1).Le32(NEW_YEAR + 60).Le32(NEW_YEAR + 63).Le32(85 + early.size()).Raw(early).Raw(late);
    ASSERT_EQ(Load(sections), 0u);
    EXPECT_EQ(+info.ulSectionCount, 2u);
    EXPECT_EQ(+info.stTimeSpan[1].ulEndTime, NEW_YEAR + 63);
    EXPECT_THAT((std::vector{After(1), After(30), After(63), After(61)}), ElementsAre(6000, 100, 0xA017, 1100));
    EXPECT_EQ(frame.ulSecond, 61u);
    RECORD_FILE_INFO again{};
    ASSERT_EQ(file->ParseFile(again), 0u);
    EXPECT_EQ(+again.stTimeSpan[1].ulEndTime, NEW_YEAR + 63) << "a second parse gives every span too";
}

TEST_F(RecordFile, RefusesCallsInTheOrderOfItsChecks) {
    CTQ8RecordFile unopened;
    Bytes small(24);
    // Both reads refuse the 24-byte buffer before they notice that no file is open, whereas
    // writing looks for the open file before the frame's size.
    EXPECT_THAT((std::vector{unopened.ReadOneFrame(small, frame), unopened.BackPlay_ReadLastKeyFrame(small, frame),
                             unopened.ReadOneFrame(buffer, frame), unopened.BackPlay_ReadLastKeyFrame(buffer, frame),
                             unopened.WriteOneFrame(ByteView(Frame(0, true)).first(100))}),
                ElementsAre(0x20, 0x20, 0xA012, 0x2001, 0xA012));
    CRunLog log;
    unopened.Close();
    EXPECT_EQ(LinesWith(log.Read(), "CTQ8RecordFile::Close LocalRecordFile[] Finished").size(), 1u);
}

TEST_F(RecordFile, WithoutAConfigurationTheEncoderTypeStaysUnknown) {
    Write(threeFrames);
    CTQ8RecordFile reader;
    ASSERT_EQ(reader.Open({.path = path}), 0u);
    ASSERT_EQ(reader.ParseFile(info), 0u);
    EXPECT_EQ(info.ulEncodeType, 0u);
}

TEST_F(RecordFile, OpensOnlyRegularFiles) {
    // Opening a pipe for reading blocks while it has no writer, so a plain open would hang here.
    mkfifo((folder / "pipe").c_str(), 0600);
    const std::pair<std::filesystem::path, uint32_t> cases[] = {{folder / "missing/a.tq8", 0xA00F},
                                                                {folder.Path(), 0xA010},
                                                                {folder / "pipe", 0xA010},
                                                                {"/dev/zero", 0xA010},
                                                                {folder / std::string(250, 'x'), 0xA010}};
    CRunLog log;
    for (const auto& [name, result] : cases) {
        for (const bool write : {false, true}) EXPECT_EQ(CTQ8RecordFile().Open({name, write}), result) << name;
    }
    EXPECT_EQ(CTQ8RecordFile().Open({.path = folder / "missing/b.tq8", .bWrite = true, .bTimeNamed = true}), 0xA00Fu);
    const std::string text = log.Read();
    EXPECT_THAT(LinesWith(text, "missing/a.tq8] Not Found"), ElementsAre(testing::HasSubstr("ERROR|")))
        << "a missing recording is said only by the result, a missing folder also in the log";
    EXPECT_THAT(
        LinesWith(text, "CTQ8RecordFile::Open m_szFilePathName[" + (folder / "missing/b.tq8").native() + "] Not Found"),
        ElementsAre(testing::HasSubstr("ERROR|")));
}

}  // namespace
