/*
 * Opens a page holding the control in a host session, calls the control from script, and checks
 * the returned values and the files left under the session's root. Each test sets its environment
 * before opening the page. Calls that show dialogs are started with Begin, answered by simulated
 * keys, and collected with Finish.
 */
#include <gmock/gmock.h>

#include "tests/support/windows/host_session.h"

namespace {

const std::string PAGE = "<object id=config classid='progid:BRISAL.BrisalCtrl.1'></object>";

TEST(Brisal, ServesThePageFromTheShippedTree) {
    CHostSession host;
    const std::string sound = host.Root() / "sound.raw";
    // SDL's disk driver writes the samples to a file, which lets the test see that something was
    // played.
    host.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound};
    host.Open(PAGE);
    // Order matters: the steps share one page, and the folder chosen by CheckDir is the one whose
    // equipInfo file is read after the loop.
    const std::pair<const char*, std::string> steps[] = {
        {"config.GetCfgModulePath()", host.Root() / "controls/libbrisal.so"},
        {"config.GetListofSource()", "en=English\nzh=简体中文\n"},
        {"config.GetPlaySrcofLang('zh', 'button.ok=').slice(0, 2)", "确定"},
        {"config.GetConfig()",
         "CMSaddr=127.0.0.1\x04"
         "cagnumber=0\x04"},
        {"[config.GetString('k'), config.GetError(), config.SelectUser(null, null)]", R"([null,2002,""])"},
        {"config.CheckDir('值班员'); [config.SaveString('键', '值'), config.GetString('键')]", R"([true,"值"])"},
        {"config.SaveContent('门', '慮', true); config.DelContent('门', null)", "false"},
        {"[config.PlayAlarmMUsic(-1), config.PlayAlarmMUsic(0)]", "[false,true]"},
    };
    for (const auto& [script, result] : steps) EXPECT_EQ(host.Eval(script), result) << script;
    EXPECT_EQ(FileContent(host.Root() / "UserInfo/值班员/CurFile/Config/equipInfo"), "\x07\xC3\xC5\x07\x08\x91]\x08");
    // Playback goes on after the script call returns, and the output may begin with silence, so
    // this waits for a byte that is not zero.
    EXPECT_TRUE(Eventually([&] { return FileContent(sound).find_first_not_of('\0') != std::string::npos; }));
}

TEST(Brisal, LooksForTheSoundCardAtTheFirstAlarmOnly) {
    CHostSession host;
    const std::filesystem::path card = host.Root() / "card";
    // The folder does not exist yet, so the driver cannot create its file at the first alarm.
    host.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (card / "sound.raw").string()};
    host.Open(PAGE);
    EXPECT_EQ(host.Eval("config.PlayAlarmMUsic(0)"), "true");
    // From here on opening would succeed, so a sound file would betray a second attempt. The calls
    // return true all the same.
    std::filesystem::create_directory(card);
    EXPECT_EQ(host.Eval("[config.PlayAlarmMUsic(1), config.PlayAlarmMUsic(32767)]"), "[true,true]");
    EXPECT_FALSE(std::filesystem::exists(card / "sound.raw")) << "the card was looked for again";
}

TEST(Brisal, ExportAsksAboutTheFileThatItReallyWrites) {
    CHostSession host;
    host.Open(PAGE);
    // Keys go to the focused window, so each dialog must have the focus before anything is typed.
    const auto answer = [&](const std::string& title, const std::string& input) {
        host.WaitForFocus(title);
        host.Xdotool(input);
    };
    const std::string kept = host.Root() / "a.cfg";
    // Only a.cfg exists, so a question about overwriting after typing a.txt must concern a.cfg.
    const std::string typeOtherExtension = "type --args 1 '" + (host.Root() / "a.txt").string() + "' key Return";
    PutFile(kept, "precious");
    ASSERT_EQ(host.Eval("config.CheckDir('ann'); config.SaveContent('a', '1', true); config.GetSourcKey()"), "a");

    int call = host.Begin("config.ExportFile(0, 'a')");
    answer("Save As", typeOtherExtension);
    // Return takes the default answer, which declines: Save As comes back, and Escape there ends
    // the call with -1.
    answer("Confirm Save As", "key Return");
    answer("Save As", "key Escape");
    EXPECT_EQ(host.Finish(call), "-1");
    EXPECT_EQ(FileContent(kept), "precious");

    call = host.Begin("config.GetSourcKey(); config.ExportFile(0, 'a')");
    answer("Save As", typeOtherExtension);
    answer("Confirm Save As", "key alt+y");
    EXPECT_EQ(host.Finish(call), "0");

    // Importing as another user shows what the confirmed export wrote: a.cfg now yields key "a"
    // with content "1" in place of "precious".
    call = host.Begin(
        "config.CheckDir('bob'); config.GetSelectFilePath().then(keys => [keys, config.EntryFile(0, 'a'), "
        "config.GetContent('a')])");
    answer("Open", "type --args 1 '" + kept + "' key Return");
    EXPECT_EQ(host.Finish(call), R"(["a",0,"1"])");
}

}  // namespace
