// The configuration manager's settings files: CAGConfig.ini and RAVO.ini as its own reader keeps them, and the
// login result that rewrites the access-server list. Untouched lines must be written back byte for byte.

#include "controls/config/stores/ini_file.h"
#include "controls/config/stores/settings_files.h"
#include "fuzz/fuzz.h"

namespace {

// Splits an input at PART into the two settings files, a login result and a setting's value. The
// first part is parsed in memory and must come back unchanged; then both files are written to a
// scratch tree, where CSettingsFiles reads and updates them.
constexpr char PART = '\x01';

}  // namespace

// Joins two real settings files, a login result with one server and the value "2" with three
// separators, so the seed fills all four parts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto seed = fuzz::SourceFile("controls/config/CAGConfig.ini");
    seed.push_back(PART);
    const auto middleware = fuzz::SourceFile("middleware/control/RAVO.ini");
    seed.insert(seed.end(), middleware.begin(), middleware.end());
    const std::string rest =
        std::string(1, PART) +
        "<loginResult><accessInfoList><accessInfo><accessName>North</accessName><zoneInfo>1</zoneInfo>"
        "<accessIP>127.0.0.1</accessIP><accessDesc>gate &amp; yard</accessDesc></accessInfo>"
        "</accessInfoList></loginResult>" +
        PART + "2";
    seed.insert(seed.end(), rest.begin(), rest.end());
    fuzz::WriteSeeds({seed});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The paths stay the same for the whole process; only the files in them change.
    static const auto root = fuzz::Scratch() / "tree";
    static const auto controls = root / "controls";
    static const bool made =
        std::filesystem::create_directories(root / "middle/conf") && std::filesystem::create_directories(controls);
    (void)made;
    const auto parts = fuzz::Split(fuzz::AsText(data, size), PART, 4);

    CIniFile file("");
    file.Parse(parts[0]);
    // The trap ends the process, which is how the fuzzer notices a difference that would not crash
    // by itself.
    if (file.Text() != parts[0]) __builtin_trap();
    // Walks a copy, so the loop does not depend on what GetKey does to the file.
    for (const IniSection& section : std::vector(file.Sections())) {
        for (const IniKey& key : section.keys) {
            if (key.name.find_first_of("\r\n") == key.name.npos)
                file.GetKey(section.name, section.headerValue, key.name);
        }
    }

    // Written afresh for each input, because the updates below change both files.
    fuzz::PutFile(controls / "CAGConfig.ini", parts[0]);
    fuzz::PutFile(root / "middle/conf/RAVO.ini", parts[1]);
    const CSettingsFiles settings(controls);
    settings.Scrambler();
    settings.GetConfig();
    // Zero means success, and then the rewritten file is read once more.
    if (settings.UpdateConfigFile(parts[2]) == 0) settings.GetConfig();
    settings.UpdateMiddleConfig("QualityOfService", "QualityType", parts[3]);
    settings.UpdateMiddleConfig("FUNTIONTYPE_CFG", "FunctionType", parts[3]);
    settings.GetMiddleConfig("QualityOfService", "QualityType");
    return 0;
}
