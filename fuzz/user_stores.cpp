// What the configuration manager keeps for its users: the last login with its list of saved users, each user's
// settings and equipment stores, and the export files that carry equipment settings between installations.
// Scrambled files are scrambled by the harness, so that what lies behind the scrambling is reached.

#include "controls/config/stores/loaded_settings.h"
#include "controls/config/stores/parsing.h"
#include "fuzz/fuzz.h"

namespace {

constexpr char PART = '\x01';

std::string Scrambled(const CPwdScrambler& scrambler, std::string_view text, bool raw) {
    return raw ? std::string(text) : scrambler.Scramble(text);
}

std::string Record(std::string_view key, std::string_view value) {
    return MarkedRecord(key, value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string users =
        "<userList><user><userName>op</userName><password>pw</password><loginType>0"
        "</loginType><isSavePwd>1</isSavePwd><domain>d</domain><ip>127.0.0.1</ip><port>5500"
        "</port></user></userList>";
    const std::string seed = std::string(1, '\0') + Record("mode", "1") + Record("wall", "2x2") + PART +
                             Record("cam1", "a|b") + PART + Record("last", users) + PART + "cam1" + PART +
                             "20240101000000" + Record("cam1", "x") +
                             "\x07len\x08"
                             "0\x08";
    fuzz::WriteSeeds({fuzz::ToBytes(seed)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto root = fuzz::Scratch() / "install";
    static const CPwdScrambler scrambler;
    if (size == 0) return 0;
    const bool raw = data[0] & 1;
    const auto parts = fuzz::Split(fuzz::AsText(data + 1, size - 1), PART, 5);
    const std::string key(parts[3]);

    CUserFiles user(root, scrambler);
    user.CheckDir("op");
    const auto store = root / "UserInfo/op/CurFile/Config";
    fuzz::PutFile(store / "userCfg", Scrambled(scrambler, parts[0], raw));
    fuzz::PutFile(store / "equipInfo", parts[1]);
    fuzz::PutFile(root / "UserInfo/lastInfo", Scrambled(scrambler, parts[2], raw));

    user.GetString(key);
    user.GetContent(key);
    user.GetLastInfo(key);
    user.SelectUser("", "");
    user.SelectUser(key, "0");
    user.ModString(key, "1");
    user.SaveContent(key, "x", false);
    user.DelContent(key);

    CLoadedSettings loaded(scrambler);
    loaded.LoadStore(user.EquipmentFile());
    const std::string keys = loaded.ParseExport(Scrambled(scrambler, parts[4], raw), CFileTimes{});
    // What an export file held is written to another, which reads back alike.
    const auto exported = fuzz::Scratch() / "export.dat";
    if (loaded.Export(keys, [&] { return exported; }) == 0) {
        if (loaded.LoadExport(exported) != keys) __builtin_trap();
        loaded.Import(keys, user);
    }
    return 0;
}
