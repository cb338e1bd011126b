#pragma once

#include <QDialog>
#include <QTableWidget>

#include "controls/device_tree/model/tree_page.h"

/// Lists names and IDs, for the operator to read or copy. It is not modal, and takes its title and headings once.
class CListPopupDlg : public QDialog {
public:
    explicit CListPopupDlg(QWidget* owner);

    void Show(const IdList& list);

private:
    QTableWidget m_table;
    bool m_labelled = false;
};
