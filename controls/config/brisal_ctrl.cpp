// The configuration manager as the page sees it (docs/scripting/brisal.md): Unicode outside, GBK in the files.
// The rules are in stores/; here are only the dialogs and the sound.

#include <QFileDialog>
#include <QMessageBox>

#include "controls/config/alarm_sound.h"
#include "controls/config/stores/loaded_settings.h"
#include "controls/config/stores/settings_files.h"
#include "platform/files/files.h"
#include "platform/scripting/control.h"
#include "platform/sound/sound.h"
#include "platform/text/text.h"

namespace {

namespace fs = std::filesystem;
using Text = std::string;
using TextOrNull = std::optional<std::string>;

constexpr const char* CONFIG_FILTER = "Config Files (*.cfg)";

TextOrNull ToUtf8(const TextOrNull& gbk) {
    return gbk ? TextOrNull(GbkToUtf8(*gbk)) : std::nullopt;
}

class CBrisalCtrl : public CControl {
public:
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
    TextOrNull GetSelectFilePath() {
        const QString path = QFileDialog::getOpenFileName(HostWindow(), {}, {}, CONFIG_FILTER);
        return path.isEmpty() ? std::nullopt : ToUtf8(m_loaded.LoadExport(path.toStdString()));
    }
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
        if (m_speaker.Open()) m_speaker.Play(AlarmSound());
        return true;
    }

private:
    QString AskWhereToSave(const QString& suggestion) const {
        return QFileDialog::getSaveFileName(HostWindow(), {}, suggestion, CONFIG_FILTER, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }

    // The dialog's own question would be about the name as typed, not about the file that is written.
    fs::path AskForExportPath() const {
        for (QString name = "exportconfig.cfg"; !(name = AskWhereToSave(name)).isEmpty();) {
            const fs::path path = fs::path(name.toStdString()).replace_extension(".cfg");
            name = QString::fromStdString(path);
            if (!QFileInfo::exists(name)) return path;
            QMessageBox question(QMessageBox::Warning, "Confirm Save As",
                                 name + " already exists.\nDo you want to replace it?",
                                 QMessageBox::Yes | QMessageBox::No, HostWindow());
            question.setTextFormat(Qt::PlainText);
            question.setDefaultButton(QMessageBox::No);
            if (question.exec() == QMessageBox::Yes) return path;
        }
        return {};
    }

    const fs::path m_folder = ModuleFolder();
    const CSettingsFiles m_settings{m_folder};
    const CPwdScrambler m_scrambler = m_settings.Scrambler();
    CUserFiles m_user{m_settings.Root(), m_scrambler};
    CLoadedSettings m_loaded{m_scrambler};
    /// Holds one chime, so that a burst of alarms does not ring on afterwards.
    CSoundOutput m_speaker{1};
};

}  // namespace

const CControlClass& WendrelControlClass() {
    static const CControlClass table{.name = "Brisal",
                                     .progId = "BRISAL.BrisalCtrl.1",
                                     .create = CreateControl<CBrisalCtrl>,
                                     .methods = {
                                         {1, "GetString", &CBrisalCtrl::GetString},
                                         {2, "SaveString", &CBrisalCtrl::SaveString},
                                         {3, "DelString", &CBrisalCtrl::DelString},
                                         {4, "ModString", &CBrisalCtrl::ModString},
                                         {5, "CheckDir", &CBrisalCtrl::CheckDir},
                                         {6, "GetListofSource", &CBrisalCtrl::GetListofSource},
                                         {7, "GetSrcofLang", &CBrisalCtrl::GetSrcofLang},
                                         {8, "GetError", &CBrisalCtrl::GetError},
                                         {9, "GetContent", &CBrisalCtrl::GetContent},
                                         {10, "GetLastInfo", &CBrisalCtrl::GetLastInfo},
                                         {11, "SaveLastInfo", &CBrisalCtrl::SaveLastInfo},
                                         {12, "SaveContent", &CBrisalCtrl::SaveContent},
                                         {13, "GetCfgModulePath", &CBrisalCtrl::GetCfgModulePath},
                                         {14, "DelContent", &CBrisalCtrl::DelContent},
                                         {15, "PlayAlarmMUsic", &CBrisalCtrl::PlayAlarmMUsic},
                                         {16, "GetPlaySrcofLang", &CBrisalCtrl::GetPlaySrcofLang},
                                         {17, "SelectUser", &CBrisalCtrl::SelectUser},
                                         {18, "GetConfig", &CBrisalCtrl::GetConfig},
                                         {19, "ExportFile", &CBrisalCtrl::ExportFile},
                                         {20, "EntryFile", &CBrisalCtrl::EntryFile},
                                         {21, "GetSelectFilePath", &CBrisalCtrl::GetSelectFilePath},
                                         {22, "GetSaveAsFilepath", &CBrisalCtrl::GetSaveAsFilepath},
                                         {23, "GetSourcKey", &CBrisalCtrl::GetSourcKey},
                                         {24, "UpdateConfigFile", &CBrisalCtrl::UpdateConfigFile},
                                         {25, "UpdateMiddleConfig", &CBrisalCtrl::UpdateMiddleConfig},
                                         {26, "GetMiddleConfig", &CBrisalCtrl::GetMiddleConfig},
                                         {DISPID_ABOUTBOX, "AboutBox", &CBrisalCtrl::AboutBox},
                                     }};
    return table;
}
