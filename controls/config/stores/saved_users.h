#pragma once

#include <map>
#include <string>
#include <string_view>

/// One <user> of the list that the page keeps in the last-login record. The texts (GBK) are as they stand there.
struct SavedUser {
    std::string userName;
    std::string password;
    std::string loginType;
    std::string isSavePwd;
    std::string domain;
    std::string ip;
    std::string port;
    std::string element;
};

class CSavedUsers {
public:
    /// Replaces the table by what can be made of a <userList> text.
    void Read(std::string_view list);

    /// <users>...</users> with those whose name@domain begins with `prefix`; empty if none. Case is ignored.
    std::string Select(std::string_view prefix, std::string_view loginType) const;

private:
    std::map<std::string, SavedUser> m_users;
};
