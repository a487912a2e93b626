#pragma once

#include "comm/comports.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>

namespace dm::gui {

// Which serial ports discovery probes: every port, only those listed (COMn=DEVICE
// items), or none. A choice is written to section Serial of terminal.ini at once, and
// the next discovery pass follows it. The line under the choice tells which ports that
// means now, and names the system console, which is never probed.
class SerialProbeBox : public QGroupBox {
    Q_OBJECT
public:
    explicit SerialProbeBox(QWidget* parent = nullptr);
    void applyLanguage();

    // The terminal.ini the choice lives in; shows its setting.
    void setTerminalIni(const QString& path);
    // Shows the file's setting again (after another program or dmctl changed it).
    void load();

    // Replaceable for tests: the system's serial ports and its consoles, which only
    // the line under the choice uses, and where errors go.
    std::function<QStringList()> systemPorts = [] { return SerialPortMap::systemPorts(); };
    std::function<QStringList()> consoles = [] { return systemConsoleDevices(); };
    std::function<void(const QString&)> reportError;

    QRadioButton* AllPortsRadio;
    QRadioButton* ListedPortsRadio;
    QRadioButton* NoPortsRadio;
    QLineEdit* PortsEdit;
    QLabel* ProbeInfoLabel;

public slots:
    // The user chose a mode, or finished typing the list.
    void ProbeChoiceClick();
    void PortsEditDone();

private:
    SerialProbe chosen() const;
    void save();
    void showInfo();

    QString m_ini;
    QButtonGroup* m_choice;
    SerialProbeSetting m_saved;
};

} // namespace dm::gui
