#pragma once

#include "comm/scaleslist.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>

namespace dm::gui {

// The scale choice dialog every transfer command shows before it starts: one item per
// found scale, ticked by a click. A download takes one scale (SingleScaleChoice), an
// upload or a totals download any number.
class TScalesForm : public QDialog {
    Q_OBJECT
public:
    explicit TScalesForm(QWidget* parent = nullptr);

    bool SingleScaleChoice = false;
    // The group's title and the OK button's caption, given by the command that opens the
    // dialog; when empty, the upload's texts.
    QString ChoiceTitle;
    QString OkCaption;
    // The items the next showing lists (PrepareScaleChoice), none ticked.
    void setItems(const QStringList& items);
    // Changes the text of one item, shown or not (the state of a scale as a look at it
    // comes back); its tick stays.
    void setItemText(int index, const QString& text);
    // The items ticked when the dialog shows next (once; the user may change them). An
    // index out of range is ignored; in a single choice the last one counts.
    void setInitialTicks(const QList<int>& indexes);
    // The indexes of the ticked items, in list order.
    QList<int> tickedItems() const { return m_ticks.ticked(); }

    // The next showing offers the tick box "Only the files that changed"; it keeps what
    // the user last chose.
    bool OfferChangedOnly = false;
    // Offered and ticked.
    bool changedOnly() const;

    QGroupBox* ScalesGroup;
    QListWidget* ScalesList;
    QCheckBox* ChangedOnlyBox;
    QPushButton* SelectAllButton;
    QPushButton* SelectNoneButton;
    QPushButton* CancelButton;
    QPushButton* OkButton;

public slots:
    void FormShow();
    void ScalesListChange(int index, bool ticked);
    void SelectAllButtonClick();
    void SelectNoneButtonClick();
    void OkButtonClick();
    void CancelButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTicks();
    void toggle(QListWidgetItem* item);

    QStringList m_items;
    QList<int> m_initialTicks;
    ScaleChoiceTicks m_ticks;
};

} // namespace dm::gui
