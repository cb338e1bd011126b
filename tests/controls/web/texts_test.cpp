// The control's rules, without a middleware that runs.

#include <gmock/gmock.h>

#include "controls/web/page_arguments.h"
#include "controls/web/page_texts.h"
#include "controls/web/pelmo_ctrl.h"
#include "platform/text/text.h"
#include "tests/support/windows/control_driver.h"

using namespace testing;

namespace {

std::string Repeat(const std::string& text, size_t count) {
    std::string all;
    while (count--) all += text;
    return all;
}

// The length goes over in bytes, so three words are announced as 12. Taking the words by value
// gives the parameter writable data that lives until the call returns. The result is the handler's
// own: the tests below expect 0 for accepted and 32 for malformed.
uint32_t Notify(CControlDriver& web, uint32_t type, std::vector<uint32_t> words) {
    UNIFY_CALLBACK_PARAM param{type, words.data(), static_cast<uint32_t>(4 * words.size())};
    return CPelmoCtrl::HandleUnifyCallBack(&param, &web.Control());
}

}  // namespace

TEST(PageTexts, DeviceNamesAreEscapedAndNeverEndInHalfACharacter) {
    DEVICE_NODE_INFO devices[] = {{8, 1, "ID", "00000000000000000000", "A\"<", 18}, {2, 2, "B", "ID", "", 0x21}};
    // In GBK the x takes one byte and each 门 two, 31 bytes in all. Copying 30 leaves the lead byte
    // of the fifteenth 门 without its second half, and the text must then end after the fourteenth.
    std::memcpy(devices[1].szName, Utf8ToGbk("x" + Repeat("门", 15)).data(), 30);
    EXPECT_EQ(
        DeviceListText(devices),
        R"(<devicelist><device id="ID" parentid="" name="A&quot;&lt;" nodetype="8" devicetype="1" status="0x12" />)"
        R"(<device id="B" parentid="ID" name="x)" +
            Repeat("门", 14) + R"(" nodetype="2" devicetype="2" status="0x21" /></devicelist>)");
}

TEST(PageTexts, FilesAreWalkedByTheirRealSizeAndOnlyInsideTheBuffer) {
    const RECORD_SECTION sections[] = {{{}, "s1", "e1"}, {{}, "s2", "e2"}};
    // The entries differ in length, since each is followed by its own sections: two after A, one
    // after B. A reader that stepped by a fixed size would miss B.
    auto buffer = MakeList(RECORD_FILE_ENTRY{"A", "", "", 2}, sections);
    for (const auto& more : {MakeList(RECORD_FILE_ENTRY{"B", "", "", 1}, {sections, 1}),
                             MakeList(RECORD_FILE_ENTRY{"cut off", "", "", 200}, {})}) {
        // The last entry claims 200 sections and brings none, so it runs past the end of the
        // buffer. It must be left out although ulCurPageDevCount counts three entries.
        std::ranges::copy(more, std::back_inserter(buffer));
    }
    IPI_QUERYRECORD answer{.ulPageIndex = 2,
                           .ulCurPageDevCount = 3,
                           .ulCurPageCount = 900,
                           .pInfoBuf = buffer.data(),
                           .ulBufLen = uint32_t(buffer.size()),
                           .ulTotalCount = 900,
                           .ulTotalPage = 18};
    const std::string first = "<section><starttime>s1</starttime><endtime>e1</endtime></section>";
    EXPECT_EQ(FileListText(answer),
              "<filelist><curpage>2</curpage><curpagedevcnt>3</curpagedevcnt><curpagefilecnt>900</curpagefilecnt>"
              "<totalfile>900</totalfile><totalpage>18</totalpage><file><id>A</id>" +
                  first + "<section><starttime>s2</starttime><endtime>e2</endtime></section></file><file><id>B</id>" +
                  first + "</file></filelist>");

    // The only entry walked now has no section, and both file counts come out as 0 in spite of the
    // 900 in the answer.
    buffer[offsetof(RECORD_FILE_ENTRY, ucSectionCount)] = 0;
    answer.ulCurPageDevCount = 1;
    EXPECT_THAT(FileListText(answer), HasSubstr("<curpagefilecnt>0</curpagefilecnt><totalfile>0</totalfile>"));
}

TEST(PageTexts, WhatThePlatformWritesStaysTextInTheXml) {
    // An ampersand is legal in an address but not bare in XML, so it has to become an entity along
    // with the angle brackets.
    IPI_GETSMSINFO sms{.pszSMSURL = "http://x/?a=1&b=<2>"};
    EXPECT_EQ(SMSInfoText(0, sms), "<SMSInfo><ret>0</ret><URL>http://x/?a=1&amp;b=&lt;2&gt;</URL></SMSInfo>");
    EXPECT_EQ(ReportText(DEVICE_RIGHT_INFO{3, 1, "a\"<&"}),
              "<MsgInfo><DeviceRight>3</DeviceRight><Flag>1</Flag><DeviceID>a&quot;&lt;&amp;</DeviceID></MsgInfo>");
    auto buffer = MakeList(RECORD_FILE_ENTRY{"<A>", "", "", 0}, {});
    const IPI_QUERYRECORD answer{
        .ulCurPageDevCount = 1, .pInfoBuf = buffer.data(), .ulBufLen = uint32_t(buffer.size())};
    EXPECT_THAT(FileListText(answer), HasSubstr("<file><id>&lt;A&gt;</id></file>"));
}

TEST(PageArguments, ParametersLandInTheirFieldsAndComeBack) {
    IPI_DEVICEPARAMETERS record{};
    // In GBK the second byte of 億 is a vertical bar.
    ASSERT_TRUE(ReadParameterValues("4107,-5|8193,6|20482,7|36865,x" + Repeat("億", 15) + "|36866,a,]]>b", record));
    // The first number of each group lands at index 0: 4107 - 4097 = 10 here, while 8193 is audio
    // 0 and 20482 is alarm 1. The plus hands EXPECT_EQ a value instead of a reference to the
    // field.
    EXPECT_EQ(+record.stConfig.aulVideo[10], uint32_t(-5));
    EXPECT_EQ(+record.stConfig.aulAudio[0], 6u);
    EXPECT_EQ(+record.stConfig.aulAlarm[1], 7u);

    // Only the count is cleared. The values read above stay in stConfig, so the same record can
    // now answer a list of types.
    record.ucParamCount = 0;
    ASSERT_TRUE(ReadParameterTypes("36865|4108|4107|36866", record));
    const auto parameter = [](const std::string& type, const std::string& value) {
        return "<parameter><parameterType>" + type + "</parameterType><parameterValue>" + value +
               "</parameterValue></parameter>";
    };
    // The values come in the order asked for, without 4108, which was never set. The long text
    // keeps x and 14 characters, 29 bytes, and a "]]>" inside a value is split over two CDATA
    // sections because it would close the first one early.
    EXPECT_EQ(DeviceParametersText(0, record),
              "<deviceParameterlist><ret>0</ret>" + parameter("36865", "<![CDATA[x" + Repeat("億", 14) + "]]>") +
                  parameter("4107", "-5") + parameter("36866", "<![CDATA[a,]]]]><![CDATA[>b]]>") +
                  "</deviceParameterlist>");
}

TEST(PageArguments, TimesKeepTheirFifteenCharacters) {
    char field[16] = {};
    // Fifteen characters fill the smaller field completely, leaving no room for a terminator; the
    // larger one gets a zero at the end.
    for (const size_t size : {15, 16}) {
        PutTime({field, size}, "20240101120000Z");
        EXPECT_EQ(std::string(field, size), std::string("20240101120000Z\0", size));
    }
}

TEST(PageArguments, ListsAreCutAtTheirLimits) {
    IPI_DEVICEPARAMETERS record{};
    // Too many types are cut, not refused: 255 of the 300 remain. The separator at the end, which
    // makes the control refuse a short list, lies beyond the cut.
    EXPECT_TRUE(ReadParameterTypes(Repeat("4097|", 300), record));
    EXPECT_EQ(record.ucParamCount, 255);
    EXPECT_EQ(ReadCameraList(Repeat("a|", 16) + "b").size(), 16u);
    // An empty text still counts as a list of one entry.
    EXPECT_EQ(ReadCameraList("").size(), 1u);
}

TEST(PageArguments, SpeedsBecomeLevels) {
    // Speeds from -4 to 4 in steps of two give levels 1 to 5. The 8 lies outside and gets level 3,
    // the same as speed 0.
    for (const auto& [speed, level] : {std::pair(-4, 1u), {-2, 2}, {0, 3}, {2, 4}, {4, 5}, {8, 3}}) {
        EXPECT_EQ(SpeedLevel(speed), level);
    }
}

TEST(PelmoControl, RefusesMalformedArgumentsItself) {
    CControlDriver web(WendrelControlClass());
    // The middleware has not been started, so what reaches it gives 2 or 1.
    for (const char* types : {"4097|", "|4097", "4097||4098", "123456", ""}) {
        EXPECT_EQ(web.Call("GetDeviceParameters", "id", types),
                  "<deviceParameterlist><ret>32</ret></deviceParameterlist>");
    }
    // One unknown type refuses the whole list, even after a good pair. So do a type without a
    // value and a text of 256 characters.
    for (const std::string& values :
         {std::string("4097,1|9999,1"), std::string("4097"), "36866," + std::string(256, 'x')}) {
        EXPECT_EQ(web.Call("SetDeviceParameters", "id", values), "32");
    }
    for (const char* settings : {"2,600|", "1,2", "A,1", "2,1||3,1", "600"}) {
        EXPECT_EQ(web.Call("SetConfigurations", settings), "32");
    }
    // With "1" there are 1583 cells, with "1,1" 1584, with "1,1,1" 1585, and only 1584 pass. Two
    // digits are refused in the last cell but one, while in the last cell they go through to the
    // middleware.
    const std::string cells = Repeat("0,", 1582);
    for (const auto& [end, result] :
         {std::pair("1", "32"), {"1,1", "2"}, {"1,1,1", "32"}, {"11,1", "32"}, {"1,11", "2"}}) {
        EXPECT_EQ(web.Call("SetCameraMotionDetectParamters", "id", 2, 3, 1, cells + end), result) << end;
    }
    // With 1 where the calls above have 2, the cells may be null.
    EXPECT_EQ(web.Call("SetCameraMotionDetectParamters", "id", 1, 3, 1, nullptr), "2");
    // A null ID and an empty one are told apart by their results, 32 and 512.
    EXPECT_EQ(web.Call("RDStopVideo", nullptr, 1), "32");
    EXPECT_EQ(web.Call("RDStopVideo", "", 1), "512");
    // Where no ID is missing, null is an empty text, as the middleware hears it.
    EXPECT_EQ(web.Call("StartManualRecord", nullptr, 60), "2");
    EXPECT_EQ(web.Call("StopManualRecord", nullptr), "2");
    EXPECT_EQ(web.Call("RDPlayNetRecord", nullptr, 1, 1, "id", "", ""), "2");
    EXPECT_EQ(web.Call("StartStreamCallBack", "id", 3),
              "<BusinessInfo><ret>32</ret><BusinessID>0</BusinessID></BusinessInfo>");
    EXPECT_EQ(web.Call("PrePlayLocalRecord", 1, std::string(256, 'x')), "<record><ret>32</ret></record>");
    // The explicit length keeps the zero byte inside the string; without it the text would end
    // after the a.
    EXPECT_EQ(web.Call("StartRecordDownload", "id", "", "", 1, std::string("a\0b", 3)), "32");
    EXPECT_EQ(web.Call("Free"), "0");
}

TEST(PelmoControl, ChecksNotificationsAgainstTheirLength) {
    CControlDriver web(WendrelControlClass());
    std::vector<uint32_t> alarm(41 + 4);
    // Index 40 is the last of the first 41 words; four more follow it.
    alarm[40] = 1;
    for (const auto& [type, words] : std::map<uint32_t, std::vector<uint32_t>>{
             {4, {0, 1, 0}}, {5, alarm}, {6, {0}}, {9, {1, 0}}, {13, {0, 0}}, {14, {1, 2, 3}}, {19, {0}}}) {
        EXPECT_EQ(Notify(web, type, words), 32u) << type;
    }
    EXPECT_EQ(Notify(web, 9, {0}), 0xFFFFFFFFu) << "an empty list of manual recordings";
    EXPECT_EQ(Notify(web, 10, {7, 1}), 0u);
    EXPECT_EQ(Notify(web, 4, {0x6005, 0}), 0u);
    EXPECT_EQ(Notify(web, 1, {7, 5, 0, 0}), 0u);
    // Three notifications were answered with 0, yet just two events are expected, in the order
    // sent: number 10 raises none here. 0x6005 appears in decimal, as 24581.
    ASSERT_TRUE(web.RunUntil([&] { return web.Events().size() >= 2; }));
    EXPECT_THAT(web.Events(),
                ElementsAre("DeviceListMessage(24581,2,)", "UnifyReportMessage(1,<MsgInfo><hWnd>0</hWnd></MsgInfo>)"));
}

TEST(PelmoControl, DropsFramesThatThePageDoesNotKeepUpWith) {
    CControlDriver web(WendrelControlClass());
    const std::vector<uint32_t> frame(sizeof(STREAM_CALLBACK_INFO) / 4);
    size_t taken = 0;
    // The event loop does not run during these calls, so nothing is delivered and accepted frames
    // pile up until the control turns more away.
    for (int i = 0; i < 1000; ++i) taken += Notify(web, 13, frame) == 0;
    EXPECT_THAT(taken, AllOf(Gt(25u), Lt(500u)));
    // Each accepted frame must arrive as one event. Once they are delivered there is room again,
    // and the next frame is taken.
    ASSERT_TRUE(web.RunUntil([&] { return web.Events().size() == taken; }));
    EXPECT_EQ(Notify(web, 13, frame), 0u);
}
