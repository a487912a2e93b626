/*
 * Shows two transfer settings as spin boxes and keeps them in step with the terminal.ini named by
 * setTerminalIni. load reads the file and records it in m_saved. Each spin change rereads the
 * file, writes only the values that differ from m_saved, then loads again, so the boxes end on
 * what the file holds.
 */
#include "app/gui/transfersettingsbox.h"

#include "app/errors.h"
#include "app/langtext.h"

#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

namespace dm::gui {

TransferSettingsBox::TransferSettingsBox(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("TransferGroup"));
    // Every box accepts values from 1 up to its maximum and shows the built-in default until a
    // file is loaded.
    const auto spin = [this](const QString& name, int max, int value) {
        auto* s = new QSpinBox(this);
        s->setObjectName(name);
        s->setRange(1, max);
        s->setValue(value);
        // A value typed is written once the user is done with it, not at every digit.
        s->setKeyboardTracking(false);
        s->setMinimumWidth(80);
        return s;
    };
    JobsLabel = new QLabel(this);
    JobsLabel->setObjectName(QStringLiteral("TransferJobsLabel"));
    JobsSpin = spin(QStringLiteral("TransferJobsSpin"), TransferSettings::MaxJobs,
                    TransferSettings::DefaultJobs);
    JournalDaysLabel = new QLabel(this);
    JournalDaysLabel->setObjectName(QStringLiteral("JournalDaysLabel"));
    JournalDaysSpin = spin(QStringLiteral("JournalDaysSpin"), TransferSettings::MaxJournalDays,
                           TransferSettings::DefaultJournalDays);
    auto* layout = new QFormLayout(this);
    layout->addRow(JobsLabel, JobsSpin);
    layout->addRow(JournalDaysLabel, JournalDaysSpin);

    connect(JobsSpin, &QSpinBox::valueChanged, this, &TransferSettingsBox::SpinChange);
    connect(JournalDaysSpin, &QSpinBox::valueChanged, this, &TransferSettingsBox::SpinChange);
}

void TransferSettingsBox::applyLanguage() {
    setTitle(LangText(u"Settings", u"Transfers", u"Transfers"));
    JobsLabel->setText(LangText(u"Settings", u"TransferJobs", u"Scales served at once"));
    JournalDaysLabel->setText(
        LangText(u"Settings", u"JournalDays", u"Keep the transfer journal (days)"));
}

void TransferSettingsBox::setTerminalIni(const QString& path) {
    m_ini = path;
    load();
}

void TransferSettingsBox::load() {
    if (m_ini.isEmpty())
        return;
    m_saved = ReadTransferSettings(m_ini);
    // Blocked because setValue emits valueChanged, which would run SpinChange and write back the
    // values just read.
    const QSignalBlocker jobs(JobsSpin);
    const QSignalBlocker days(JournalDaysSpin);
    JobsSpin->setValue(m_saved.jobs);
    JournalDaysSpin->setValue(m_saved.journalDays);
}

// Reloading on each show picks up values another program wrote while the page was hidden.
void TransferSettingsBox::showEvent(QShowEvent* event) {
    QGroupBox::showEvent(event);
    load();
}

void TransferSettingsBox::SpinChange() {
    if (m_ini.isEmpty())
        return;
    // Only the value the user changed: the other stays as the file has it now.
    TransferSettings changed = ReadTransferSettings(m_ini);
    // m_saved tells which box the user moved, so a value someone else changed in the file is not
    // overwritten by a stale one.
    if (JobsSpin->value() != m_saved.jobs)
        changed.jobs = JobsSpin->value();
    if (JournalDaysSpin->value() != m_saved.journalDays)
        changed.journalDays = JournalDaysSpin->value();
    try {
        WriteTransferSettings(m_ini, changed);
    } catch (const UserError& e) {
        if (reportError)
            reportError(e.text());
    }
    load();
}

} // namespace dm::gui
