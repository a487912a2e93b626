/*
 * Edits one scale's name, address and keypad in a modal dialog. prepare is called before each
 * showing: it sets the language texts, fills the fields from the entry and keypad list, clears any
 * earlier error and focuses a field. On OK, the apply callback, when set, takes entry(). A
 * UserError from apply keeps the dialog open with its text in red, while any other exception
 * passes on out. Without apply, OK accepts at once.
 */
#include "comm/gui/scaleeditdialog.h"

#include "app/errors.h"
#include "app/langtext.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace dm::gui {

ScaleEditDialog::ScaleEditDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ScaleEditDialog"));
    setModal(true);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    // Typing stops at 255 characters for a name and 50 for an address.
    NameEdit->setMaxLength(255);
    AddressEdit = new QLineEdit(this);
    AddressEdit->setObjectName(QStringLiteral("AddressEdit"));
    AddressEdit->setMaxLength(50);
    // The placeholder shows the two forms of address the label names.
    AddressEdit->setPlaceholderText(QStringLiteral("192.168.0.17, COM1"));
    KeypadCombo = new QComboBox(this);
    KeypadCombo->setObjectName(QStringLiteral("KeypadCombo"));
    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
    ErrorLabel->setWordWrap(true);
    ErrorLabel->setStyleSheet(QStringLiteral("color: #b00000"));
    ErrorLabel->hide();
    OkButton = new QPushButton(this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);

    m_nameLabel = new QLabel(this);
    m_addressLabel = new QLabel(this);
    m_keypadLabel = new QLabel(this);
    auto* fields = new QFormLayout;
    fields->addRow(m_nameLabel, NameEdit);
    fields->addRow(m_addressLabel, AddressEdit);
    fields->addRow(m_keypadLabel, KeypadCombo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CancelButton);
    buttons->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(ErrorLabel);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    connect(OkButton, &QPushButton::clicked, this, &ScaleEditDialog::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void ScaleEditDialog::prepare(bool adding, const ScaleEntry& entry,
                              const QStringList& keypadNames) {
    const auto t = [](const char16_t* key, const char16_t* def) {
        return LangText(u"Settings", key, def);
    };
    setWindowTitle(adding ? t(u"AddScales", u"Add scales") : t(u"EditScales", u"Edit scales"));
    m_nameLabel->setText(t(u"Name", u"Name"));
    m_addressLabel->setText(t(u"Address", u"Address (IPv4 or COM1..COM9)"));
    m_keypadLabel->setText(t(u"Keypad", u"Keypad"));
    OkButton->setText(LangText(u"Settings", u"Ok", u"OK"));
    CancelButton->setText(LangText(u"SaveToScales", u"Cancel", u"Cancel"));
    NameEdit->setText(entry.name);
    AddressEdit->setText(entry.address);
    KeypadCombo->clear();
    KeypadCombo->addItems(keypadNames);
    const int keypad = KeypadCombo->findText(entry.keypad);
    // A keypad not in the list, or an empty one, selects the first item; with an empty list the
    // combo stays at -1 and entry() reads an empty keypad.
    KeypadCombo->setCurrentIndex(keypad >= 0 ? keypad : 0);
    ErrorLabel->clear();
    ErrorLabel->hide();
    (adding ? AddressEdit : NameEdit)->setFocus();
}

ScaleEntry ScaleEditDialog::entry() const {
    // The texts are returned as typed; checking them is left to apply.
    return {NameEdit->text(), AddressEdit->text(), KeypadCombo->currentText()};
}

void ScaleEditDialog::OkButtonClick() {
    try {
        if (apply)
            apply(entry());
    } catch (const UserError& e) {
        ErrorLabel->setText(e.text());
        ErrorLabel->show();
        return;
    }
    // The dialog is accepted only after apply has returned without throwing.
    accept();
}

} // namespace dm::gui
