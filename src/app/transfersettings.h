#pragma once

#include <QString>

namespace dm {

// The days the journal keeps, and the links a run opens at once, as terminal.ini holds
// them (section Transfers, keys JournalDays and Jobs); out-of-range or missing values give
// the defaults.
struct TransferSettings {
    static constexpr int DefaultJobs = 8;
    static constexpr int MaxJobs = 64;
    static constexpr int DefaultJournalDays = 90;
    static constexpr int MaxJournalDays = 3650;
    int jobs = DefaultJobs;
    int journalDays = DefaultJournalDays;
};
TransferSettings ReadTransferSettings(const QString& terminalIni);
// Throws FileError when the file cannot be written, UserError for a value out of range;
// the file then stays as it was.
void WriteTransferSettings(const QString& terminalIni, const TransferSettings& settings);

} // namespace dm
