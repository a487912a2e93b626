#pragma once

#include "editors/reprice.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace dm::gui {

// The question of the goods page's Prices button: which goods (those the list shows, or
// the selected ones) and the change, by a percentage or an amount. Change is enabled
// only while the typed value reads as a change of its kind.
class RepriceDialog : public QDialog {
    Q_OBJECT
public:
    // shown and selected: how many goods the list shows and how many rows are selected;
    // the selected ones are offered when there are any, and chosen at first when there
    // are two or more.
    RepriceDialog(int shown, int selected, QWidget* parent = nullptr);

    std::optional<PriceChange> change() const;
    bool selectedOnly() const { return SelectedButton->isChecked(); }

    QRadioButton* ShownButton;
    QRadioButton* SelectedButton;
    QRadioButton* PercentButton;
    QRadioButton* AmountButton;
    QLabel* ValueLabel;
    QLineEdit* ValueEdit;
    QLabel* HintLabel;
    QPushButton* ChangeButton;
    QPushButton* CancelButton;

private:
    void update();
};

} // namespace dm::gui
