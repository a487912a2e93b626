#pragma once

#include "app/transfersettings.h"

#include <QGroupBox>

#include <functional>

class QLabel;
class QSpinBox;

namespace dm::gui {

// The transfer settings of the settings page: how many scales a run serves at once and how
// many days the transfer journal keeps. A changed value is written to section Transfers
// of terminal.ini at once; a value that cannot be written is reported and the box shows
// the file's values again.
class TransferSettingsBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TransferSettingsBox(QWidget* parent = nullptr);
    void applyLanguage();

    // The terminal.ini the settings live in; shows its values.
    void setTerminalIni(const QString& path);
    // Shows the file's values again (after another program or dmctl changed them).
    void load();

    std::function<void(const QString&)> reportError;

    QLabel* JobsLabel;
    QSpinBox* JobsSpin;
    QLabel* JournalDaysLabel;
    QSpinBox* JournalDaysSpin;

public slots:
    void SpinChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_ini;
    TransferSettings m_saved;
};

} // namespace dm::gui
