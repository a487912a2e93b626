/*
 * Shows a frameless, always-on-top dialog that lists items with check boxes, keeping the ticks in
 * m_ticks while the list only mirrors them. setItems and setInitialTicks store data, and FormShow,
 * run from showEvent, turns that data into list items on every showing. Clicks, the Space key and
 * the two select buttons all change m_ticks and then call showTicks. showTicks redraws every box
 * and enables OK from the tick state. OK and Cancel end the dialog with Accepted or Rejected, and
 * the caller reads tickedItems afterwards.
 */
#include "comm/gui/scalesform.h"

#include "app/langtext.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <utility>

namespace dm::gui {

namespace {

// Row height in pixels for every list item, whatever the font.
constexpr int ItemHeight = 17;

class ItemHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the default delegate's width and forces only the height, so each row is 17 px high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), ItemHeight};
    }
};

} // namespace

TScalesForm::TScalesForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TScalesForm"));
    ScalesGroup = new QGroupBox(this);
    ScalesGroup->setObjectName(QStringLiteral("ScalesGroup"));
    ScalesList = new QListWidget(ScalesGroup);
    ScalesList->setObjectName(QStringLiteral("ScalesList"));
    ScalesList->setItemDelegate(new ItemHeightDelegate(ScalesList));
    // Routes the list's key presses through eventFilter so Space can tick the current item.
    ScalesList->installEventFilter(this);
    ChangedOnlyBox = new QCheckBox(ScalesGroup);
    ChangedOnlyBox->setObjectName(QStringLiteral("ChangedOnlyBox"));
    // Stays hidden until FormShow shows it for a showing that sets OfferChangedOnly.
    ChangedOnlyBox->hide();
    auto* groupLayout = new QVBoxLayout(ScalesGroup);
    groupLayout->addWidget(ScalesList);
    groupLayout->addWidget(ChangedOnlyBox);

    const auto button = [this](const QString& name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        // With auto-default off, a focused button does not become the one Enter presses.
        b->setAutoDefault(false);
        return b;
    };
    SelectAllButton = button(QStringLiteral("SelectAllButton"));
    SelectNoneButton = button(QStringLiteral("SelectNoneButton"));
    CancelButton = button(QStringLiteral("CancelButton"));
    OkButton = button(QStringLiteral("OkButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SelectAllButton);
    buttons->addWidget(SelectNoneButton);
    buttons->addStretch(1);
    buttons->addWidget(CancelButton);
    buttons->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ScalesGroup, 1);
    layout->addLayout(buttons);
    // Only the starting size; showEvent centres the dialog each time it appears.
    resize(520, 300);

    // An item toggles wherever it is clicked, not only on its box.
    connect(ScalesList, &QListWidget::itemClicked, this, &TScalesForm::toggle);
    connect(SelectAllButton, &QPushButton::clicked, this, &TScalesForm::SelectAllButtonClick);
    connect(SelectNoneButton, &QPushButton::clicked, this, &TScalesForm::SelectNoneButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TScalesForm::CancelButtonClick);
    connect(OkButton, &QPushButton::clicked, this, &TScalesForm::OkButtonClick);
}

void TScalesForm::setItems(const QStringList& items) {
    m_items = items;
    // Resets the ticks to none for the new count; FormShow builds them again on the next showing
    // anyway.
    m_ticks = ScaleChoiceTicks(int(items.size()), SingleScaleChoice);
}

void TScalesForm::setInitialTicks(const QList<int>& indexes) {
    m_initialTicks = indexes;
}

bool TScalesForm::changedOnly() const {
    // The box keeps its check state between showings, so a stale tick counts only when the box is
    // offered this time.
    return OfferChangedOnly && ChangedOnlyBox->isChecked();
}

void TScalesForm::setItemText(int index, const QString& text) {
    // Out-of-range indexes are ignored; if the list is not built yet, the new text appears at the
    // next FormShow.
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index] = text;
    if (QListWidgetItem* item = ScalesList->item(index))
        item->setText(text);
}

void TScalesForm::showEvent(QShowEvent* event) {
    // FormShow runs before the base showEvent so the items and captions exist when the dialog
    // first paints.
    FormShow();
    QDialog::showEvent(event);
    // Falls back to the primary screen when the dialog has none yet. For example, an available
    // area of 1920×1040 and a 520×300 dialog place the top-left corner at (700, 370).
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TScalesForm::FormShow() {
    SelectAllButton->setVisible(!SingleScaleChoice);
    SelectNoneButton->setVisible(!SingleScaleChoice);
    const auto t = [](const char16_t* key, const char16_t* def) {
        return LangText(u"SaveToScales", key, def);
    };
    ScalesGroup->setTitle(ChoiceTitle.isEmpty() ? t(u"SelectScales", u"SelectScales")
                                                : ChoiceTitle);
    SelectAllButton->setText(t(u"SelectAll", u"Select all"));
    SelectNoneButton->setText(t(u"SelectNone", u"Unselect all"));
    CancelButton->setText(t(u"Cancel", u"Cancel"));
    OkButton->setText(OkCaption.isEmpty() ? t(u"Upload", u"Upload") : OkCaption);
    ChangedOnlyBox->setText(LangText(u"RunView", u"ChangedOnly", u"Only the files that changed"));
    ChangedOnlyBox->setVisible(OfferChangedOnly);

    // Every showing starts from fresh ticks; std::exchange empties m_initialTicks, so the initial
    // ticks apply only once.
    m_ticks = ScaleChoiceTicks(int(m_items.size()), SingleScaleChoice);
    for (int index : std::exchange(m_initialTicks, {}))
        m_ticks.change(index, true);
    // No list signals fire while the items are cleared and added.
    const QSignalBlocker block(ScalesList);
    ScalesList->clear();
    for (const QString& text : m_items) {
        auto* item = new QListWidgetItem(text, ScalesList);
        // The dialog keeps the tick rules, so the view does not toggle boxes by itself.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Gives each item a check state so its box is drawn; showTicks then sets the real state.
        item->setCheckState(Qt::Unchecked);
    }
    showTicks();
}

void TScalesForm::toggle(QListWidgetItem* item) {
    if (!item)
        return;
    const int index = ScalesList->row(item);
    // Flips the item's tick in m_ticks rather than reading the box, since the box only mirrors
    // m_ticks.
    ScalesListChange(index, !m_ticks.isTicked(index));
}

void TScalesForm::ScalesListChange(int index, bool ticked) {
    // The tick rules in m_ticks decide the outcome, so showTicks redraws every box, not only this
    // one.
    m_ticks.change(index, ticked);
    showTicks();
}

void TScalesForm::SelectAllButtonClick() {
    m_ticks.selectAll();
    showTicks();
}

void TScalesForm::SelectNoneButtonClick() {
    m_ticks.selectNone();
    showTicks();
}

void TScalesForm::OkButtonClick() {
    // done ends exec with Accepted; the caller then reads tickedItems and changedOnly.
    done(QDialog::Accepted);
}

void TScalesForm::CancelButtonClick() {
    done(QDialog::Rejected);
}

// Redraws all boxes with signals blocked, and enables OK only when m_ticks allows it.
void TScalesForm::showTicks() {
    const QSignalBlocker block(ScalesList);
    for (int i = 0; i < ScalesList->count(); ++i)
        ScalesList->item(i)->setCheckState(m_ticks.isTicked(i) ? Qt::Checked : Qt::Unchecked);
    OkButton->setEnabled(m_ticks.okEnabled());
}

bool TScalesForm::eventFilter(QObject* watched, QEvent* event) {
    // Space ticks the current item as a click does.
    if (watched == ScalesList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        toggle(ScalesList->currentItem());
        // Consumes the key so the list does not handle Space a second time.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace dm::gui
