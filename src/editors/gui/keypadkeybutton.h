#pragma once

#include <QDragMoveEvent>
#include <QPushButton>

class QMimeData;

namespace dm::gui {

// One of the 33 keys over the keypad picture: its caption (the PLU bound to it, the
// button's text) sits at the bottom left, as on the scale's keys, with the start of its
// goods' name under it; it passes a drag over it on to be accepted, takes a dropped goods
// row and tells a right click apart from a click.
class KeypadKeyButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 45;
    static constexpr int kHeight = 38;
    KeypadKeyButton(int key, QWidget* parent = nullptr);
    int key() const { return m_key; } // also the "Tag" property, 1 to 33
    // Where the caption is drawn, and in which font: the button's own, made smaller when
    // the caption would not fit otherwise, so that a PLU of eight digits shows whole.
    QRect captionRect() const;
    QFont captionFont() const;
    // The goods' name, and the start of it that fits under the PLU (elided).
    void setGoodsName(const QString& name);
    QString goodsName() const { return m_name; }
    QString shownName() const;
    QRect nameRect() const; // the line under the PLU

signals:
    void dragOver(int key, QDragMoveEvent* event); // entering and moving; accept to take it
    void goodsDropped(int key, const QMimeData* data);
    void rightPressed(int key);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect plusRect() const; // the line of the PLU
    int m_key;
    QString m_name;
};

} // namespace dm::gui
