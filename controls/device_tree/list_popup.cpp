/*
 * Fills a read-only table from an IdList. The constructor sets up the look and behaviour once, and
 * each Show replaces the rows and brings the window to the front, so one dialog can serve many
 * lists.
 */
#include "controls/device_tree/list_popup.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "controls/device_tree/icons.h"

namespace {

// Follows the row type; the headings must have at least as many entries.
constexpr int COLUMNS = std::tuple_size_v<IdList::Row>;
constexpr int COLUMN_WIDTH = 200;
constexpr QSize POPUP_SIZE(445, 260);

}  // namespace

CListPopupDlg::CListPopupDlg(QWidget* owner) : QDialog(owner), m_table(0, COLUMNS) {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, TREE_BACKGROUND);
    setPalette(colours);
    resize(POPUP_SIZE);
    (new QVBoxLayout(this))->addWidget(&m_table);

    m_table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table.verticalHeader()->hide();
    m_table.horizontalHeader()->setDefaultSectionSize(COLUMN_WIDTH);
    m_table.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table.horizontalHeader()->setStretchLastSection(true);
}

void CListPopupDlg::Show(const IdList& list) {
    // The table takes ownership of each cell and heading it is given, so nothing is deleted here.
    const auto cell = [](const std::string& text) { return new QTableWidgetItem(QString::fromStdString(text)); };
    // The title and the headings are those of the first list; a list shown again keeps them.
    if (!std::exchange(m_labelled, true)) {
        setWindowTitle(QString::fromStdString(list.title));
        for (int column = 0; column < COLUMNS; ++column) {
            m_table.setHorizontalHeaderItem(column, cell(list.headings[column]));
        }
    }
    // Removes the cells but keeps the headings, which are not set a second time.
    m_table.clearContents();
    // The rows must exist before setItem can place cells in them.
    m_table.setRowCount(static_cast<int>(list.rows.size()));
    for (int column = 0; column < COLUMNS; ++column) {
        for (int row = 0; row < m_table.rowCount(); ++row) m_table.setItem(row, column, cell(list.rows[row][column]));
    }
    show();
    raise();
}
