#include "controls/device_tree/model/matrix_config.h"

#include <tinyxml.h>

#include <optional>
#include <set>

#include "platform/text/text.h"

namespace {

constexpr size_t MAX_NAME = 127;
constexpr size_t MAX_LENS_ID = 20;

/// A name is shown, so it keeps whole characters. A lens ID is a key, so it keeps its bytes: two that differ in
/// the last of them stay two.
std::string CutName(std::string_view text) {
    return std::string(GbkPrefix(text, MAX_NAME));
}

std::string CutLensId(std::string_view text) {
    return std::string(text.substr(0, MAX_LENS_ID));
}

/// Every element is a number and a text.
struct Entry {
    const TiXmlElement* element;
    int id;
    std::string text;
};

class CUnitReader {
public:
    explicit CUnitReader(MatrixConfig& config) : m_config(config) {}

    bool Read(const TiXmlElement& root) {
        return ForEach(&root, "mu", "name", CutName, [&](const Entry& unit) {
            if (!m_unitIds.insert(unit.id).second) return Repeated("mu", std::to_string(unit.id));
            m_config.units.push_back({.id = unit.id, .name = unit.text});
            return ReadTrunks(unit.element->FirstChildElement("LensList")) &&
                   ReadCameras(unit.element->FirstChildElement("AnalogCameraList"));
        });
    }

private:
    bool ReadTrunks(const TiXmlElement* list) {
        return ForEach(list, "trunk", "lensid", CutLensId, [&](const Entry& trunk) {
            if (m_trunkIds.contains(trunk.id)) return Repeated("trunk", std::to_string(trunk.id));
            if (!m_lensIds.insert(trunk.text).second) return Repeated("lens", trunk.text);
            m_trunkIds.insert(trunk.id);
            m_config.units.back().trunks.push_back({trunk.id, trunk.text});
            return true;
        });
    }

    bool ReadCameras(const TiXmlElement* list) {
        return ForEach(list, "AnalogCamera", "name", CutName, [&](const Entry& camera) {
            if (!m_cameraIds.insert(camera.id).second) return Repeated("AnalogCamera", std::to_string(camera.id));
            m_config.units.back().cameras.push_back({camera.id, camera.text});
            return true;
        });
    }

    /// False at the first element that lacks one of its two attributes, or that `take` refuses.
    template <class Take>
    static bool ForEach(const TiXmlElement* list, const char* tag, const char* attribute,
                        std::string (*cut)(std::string_view), Take take) {
        if (!list) return true;
        for (auto* element = list->FirstChildElement(tag); element; element = element->NextSiblingElement(tag)) {
            int id = 0;
            const char* text = element->Attribute(attribute);
            if (element->QueryIntAttribute("id", &id) != TIXML_SUCCESS || !text) return false;
            if (!take(Entry{element, id, cut(text)})) return false;
        }
        return true;
    }

    /// Notes the repeat; the rest of the file still counts.
    bool Repeated(const char* kind, const std::string& id) {
        m_config.errors += Format("Error %d:   %s id( %s ) repeated.\n", ++m_errorCount, kind, id.c_str());
        return true;
    }

    MatrixConfig& m_config;
    std::set<int> m_unitIds, m_trunkIds, m_cameraIds;
    std::set<std::string> m_lensIds;
    int m_errorCount = 0;
};

}  // namespace

MatrixConfig ParseMatrixConfig(const std::string& xml) {
    MatrixConfig config;
    TiXmlDocument document;
    // As bytes, whatever the file declares: taking GBK for UTF-8 would swallow the quote after a name.
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    const size_t start = xml.starts_with(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK.size() : 0;
    document.Parse(xml.c_str() + start, nullptr, TIXML_ENCODING_LEGACY);
    const TiXmlElement* root = document.RootElement();
    if (document.Error() || !root) return config;

    int consoleID = 0;
    if (root->QueryIntAttribute("ConsoleID", &consoleID) == TIXML_SUCCESS && consoleID >= 0) {
        config.consoleID = consoleID;
    }
    if (!CUnitReader(config).Read(*root)) config.units.clear();
    return config;
}
