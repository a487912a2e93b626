/*
 * Reads and writes the transfer settings, the Jobs and JournalDays keys of section Transfers in
 * terminal.ini. Reading falls back to the defaults for a missing or out-of-range value. Writing
 * checks both values first, then loads the existing file so its other sections are kept, sets the
 * two keys and saves. It throws before saving when a check fails or when an existing file cannot
 * be read.
 */
#include "app/transfersettings.h"

#include "app/errors.h"
#include "app/inifile.h"
#include "app/langtext.h"

#include <QFileInfo>

namespace dm {

namespace {

const QString transfersSection = QStringLiteral("Transfers");
const QString jobsKey = QStringLiteral("Jobs");
const QString journalDaysKey = QStringLiteral("JournalDays");

// The range is 1 to max inclusive. A value outside it is replaced by the default, not clamped:
// Jobs=100 with max 64 reads as 8, and so does Jobs=0.
int valueInRange(const IniFile& ini, const QString& key, int max, int defaultValue) {
    const int value = ini.intValue(transfersSection, key, defaultValue);
    return value >= 1 && value <= max ? value : defaultValue;
}

QString notSaved() {
    return LangText(u"Settings", u"TransfersNotSaved", u"Transfer settings not saved");
}

// The overload with a reason also names the file. The plain one is the heading shared by both
// kinds of error.
FileError notSaved(const QString& terminalIni, const QString& reason) {
    return FileError(notSaved() + QStringLiteral(": ") + terminalIni + QStringLiteral(": ") +
                     reason);
}

// Runs before the file is touched, so a bad value leaves terminal.ini as it was. For jobs 0 the
// text names what, gives 64 as the upper bound and ends with "(0)".
void checkRange(int value, int max, const QString& what) {
    if (value < 1 || value > max)
        throw UserError(notSaved() + QStringLiteral(": ") +
                        LangText(u"Settings", u"TransfersRange", u"\"%1\" must be from 1 to %2")
                            .arg(what)
                            .arg(max) +
                        QStringLiteral(" (") + QString::number(value) + u')');
}

} // namespace

TransferSettings ReadTransferSettings(const QString& terminalIni) {
    const IniFile ini(terminalIni);
    TransferSettings settings;
    settings.jobs =
        valueInRange(ini, jobsKey, TransferSettings::MaxJobs, TransferSettings::DefaultJobs);
    settings.journalDays = valueInRange(ini, journalDaysKey, TransferSettings::MaxJournalDays,
                                        TransferSettings::DefaultJournalDays);
    return settings;
}

void WriteTransferSettings(const QString& terminalIni, const TransferSettings& settings) {
    checkRange(settings.jobs, TransferSettings::MaxJobs,
               LangText(u"Settings", u"TransferJobs", u"Scales served at once"));
    checkRange(settings.journalDays, TransferSettings::MaxJournalDays,
               LangText(u"Settings", u"JournalDays", u"Keep the transfer journal (days)"));
    IniFile ini;
    // A file that is there but cannot be read would otherwise be replaced by these two keys
    // alone.
    if (!ini.load(terminalIni) && QFileInfo::exists(terminalIni))
        throw notSaved(terminalIni,
                       LangText(u"Settings", u"TransfersUnreadable", u"the file cannot be read"));
    // When the file does not exist, the failed load is passed over and only these two keys are
    // set.
    ini.setValue(transfersSection, jobsKey, QString::number(settings.jobs));
    ini.setValue(transfersSection, journalDaysKey, QString::number(settings.journalDays));
    // save puts its reason in error, which becomes the reason of the FileError.
    QString error;
    if (!ini.save(&error))
        throw notSaved(terminalIni, error);
}

} // namespace dm
