#include "controls/config/stores/saved_users.h"

#include "controls/config/stores/parsing.h"
#include "platform/text/text.h"

void CSavedUsers::Read(std::string_view list) {
    m_users.clear();
    if (!Contains(list, "</userList>") || !SkipPast(list, "<userList>")) return;
    while (Contains(list, "<user>")) {
        const auto element = TakeThrough(list, "</user>");
        if (!element) return;
        SavedUser user{.element = std::string(*element)};
        ReadFields(*element, {{"userName", user.userName},
                              {"password", user.password},
                              {"loginType", user.loginType},
                              {"isSavePwd", user.isSavePwd},
                              {"domain", user.domain},
                              {"ip", user.ip},
                              {"port", user.port}});
        m_users.try_emplace(user.userName + "@" + user.domain, user);
    }
}

std::string CSavedUsers::Select(std::string_view prefix, std::string_view loginType) const {
    if (prefix.empty() || loginType.empty()) return {};
    const std::string wantedPrefix = FoldCase(prefix), wantedType = FoldCase(loginType);
    std::string elements;
    for (const auto& [key, user] : m_users) {
        if (FoldCase(key).starts_with(wantedPrefix) && FoldCase(user.loginType) == wantedType) elements += user.element;
    }
    return elements.empty() ? "" : "<users>" + elements + "</users>";
}
