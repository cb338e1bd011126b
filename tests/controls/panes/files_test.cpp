/*
 * Tests the methods that save, list and delete files, most of which open a modal file dialog. Such
 * a call returns only when its dialog closes, so the reply is queued first: Type or Answer posts
 * it, then the call is made and the event loop of the dialog runs it. The fixture gives each test
 * a temporary folder with a fresh snapshot in it.
 */
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "tests/controls/panes/panes_fixture.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

struct FilesTest : CPanesTest {
    FilesTest() { PutFile(snapshot, "pixels"); }

    /// Does this to the dialog that the next call opens.
    static void Answer(std::function<void(QFileDialog&)> answer) {
        QTimer::singleShot(0, [=] { answer(dynamic_cast<QFileDialog&>(*QApplication::activeModalWidget())); });
    }
    void Type(const QString& names) {
        Answer([=, this](QFileDialog& dialog) {
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
            dialog.setDirectory(folder.Path().c_str());
            dialog.findChild<QLineEdit*>("fileNameEdit")->setText(names);
            // QFileDialog keeps accept protected; through QDialog the call is allowed and still
            // reaches the override.
            static_cast<QDialog&>(dialog).accept();
        });
    }
    std::string Save() { return Call("SaveAsFile", snapshot.string(), folder.Path().string()); }

    const CTempDir folder;
    const fs::path snapshot = folder / "snapshot.bmp";
};

TEST_F(FilesTest, ASnapshotIsMovedOrKeptAndOnlyACancelDiscardsIt) {
    // Saving onto a link to the snapshot must not destroy it: the later save to 东门 still finds its
    // content.
    fs::create_symlink(snapshot, folder / "link.bmp");
    Type("link.bmp");
    EXPECT_EQ(Save(), "true");
    Answer([](QFileDialog& dialog) { dialog.hide(); });
    EXPECT_EQ(Save(), "false");
    Type("/proc/unwritable.bmp");
    EXPECT_EQ(Save(), "false");

    Type("东门");
    EXPECT_EQ(Save(), "true");
    EXPECT_EQ(FileContent(folder / "东门.bmp"), "pixels");
    EXPECT_FALSE(fs::exists(snapshot));

    PutFile(snapshot, "pixels");
    Answer([](QFileDialog& dialog) { dialog.close(); });
    // A cancel answers true as well, so true alone does not mean that a file was kept.
    EXPECT_EQ(Save(), "true");
    EXPECT_FALSE(fs::exists(snapshot));
}

TEST_F(FilesTest, ListsLeaveOutNamesThatHoldTheSeparator) {
    for (const char* name : {"a.tq8", "b|c.tq8", "d.tq8"}) PutFile(folder / name, "");
    const std::string list = (folder / "a.tq8").string() + '|' + (folder / "d.tq8").string();
    Type(R"("a.tq8" "b|c.tq8" "d.tq8")");
    EXPECT_EQ(Call("GetFiles"), list + '|');
    Type(R"("a.tq8" "d.tq8")");
    EXPECT_EQ(Call("GetFileCom", "records|*.tq8;*.ts|all|*.*||"), list);
    Type(R"("d.tq8" "a.tq8")");
    EXPECT_EQ(Call("GetBmp"), (folder / "d.tq8").string());
}

TEST_F(FilesTest, DeletesOnlyTheFileThatIsNamed) {
    fs::create_directory(folder / "empty");
    EXPECT_EQ(Call("DDeletefile", (folder / "empty").string()), "false");
    // Cut off at the zero byte this path would name the snapshot; the next call finds it still
    // there to delete.
    EXPECT_EQ(Call("DDeletefile", snapshot.string() + '\0' + "x"), "false");
    EXPECT_EQ(Call("DDeletefile", snapshot.string()), "true");
}

}  // namespace
