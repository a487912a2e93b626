/*
 * Reads and writes the Serial section of terminal.ini, and turns a serial port map into the lines
 * the settings page shows. readSerialProbeSetting folds keys COM1 to COMn into one "COMn=DEVICE"
 * list, and writeSerialProbeSetting parses such a list back with SerialPortMap::fromList. It
 * checks the list before saving, so a bad list leaves the file as it was. serialPortMapReader
 * defers loading until each call, so every call sees the file as it is then.
 */
#include "comm/comports.h"

#include "app/errors.h"
#include "app/inifile.h"
#include "app/langtext.h"

namespace dm {

namespace {

const QString serialSection = QStringLiteral("Serial");

// For example, 3 gives "COM3".
QString comKey(int n) {
    return QStringLiteral("COM") + QString::number(n);
}

} // namespace

// The path is captured by value, and the file is loaded at each call, not when the reader is made.
std::function<SerialPortMap()> serialPortMapReader(const QString& terminalIni) {
    return [terminalIni] { return SerialPortMap::load(terminalIni); };
}

SerialProbeSetting readSerialProbeSetting(const QString& terminalIni) {
    SerialProbeSetting setting;
    setting.probe = SerialPortMap::probeSetting(terminalIni);
    const IniFile ini(terminalIni);
    QStringList items;
    // Only keys with a non-blank value are listed. For example, COM1 and COM3 set gives "COM1=...,
    // COM3=...".
    for (int n = 1; n <= SerialPortMap::PortCount; ++n) {
        const QString device = ini.value(serialSection, comKey(n)).trimmed();
        if (!device.isEmpty())
            items.append(comKey(n) + u'=' + device);
    }
    setting.ports = items.join(QStringLiteral(", "));
    return setting;
}

void writeSerialProbeSetting(const QString& terminalIni, const SerialProbeSetting& setting) {
    IniFile ini(terminalIni);
    // Probe is written for every mode, but the COM keys are written only for Listed.
    ini.setValue(serialSection, QStringLiteral("Probe"), serialProbeKeyword(setting.probe));
    if (setting.probe == SerialProbe::Listed) {
        QString reason;
        // The list is parsed before anything is saved, so an invalid list throws while the file on
        // disk is unchanged.
        const auto listed = SerialPortMap::fromList(setting.ports, &reason);
        if (!listed)
            throw UserError(LangText(u"Text", u"SerialListInvalid", u"Serial ports not changed") +
                            QStringLiteral(": ") + reason);
        // Each of the PortCount keys is written, so a port the list omits gets whatever devicePath
        // returns for it.
        for (int n = 1; n <= SerialPortMap::PortCount; ++n)
            ini.setValue(serialSection, comKey(n), listed->devicePath(n));
    }
    QString error;
    if (!ini.save(&error))
        throw UserError(LangText(u"Text", u"SerialListInvalid", u"Serial ports not changed") +
                        QStringLiteral(": ") + error);
}

QStringList describeSerialProbing(const SerialPortMap& map, const QStringList& consoles) {
    QStringList lines;
    QStringList probed;
    // Ports whose device is a system console are left out of the probed line and named separately
    // below.
    for (int n : map.probedPorts())
        if (!consoles.contains(map.devicePath(n)))
            probed.append(comKey(n) + u' ' + map.devicePath(n));
    if (probed.isEmpty())
        lines.append(LangText(u"Settings", u"SerialNoneProbed", u"No serial port is probed."));
    else
        lines.append(LangText(u"Settings", u"SerialProbed", u"Probed:") + u' ' +
                     probed.join(QStringLiteral(", ")));
    if (!consoles.isEmpty())
        lines.append(LangText(u"Settings", u"SerialConsole", u"Never probed, the system console:") +
                     u' ' + consoles.join(QStringLiteral(", ")));
    return lines;
}

} // namespace dm
