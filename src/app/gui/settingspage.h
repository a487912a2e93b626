#pragma once

#include "app/gui/transfersettingsbox.h"
#include "comm/gui/scalesgroup.h"
#include "db/gui/managergroup.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace dm::gui {

// The settings page (SettingsSheet): scales, database manager, transfers and the other
// settings.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);
    void applyLanguage();
    // The terminal.ini the transfer settings are read from and written to.
    void setTerminalIni(const QString& path);

    ScalesGroupBox* ScalesGroup;
    ManagerGroupBox* ManagerGroup;
    TransferSettingsBox* TransferGroup;
    QGroupBox* MiscGroup;
    QLabel* LangLabel;
    QComboBox* LangCombo;
    QLabel* AdminLabel;
    QLineEdit* AdminPassword;
};

} // namespace dm::gui
