#pragma once

// The configuration manager as the page sees it (docs/scripting/brisal.md): Unicode outside, GBK in the files.
// The rules are in stores/; here are only the dialogs and the sound. Its methods are listed in brisal_table.cpp.

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "controls/config/alarm_sound.h"
#include "controls/config/stores/loaded_settings.h"
#include "controls/config/stores/settings_files.h"
#include "platform/files/files.h"
#include "platform/scripting/control.h"
#include "platform/text/text.h"

class CBrisalCtrl : public CControl {
public:
    using Text = std::string;
    using TextOrNull = std::optional<std::string>;

    TextOrNull GetString(const Text& key) { return ToUtf8(m_user.GetString(Utf8ToGbk(key))); }
    bool SaveString(const Text& key, const Text& value) { return m_user.SaveString(Utf8ToGbk(key), Utf8ToGbk(value)); }
    bool DelString(const Text& key) { return m_user.DelString(Utf8ToGbk(key)); }
    bool ModString(const Text& key, const Text& value) { return m_user.ModString(Utf8ToGbk(key), Utf8ToGbk(value)); }
    void CheckDir(const Text& name) { m_user.CheckDir(name); }
    int16_t GetError() const { return m_user.GetError(); }

    TextOrNull GetListofSource() const { return m_settings.LanguageText("languageList"); }
    TextOrNull GetSrcofLang(const Text& language) const { return m_settings.LanguageText(language); }
    TextOrNull GetPlaySrcofLang(const Text& language, const Text& flag) const {
        return m_settings.LanguageText(language, flag);
    }

    TextOrNull GetLastInfo(const Text& key) { return ToUtf8(m_user.GetLastInfo(Utf8ToGbk(key))); }
    bool SaveLastInfo(const Text& key, const Text& value) {
        return m_user.SaveLastInfo(Utf8ToGbk(key), Utf8ToGbk(value));
    }
    Text SelectUser(const Text& prefix, const Text& loginType) const {
        return GbkToUtf8(m_user.SelectUser(Utf8ToGbk(prefix), Utf8ToGbk(loginType)));
    }

    TextOrNull GetContent(const Text& key) { return ToUtf8(m_user.GetContent(Utf8ToGbk(key))); }
    bool SaveContent(const Text& key, const Text& value, bool overwrite) {
        return m_user.SaveContent(Utf8ToGbk(key), Utf8ToGbk(value), overwrite);
    }
    bool DelContent(const Text& key, const TextOrNull& value) { return value && m_user.DelContent(Utf8ToGbk(key)); }

    Text GetSourcKey() { return GbkToUtf8(m_loaded.LoadStore(m_user.EquipmentFile())); }
    TextOrNull GetSelectFilePath();
    QString GetSaveAsFilepath() const { return AskWhereToSave({}); }
    int32_t ExportFile(int16_t, const Text& keys) {
        return m_loaded.Export(Utf8ToGbk(keys), [this] { return AskForExportPath(); });
    }
    int32_t EntryFile(int16_t, const Text& keys) { return m_loaded.Import(Utf8ToGbk(keys), m_user); }

    TextOrNull GetConfig() const { return ToUtf8(m_settings.GetConfig()); }
    int32_t UpdateConfigFile(const Text& loginResult) { return m_settings.UpdateConfigFile(Utf8ToGbk(loginResult)); }
    int32_t UpdateMiddleConfig(const Text& section, const Text& key, const Text& value) {
        return m_settings.UpdateMiddleConfig(section, key, Utf8ToGbk(value));
    }
    Text GetMiddleConfig(const Text& section, const Text& key) const {
        return GbkToUtf8(m_settings.GetMiddleConfig(section, key));
    }

    TextOrNull GetCfgModulePath() const {
        return m_folder.empty() ? std::nullopt : TextOrNull(m_folder / "libbrisal.so");
    }

    bool PlayAlarmMUsic(int16_t mode) {
        if (mode < 0) return false;
        m_bell.Ring();
        return true;
    }

private:
    static TextOrNull ToUtf8(const TextOrNull& gbk) { return gbk ? TextOrNull(GbkToUtf8(*gbk)) : std::nullopt; }

    QString AskWhereToSave(const QString& suggestion) const;
    std::filesystem::path AskForExportPath() const;

    const std::filesystem::path m_folder = ModuleFolder();
    const CSettingsFiles m_settings{m_folder};
    const CPwdScrambler m_scrambler = m_settings.Scrambler();
    CUserFiles m_user{m_settings.Root(), m_scrambler};
    CLoadedSettings m_loaded{m_scrambler};
    CAlarmBell m_bell;
};
