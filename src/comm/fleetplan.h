#pragma once

#include "comm/scaleframe.h"
#include "db/transferjournal.h"
#include "scalefiles/scalefilenames.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace dm {

class Database;

// One file a scale's turn sends: where it was made, its name on the scale, its size,
// its blocks and the SHA-256 of its bytes (lower-case hex).
struct PlannedFile {
    FileKind kind = FileKind::Goods;
    QString path;
    QString name;
    qint64 bytes = 0;
    int blocks = 0;
    QString digest;
};

// One scale of a run: its address, its name at the start of the run and, for an upload,
// the files its turn sends, in order (goods, ticket lines, operators, its keypad).
struct FleetTarget {
    QString address;
    QString name;
    QList<PlannedFile> files;
};

// The scale file of a kind of the frames.
ScaleFileKind ScaleFileKindOf(FileKind kind);

// The SHA-256 of bytes as lower-case hex.
QString FileDigest(QByteArrayView bytes);
// A made file as a run sends it; throws FileError when it cannot be read.
PlannedFile PlanFile(const QString& path, FileKind kind);

// Makes the files of an upload from one reading of the database into a folder of the
// run, so that every scale of the run gets what the database held at its start: the
// goods file as the goods list shows it (its sort and filter), the ticket and operators
// files, and one keypad file for each keypad that a scale of the run receives. Each step
// is a call of its own so a caller can show a notice between them. Throws what the
// writers throw (a database without keypads: DataError).
class UploadPlanner {
public:
    UploadPlanner(Database& db, QString folder);

    void makeGoods();
    void makeTicket();
    void makeOperators();
    // The targets in the given order, each with its own keypad file (made once per
    // keypad, in a subfolder named after the keypad's ID). The keypad list stays on its
    // row.
    QList<FleetTarget> targets(const QStringList& addresses);

private:
    PlannedFile keypadFile(const QString& keypadName);

    Database& m_db;
    QString m_folder;
    QList<PlannedFile> m_common;           // goods, ticket lines, operators
    QHash<QString, PlannedFile> m_keypads; // by keypad name as the scale's row gives it
};

// Makes every file of an upload into folder (no notices): the targets of the addresses.
QList<FleetTarget> PlanUpload(Database& db, const QString& folder, const QStringList& addresses);

// The targets of a totals run: addresses and names, no files.
QList<FleetTarget> PlanTotals(Database& db, const QStringList& addresses);

// A scale is pending when a file of its turn differs from what it last took whole (or it
// never took that file): the files the database makes now against the journal.
bool IsPending(const FleetTarget& target, const ScaleUploadState& state);
// Leaves out of the target the files whose digest equals what the scale last took whole.
void LeaveOutTakenFiles(FleetTarget& target, const ScaleUploadState& state);

// Which of the addresses are pending, in their order; the files are made into folder to
// compare.
QStringList PendingAmong(Database& db, const QString& folder, const QStringList& addresses);
// The scales of ScalesSettings that are pending, in list order.
QStringList PendingScales(Database& db, const QString& folder);

} // namespace dm
