#pragma once

#include "comm/scaleslist.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace dm::gui {

// A scale added or edited by hand: its name, its address (an IPv4 address or COM1 to
// COM9) and its keypad. OK hands the entry to apply, which stores it or throws UserError;
// the error then shows under the fields, and the dialog stays open with what was typed.
class ScaleEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScaleEditDialog(QWidget* parent = nullptr);

    // Fills the fields and captions for adding (an empty entry) or editing one.
    void prepare(bool adding, const ScaleEntry& entry, const QStringList& keypadNames);
    ScaleEntry entry() const;

    std::function<void(const ScaleEntry&)> apply;

    QLineEdit* NameEdit;
    QLineEdit* AddressEdit;
    QComboBox* KeypadCombo;
    QLabel* ErrorLabel;
    QPushButton* OkButton;
    QPushButton* CancelButton;

public slots:
    void OkButtonClick();

private:
    QLabel* m_nameLabel;
    QLabel* m_addressLabel;
    QLabel* m_keypadLabel;
};

} // namespace dm::gui
