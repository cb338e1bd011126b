#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One access server. The texts (GBK) are decoded, and have blanks in place of control characters.
struct AccessInfo {
    std::string name;
    std::string zone;
    std::string address;
    std::string description;
};

struct CAccessInfoList {
    /// The entries of a <loginResult> text, or nothing if it is malformed.
    static std::optional<std::vector<AccessInfo>> ParseLoginResult(std::string_view text);
};
