/*
 * Builds the settings page: the scales and database-manager group boxes, the transfer settings
 * box, and a group holding the language choice and the administrative password. The constructor
 * only creates and lays out the widgets. Captions appear once applyLanguage runs, and transfer
 * values once setTerminalIni names the file.
 */
#include "app/gui/settingspage.h"

#include "app/langtext.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace dm::gui {

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SettingsSheet"));
    ScalesGroup = new ScalesGroupBox(this);
    ManagerGroup = new ManagerGroupBox(this);
    TransferGroup = new TransferSettingsBox(this);
    MiscGroup = new QGroupBox(this);
    MiscGroup->setObjectName(QStringLiteral("MiscGroup"));
    LangLabel = new QLabel(MiscGroup);
    LangLabel->setObjectName(QStringLiteral("LangLabel"));
    LangCombo = new QComboBox(MiscGroup);
    LangCombo->setObjectName(QStringLiteral("LangCombo"));
    LangCombo->setIconSize(QSize(24, 16));
    AdminLabel = new QLabel(MiscGroup);
    AdminLabel->setObjectName(QStringLiteral("AdminLabel"));
    AdminPassword = new QLineEdit(MiscGroup);
    AdminPassword->setObjectName(QStringLiteral("AdminPassword"));
    AdminPassword->setMaxLength(6);
    auto* misc = new QFormLayout(MiscGroup);
    misc->addRow(LangLabel, LangCombo);
    misc->addRow(AdminLabel, AdminPassword);

    // The scales group takes all spare width beside this right column. Within the column the
    // manager group takes the spare height, while the transfer and miscellaneous groups keep their
    // natural height.
    auto* right = new QVBoxLayout;
    right->addWidget(ManagerGroup, 1);
    right->addWidget(TransferGroup);
    right->addWidget(MiscGroup);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ScalesGroup, 1);
    layout->addLayout(right, 0);
}

// Sets every caption on the page, those of the child group boxes included; until this runs the
// constructor has left them empty.
void SettingsPage::applyLanguage() {
    ScalesGroup->applyLanguage();
    ManagerGroup->applyLanguage();
    TransferGroup->applyLanguage();
    MiscGroup->setTitle(LangText(u"Settings", u"Misc", u"Miscellaneous settings"));
    LangLabel->setText(LangText(u"Settings", u"Language", u"Language"));
    AdminLabel->setText(LangText(u"Settings", u"Admin", u"Administrative password"));
}

void SettingsPage::setTerminalIni(const QString& path) {
    TransferGroup->setTerminalIni(path);
}

} // namespace dm::gui
