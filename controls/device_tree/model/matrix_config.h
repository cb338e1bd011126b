#pragma once

// DA_Config.xml: the analog video matrix, as docs/scripting/sarnex.md describes it. Its texts are GBK.

#include <cstdint>
#include <string>
#include <vector>

struct TrunkRecord {
    int32_t id;
    std::string lensid;
};

struct AnalogCameraRecord {
    int32_t id;
    std::string name;
};

struct MatrixUnitRecord {
    int32_t id;
    std::string name;
    std::vector<TrunkRecord> trunks;
    std::vector<AnalogCameraRecord> cameras;
};

inline constexpr int32_t CONSOLE_ID_UNUSABLE = -1;

struct MatrixConfig {
    int32_t consoleID = CONSOLE_ID_UNUSABLE;
    std::vector<MatrixUnitRecord> units;  ///< in file order; none when any element lacks what it needs
    std::string errors;                   ///< one line for each element that was skipped as a repeat
};

MatrixConfig ParseMatrixConfig(const std::string& xml);
