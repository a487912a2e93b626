/*
 * Draws and drives one keypad key. The button's own frame is painted with its text cleared, and
 * then the PLU caption and the goods name are drawn by hand in rectangles cut from one caption
 * area. Drag enter and drag move are ignored first and then passed on through dragOver, so the key
 * takes a drag only when a receiver of that signal accepts it. A drop is taken only when it
 * carries the goods drag format. A right press is sent out as rightPressed and never reaches the
 * button, so it cannot count as a click.
 */
#include "editors/gui/keypadkeybutton.h"

#include "editors/keypadeditor.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace dm::gui {

KeypadKeyButton::KeypadKeyButton(int key, QWidget* parent) : QPushButton(parent), m_key(key) {
    // The object name carries the key number, so key 7 is "Key7", and the "Tag" property holds the
    // same number.
    setObjectName(QStringLiteral("Key") + QString::number(key));
    setProperty("Tag", key);
    setFixedSize(kWidth, kHeight);
    setAcceptDrops(true);
    // With no focus, clicking a key leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void KeypadKeyButton::dragEnterEvent(QDragEnterEvent* event) {
    event->ignore(); // unless a receiver of dragOver accepts it
    emit dragOver(m_key, event);
}

void KeypadKeyButton::dragMoveEvent(QDragMoveEvent* event) {
    event->ignore();
    emit dragOver(m_key, event);
}

void KeypadKeyButton::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasFormat(goodsDragMimeType()))
        return;
    event->acceptProposedAction();
    emit goodsDropped(m_key, event->mimeData());
}

void KeypadKeyButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        emit rightPressed(m_key);
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

QRect KeypadKeyButton::captionRect() const {
    // Insets of 3 px left, 2 top, 1 right and 4 bottom; on a 45 by 38 key this leaves 41 by 32 px.
    return rect().adjusted(3, 2, -1, -4);
}

QFont KeypadKeyButton::captionFont() const {
    QFont f = font();
    const int room = captionRect().width();
    // Down one pixel at a time; a caption is at most eight digits, so this ends soon.
    constexpr int kSmallest = 6;
    // pixelSize() is -1 for a font given in points, so the real pixel size comes from QFontInfo.
    int pixels = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    // Shrinking stops at 6 px even if the caption is still wider than the room.
    while (pixels > kSmallest && QFontMetrics(f).horizontalAdvance(text()) > room) {
        --pixels;
        f.setPixelSize(pixels);
    }
    return f;
}

void KeypadKeyButton::setGoodsName(const QString& name) {
    if (name == m_name)
        return;
    m_name = name;
    setToolTip(name);
    update();
}

QRect KeypadKeyButton::nameRect() const {
    const QRect room = captionRect();
    const int line = QFontMetrics(font()).height();
    // One line of the button font whose bottom is the caption area's bottom; with a 13 px line and
    // a bottom at 33 the line starts at 21.
    return QRect(room.left(), room.bottom() - line + 1, room.width(), line);
}

QRect KeypadKeyButton::plusRect() const {
    // The caption area minus the name line, even when there is no name, so the PLU stays at the
    // same height on every key.
    return captionRect().adjusted(0, 0, 0, -nameRect().height());
}

QString KeypadKeyButton::shownName() const {
    // simplified() folds line breaks and runs of spaces so the name elides as a single line.
    return QFontMetrics(font()).elidedText(m_name.simplified(), Qt::ElideRight, nameRect().width());
}

void KeypadKeyButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws only the frame; both text lines are drawn below.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    p.setPen(palette().color(QPalette::ButtonText));
    p.setFont(captionFont());
    p.drawText(plusRect(), Qt::AlignLeft | Qt::AlignBottom, text());
    // A key without goods shows only its PLU line.
    if (!m_name.isEmpty()) {
        p.setFont(font());
        p.drawText(nameRect(), Qt::AlignLeft | Qt::AlignBottom, shownName());
    }
}

} // namespace dm::gui
