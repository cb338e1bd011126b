// The device tree's texts: device lists as platforms deliver them, the saved my-group text and the analog matrix,
// read by the control's window-free core and then browsed, searched and saved as an operator would.

#include <unistd.h>

#include <set>

#include "controls/device_tree/model/matrix_config.h"
#include "controls/device_tree/model/tree_tabs.h"
#include "fuzz/fuzz.h"

namespace {

// Cuts the input behind its first byte into five texts at PART: two device lists, the my-group
// text, the matrix and a search. The matrix goes to a file before a tree is made with that file's
// path. The lists and the groups are then set in turn, with nodes opened after each, before the
// search and the selection calls run. Saved group text that is not empty must load into a second
// tree and save as the same text, or the run traps.
constexpr char PART = '\x01';

/// Opens each item once, up to a bound, as each opening may bring more. Items are found anew after each, as an
/// opening may change the tree.
void ExpandAll(CTreeTabs& tabs) {
    for (const auto& tab : tabs.Tabs()) {
        if (!tab.page) continue;
        std::set<const void*> opened;
        for (int round = 0; round < 64; ++round) {
            const auto items = tab.page->Tree().AllItems();
            // The set holds nodes, not items, because the items are fetched again each round.
            // Without it, an item that stays unexpanded after Expand would be found again and use
            // up all 64 rounds of its tab.
            const auto next = std::ranges::find_if(
                items, [&](const TreeItemData* item) { return !item->expanded && !opened.contains(item->node.get()); });
            if (next == items.end()) break;
            opened.insert((*next)->node.get());
            tab.page->Expand(**next);
        }
    }
}

std::string Device(const std::string& id, const std::string& parent, int nodeType, const std::string& status) {
    return "<device id=\"" + id + "\" parentid=\"" + parent + "\" name=\"" + id + "\" nodetype=\"" +
           std::to_string(nodeType) + "\" devicetype=\"" + (nodeType == 8 ? "1" : "0") + "\" status=\"" + status +
           "\" />";
}

std::string Saved(const std::string& id, const std::string& group, const std::string& name) {
    // An empty group makes the entry a group itself, with the fixed parent and node type 5;
    // otherwise it is a type 8 entry under that group. Each piece closes the quote that the piece
    // before it left open.
    return "<deviceid=\"" + id + "\"parentid=\"" + (group.empty() ? "19841026688533621300" : group) + "\"name=\"" +
           name + (group.empty() ? "\"nodetype=\"5\"devicetype=\"0" : "\"nodetype=\"8\"devicetype=\"1") +
           "\"status=\"0\"platid=\"0\"/>";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string first = "<devicelist>" + Device("A", "", 2, "0x21") + Device("N", "A", 2, "0x21") +
                              Device("c1", "N", 8, "0x22") + Device("L", "A", 2, "0x21") + "</devicelist>";
    // Reuses ids from the first list under other parents: L moves from A to the root and c1 from N
    // to M, while A and N are gone. The second SetTreeData thus has to move and drop nodes that
    // were already opened.
    const std::string later = "<devicelist>" + Device("L", "", 2, "0x21") + Device("c2", "L", 8, "0x21") +
                              Device("M", "L", 2, "0x21") + Device("c1", "M", 8, "0x20") + "</devicelist>";
    const std::string groups = Saved("20240101000000000001", "", "Gate") + Saved("c1", "20240101000000000001", "c1");
    const std::string matrix =
        "<mulist ConsoleID=\"1\"><mu id=\"1\" name=\"Main\"><LensList><trunk id=\"1\" lensid=\"c1\"/></LensList>"
        "<AnalogCameraList><AnalogCamera id=\"101\" name=\"Hall\"/></AnalogCameraList></mu></mulist>";
    const std::string seed = std::string(1, '\0') + first + PART + later + PART + groups + PART + matrix + PART + "c*";
    fuzz::WriteSeeds({fuzz::ToBytes(seed)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string flag = "fuzz-" + std::to_string(getpid());
    static const auto matrixFile = fuzz::Scratch() / "DA_Config.xml";
    if (size == 0) return 0;
    // Folds any byte into 0 to 3, so 7 gives variant 3.
    const int16_t variant = data[0] % 4;
    // Split returns exactly five parts: missing ones are empty, and separators beyond the fourth
    // stay in the search text. The fixed indexes below rely on this.
    const auto parts = fuzz::Split(fuzz::AsText(data + 1, size - 1), PART, 5);
    const std::string matrix(parts[3]);
    fuzz::PutFile(matrixFile, matrix);
    ParseMatrixConfig(matrix);

    CTreeTabs tabs([](std::string_view, const EventArguments&) {}, matrixFile);
    if (!tabs.Initialize(1, variant, true, true, flag)) return 0;
    tabs.SetTreeData(0, std::string(parts[0]));
    ExpandAll(tabs);
    tabs.SetTreeData(0, std::string(parts[1]));
    ExpandAll(tabs);
    tabs.SetMyGroupInfo(std::string(parts[2]));
    ExpandAll(tabs);
    tabs.ChangeMyGroupAllItemState();
    tabs.SearchDevice(std::string(parts[4]));
    tabs.SelRootItem();
    tabs.GetMutiSelDeviceInfo();
    // The script keeps the operator's groups as this text between sessions: read again, it gives the same groups.
    const std::string saved = tabs.SaveMyGroupInfo();
    if (!saved.empty()) {
        CTreeTabs next([](std::string_view, const EventArguments&) {}, matrixFile);
        // The second tree lives beside the first, which is not freed yet, so it gets a flag of its
        // own.
        if (!next.Initialize(1, variant, true, true, flag + "-next") || !next.SetMyGroupInfo(saved) ||
            next.SaveMyGroupInfo() != saved) {
            __builtin_trap();
        }
        next.Free();
    }
    tabs.GetMUIDList();
    for (int32_t unit = 0; unit < 3; ++unit) tabs.GetTrunkInfoListByMUID(unit);
    tabs.GetConsoleID();
    tabs.RefreshTree();
    tabs.Free();
    return 0;
}
