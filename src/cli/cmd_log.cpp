// dmctl log: the transfer journal, oldest turn first, as lines to read or as JSON lines
// for scripts.
#include "cli/cli.h"

#include "app/errors.h"
#include "db/database.h"
#include "db/journalfiles.h"
#include "db/schema.h"
#include "db/transferjournal.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace dm::cli {

namespace {

// An invalid time becomes JSON null instead of an empty string, so a script can test for a missing
// start or end directly.
QJsonValue isoTime(const QDateTime& time) {
    return time.isValid() ? QJsonValue(time.toString(Qt::ISODate)) : QJsonValue();
}

// Builds one compact JSON object per turn, with no newline inside it, so each turn is exactly one
// output line. QJsonObject keeps its keys sorted, so the written key order is alphabetical, not
// the order listed here.
QString jsonLine(const JournalTurn& t) {
    const QJsonObject o{{QStringLiteral("time"), isoTime(t.started)},
                        {QStringLiteral("ended"), isoTime(t.ended)},
                        {QStringLiteral("address"), t.address},
                        {QStringLiteral("name"), t.name},
                        {QStringLiteral("operation"), operationWord(t.operation)},
                        {QStringLiteral("result"), resultWord(t.result)},
                        {QStringLiteral("error"), t.error},
                        {QStringLiteral("files"), journalFilesJsonArray(t.files)}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// "2026-12-13 10:00:01  127.0.0.2  Kitchen  upload  completed  products.dat 2/2  error";
// an empty name or file list shows as "-", no error as nothing.
QString textLine(const JournalTurn& t) {
    // Only the name and the file list get the dash. An empty address, operation word or result
    // word stays an empty field.
    const auto orDash = [](const QString& s) { return s.isEmpty() ? QStringLiteral("-") : s; };
    // An invalid start time prints as an empty field here, where the JSON form gives null.
    QStringList fields{t.started.toString(schema::dateTimeFormat()),
                       t.address,
                       orDash(t.name),
                       operationWord(t.operation),
                       resultWord(t.result),
                       orDash(journalFilesText(t.files))};
    // The error is appended last and only when present, so a line without an error has six fields.
    if (!t.error.isEmpty())
        fields << t.error;
    // Fields are separated by two spaces and are not quoted, so a name containing two spaces
    // cannot be told apart by splitting.
    return fields.join(QStringLiteral("  "));
}

// Every option is taken before anything is opened, so a usage error is thrown before the database
// is touched. Failures in loading the language, opening the database or reading the journal arrive
// as UserError and become one message and ExitFailed.
int runLog(Context& ctx, Args& args) {
    JournalFilter filter;
    filter.address = args.take(QStringLiteral("--scale")).value_or(QString());
    if (const std::optional<QString> since = args.take(QStringLiteral("--since"))) {
        const QDate day = QDate::fromString(*since, Qt::ISODate);
        // Both a valid parse and a length of exactly ten characters are required, so only the bare
        // YYYY-MM-DD form passes.
        if (!day.isValid() || since->size() != 10)
            throw UsageError{QStringLiteral("--since wants a date YYYY-MM-DD, not ") + *since};
        // startOfDay gives local midnight of that day.
        filter.since = day.startOfDay();
    }
    const bool json = args.takeFlag(QStringLiteral("--json"));
    args.expectEmpty();

    Database db;
    try {
        ctx.loadLanguage();
        db.open(ctx.databasePath());
        QList<JournalTurn> turns = TransferJournal(db).turns(filter);
        // The list is reversed so that output runs in the opposite order to the one turns()
        // returns.
        std::reverse(turns.begin(), turns.end());
        for (const JournalTurn& t : turns)
            ctx.out << (json ? jsonLine(t) : textLine(t)) << '\n';
    } catch (const UserError& e) {
        ctx.err << "dmctl log: " << e.text() << Qt::endl;
        return ExitFailed;
    }
    return ExitOk;
}

// Registers the command during static initialisation, before main runs.
const Registrar logCommand{{QStringLiteral("log"),
                            QStringLiteral("log [--scale ADDRESS] [--since YYYY-MM-DD] [--json]"),
                            runLog}};

} // namespace

} // namespace dm::cli
