#pragma once

#include <QStackedWidget>
#include <QTabBar>

#include "controls/device_tree/model/tree_tabs.h"

/// The strip of tabs below the pages.
class CSkinTabCtrl : public QTabBar {
public:
    explicit CSkinTabCtrl(CTreeTabs& tabs);

private:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void DrawTab(QPainter& painter, int index) const;

    CTreeTabs& m_tabs;
};

/// The control's window: the current page above the tabs. It is blank until the tabs exist.
class CTreePanel : public QWidget {
public:
    explicit CTreePanel(CTreeTabs& tabs);

    /// Makes the windows that the tabs still lack, and shows their labels and the current one.
    void Update(QWidget* hostWindow);

private:
    CTreeTabs& m_tabs;
    QStackedWidget m_pages;
    CSkinTabCtrl m_strip;
};
