#pragma once

#include "db/journalfiles.h"
#include "db/schema.h"
#include "db/transferjournal.h"

#include <QStringList>

// Turns and files for the journal's tests, written the way a run would record them.
namespace dm::test {

// A local time as the journal stores it ("2026-12-13 10:00:01").
inline QDateTime dbTime(const char* text) {
    return schema::fromDbDateTime(QString::fromLatin1(text));
}

inline JournalFile blocks(JournalFile file, int done, int total) {
    file.blocks = done;
    file.totalBlocks = total;
    return file;
}

inline JournalFile digest(JournalFile file, const char* value) {
    file.digest = QString::fromLatin1(value);
    return file;
}

// A turn that ended two seconds after it started.
inline JournalTurn turnAt(const char* run, const char* address, TurnOperation operation,
                          TurnResult result, const char* started, QList<JournalFile> files,
                          const QString& error = QString(),
                          const QString& name = QStringLiteral("Scale")) {
    JournalTurn t;
    t.run = QString::fromUtf8(run);
    t.address = QString::fromLatin1(address);
    t.name = name;
    t.operation = operation;
    t.result = result;
    t.started = dbTime(started);
    t.ended = t.started.addSecs(2);
    t.error = error;
    t.files = std::move(files);
    return t;
}

// Every field of each turn on one line, so that a difference shows where it is.
inline QStringList turnTexts(const QList<JournalTurn>& turns) {
    QStringList out;
    for (const JournalTurn& t : turns)
        out << QStringList{QString::number(t.id),
                           t.run,
                           t.started.toString(schema::dateTimeFormat()),
                           t.ended.toString(schema::dateTimeFormat()),
                           t.address,
                           t.name,
                           operationWord(t.operation),
                           resultWord(t.result),
                           t.error,
                           QString::fromUtf8(journalFilesToJson(t.files))}
                   .join(u'|');
    return out;
}

} // namespace dm::test
