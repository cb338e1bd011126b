#pragma once

#include <QAbstractButton>

/// An 18 x 18 button of the editing window. A checked one, the current drawing tool, looks pressed.
class CToolButton : public QAbstractButton {
public:
    enum class Symbol { Pencil, Eraser, Rectangle, Fill, Clear, Invert };

    CToolButton(Symbol symbol, QPoint place, QWidget* parent);

private:
    void paintEvent(QPaintEvent*) override;

    const Symbol m_symbol;
};
