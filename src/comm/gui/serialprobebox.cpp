/*
 * Keeps a group of three radio buttons and a device list edit in step with the Serial setting of a
 * terminal.ini. The button group binds each button to its SerialProbe value. Until setTerminalIni
 * gives a path, load, save and showInfo all return at once. A user click or a finished edit writes
 * the file only when it differs from m_saved, and load then reads the file back, so m_saved and
 * the widgets show what was written. The info line is built from the file, not from the widgets.
 */
#include "comm/gui/serialprobebox.h"

#include "app/errors.h"
#include "app/langtext.h"

#include <QGridLayout>
#include <QSignalBlocker>

namespace dm::gui {

SerialProbeBox::SerialProbeBox(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("SerialProbeBox"));
    AllPortsRadio = new QRadioButton(this);
    AllPortsRadio->setObjectName(QStringLiteral("AllPortsRadio"));
    ListedPortsRadio = new QRadioButton(this);
    ListedPortsRadio->setObjectName(QStringLiteral("ListedPortsRadio"));
    NoPortsRadio = new QRadioButton(this);
    NoPortsRadio->setObjectName(QStringLiteral("NoPortsRadio"));
    m_choice = new QButtonGroup(this);
    // The button ids are the SerialProbe values, so chosen() casts checkedId() straight back and
    // load() finds a button by int(probe).
    m_choice->addButton(AllPortsRadio, int(SerialProbe::All));
    m_choice->addButton(ListedPortsRadio, int(SerialProbe::Listed));
    m_choice->addButton(NoPortsRadio, int(SerialProbe::None));
    PortsEdit = new QLineEdit(this);
    PortsEdit->setObjectName(QStringLiteral("PortsEdit"));
    PortsEdit->setPlaceholderText(QStringLiteral("COM1=/dev/ttyUSB0, COM2=/dev/ttyUSB1"));
    ProbeInfoLabel = new QLabel(this);
    ProbeInfoLabel->setObjectName(QStringLiteral("ProbeInfoLabel"));
    ProbeInfoLabel->setWordWrap(true);
    ProbeInfoLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QGridLayout(this);
    layout->addWidget(AllPortsRadio, 0, 0);
    layout->addWidget(NoPortsRadio, 0, 1);
    layout->addWidget(ListedPortsRadio, 1, 0);
    layout->addWidget(PortsEdit, 1, 1);
    layout->addWidget(ProbeInfoLabel, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);

    // idClicked comes only from clicks, not from setChecked, so load() checking a button does not
    // write the file back.
    connect(m_choice, &QButtonGroup::idClicked, this, &SerialProbeBox::ProbeChoiceClick);
    // editingFinished comes on Return or loss of focus; PortsEditDone then decides whether
    // anything changed.
    connect(PortsEdit, &QLineEdit::editingFinished, this, &SerialProbeBox::PortsEditDone);
}

void SerialProbeBox::applyLanguage() {
    const auto t = [](const char16_t* key, const char16_t* def) {
        return LangText(u"Settings", key, def);
    };
    setTitle(t(u"SerialPorts", u"Serial ports probed"));
    AllPortsRadio->setText(t(u"SerialAll", u"All"));
    ListedPortsRadio->setText(t(u"SerialList", u"Only these:"));
    NoPortsRadio->setText(t(u"SerialNone", u"None"));
    showInfo();
}

void SerialProbeBox::setTerminalIni(const QString& path) {
    m_ini = path;
    load();
}

void SerialProbeBox::load() {
    if (m_ini.isEmpty())
        return;
    m_saved = readSerialProbeSetting(m_ini);
    {
        // The edit's signals are held only while the saved text is put in.
        const QSignalBlocker block(PortsEdit);
        PortsEdit->setText(m_saved.ports);
    }
    m_choice->button(int(m_saved.probe))->setChecked(true);
    // The list can be typed only in Listed mode; in the other modes it keeps its saved text,
    // greyed.
    PortsEdit->setEnabled(m_saved.probe == SerialProbe::Listed);
    showInfo();
}

SerialProbe SerialProbeBox::chosen() const {
    return SerialProbe(m_choice->checkedId());
}

void SerialProbeBox::ProbeChoiceClick() {
    PortsEdit->setEnabled(chosen() == SerialProbe::Listed);
    // Comparing with m_saved keeps a click on the button already chosen from writing the file
    // again.
    if (chosen() != m_saved.probe)
        save();
}

void SerialProbeBox::PortsEditDone() {
    // Only a changed list under Listed mode is written; unchanged text leaves the file alone.
    if (chosen() == SerialProbe::Listed && PortsEdit->text() != m_saved.ports)
        save();
}

void SerialProbeBox::save() {
    if (m_ini.isEmpty())
        return;
    try {
        // The mode and the edit's text are written together, so a mode change also stores whatever
        // the edit holds.
        writeSerialProbeSetting(m_ini, {chosen(), PortsEdit->text()});
    } catch (const UserError& e) {
        // The file stays as it was; what the user typed stays to be put right.
        showInfo();
        if (reportError)
            reportError(e.text());
        return;
    }
    // Reading back refreshes m_saved, the checked button and the info line from what the file now
    // holds.
    load();
}

void SerialProbeBox::showInfo() {
    if (m_ini.isEmpty())
        return;
    // The mode comes from the file, so the line tells what discovery will follow.
    const bool listed = SerialPortMap::probeSetting(m_ini) == SerialProbe::Listed;
    // In Listed mode, or with no systemPorts function, the map is loaded with an empty list of
    // system ports.
    const SerialPortMap map =
        SerialPortMap::load(m_ini, listed || !systemPorts ? QStringList() : systemPorts());
    // Each described item takes its own line of the label; with no consoles function an empty list
    // is passed.
    ProbeInfoLabel->setText(
        describeSerialProbing(map, consoles ? consoles() : QStringList()).join(u'\n'));
}

} // namespace dm::gui
