#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace dm {

class Database;

// What a scale's turn in a transfer run did.
enum class TurnOperation { Upload, Totals, Download, Check };
// How a turn ended: every file went through; the scale answered Stop; a request got no
// answer (or the connection went in the middle); the scale could not be reached; the user
// cancelled the run; anything else (a file that could not be read or written, a reply
// that is not a frame of its kind).
enum class TurnResult { Completed, Stopped, NoReply, ConnectionFailed, Cancelled, Failed };

// The words stored in the journal and printed by dmctl: "upload", "totals", "download",
// "check"; "completed", "stopped", "no-reply", "connection-failed", "cancelled", "failed".
QString operationWord(TurnOperation operation);
std::optional<TurnOperation> operationFromWord(const QString& word);
QString resultWord(TurnResult result);
std::optional<TurnResult> resultFromWord(const QString& word);
// The result as the user reads it, in the chosen language ("Completed", "Stopped by the
// scales", "No reply", "Connection failed", "Cancelled", "Failed").
QString resultText(TurnResult result);

// One file of a turn: its name on the scale ("products.dat"), its size in bytes, the
// blocks sent (or received) of how many, and the SHA-256 of its bytes in lower-case hex.
struct JournalFile {
    QString name;
    qint64 bytes = 0;
    int blocks = 0;
    int totalBlocks = 0;
    QString digest;

    // Every block went through (a file of no blocks too).
    bool whole() const { return blocks >= totalBlocks; }
    bool operator==(const JournalFile&) const = default;
};

// One turn of one scale in one run.
struct JournalTurn {
    qint64 id = 0; // given when recorded
    QString run;   // the same for every turn of one run
    QDateTime started;
    QDateTime ended;
    QString address;
    QString name; // the scale's name at the time, may be empty
    TurnOperation operation = TurnOperation::Upload;
    TurnResult result = TurnResult::Completed;
    QString error;            // the reason shown for a turn that did not complete
    QList<JournalFile> files; // in the order they went
};

struct JournalFilter {
    QString address;                  // empty: every scale
    std::optional<TurnResult> result; // none: every result
    std::optional<TurnOperation> operation;
    QDateTime since; // invalid: from the first; else turns that started at or after it
    int limit = 0;   // 0: all
};

// What a scale took last: per file name, the digest of the newest upload turn in which
// that file went through whole; and the newest upload turn of the scale, if any.
struct ScaleUploadState {
    std::optional<JournalTurn> lastUpload;
    QHash<QString, QString> takenDigests; // file name -> digest
};

// The transfer journal: a table of its own (TransferJournal) beside the seven tables,
// made in a database that lacks it when the database is opened. Every call works on
// the database's own connection, in the calling thread (the user-interface thread).
class TransferJournal {
public:
    explicit TransferJournal(Database& db);

    // Stores one turn (files as a JSON list in one column); returns its id. Throws
    // DataError when it cannot be written.
    qint64 record(const JournalTurn& turn);
    // The turns that pass the filter, newest first.
    QList<JournalTurn> turns(const JournalFilter& filter = {}) const;
    ScaleUploadState uploadState(const QString& address) const;
    // The addresses with at least one turn, in order.
    QStringList addresses() const;
    // Removes the turns that started more than keepDays days before now; how many went.
    // keepDays below 1 keeps everything.
    int prune(int keepDays, const QDateTime& now = QDateTime::currentDateTime());

private:
    Database& m_db;
};

namespace journal {
// The table's name and its CREATE statement; ensureTable makes it (and its index) when
// the connection lacks it. Throws DataError.
QString tableName();
void ensureTable(const QSqlDatabase& db);
} // namespace journal

} // namespace dm
