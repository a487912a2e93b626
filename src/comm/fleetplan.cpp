/*
 * Builds the scale list for an upload or totals run and decides which scales still need an upload.
 * UploadPlanner writes the goods, ticket and operators files once and one keypad file per keypad.
 * PlanFile reads each file back for its size, block count and SHA-256 digest, and targets gives
 * every scale the shared files plus its keypad file. IsPending and LeaveOutTakenFiles compare
 * those digests, by file name, with what the transfer journal says each scale last took whole.
 */
#include "comm/fleetplan.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "comm/scaleslist.h"
#include "comm/transferrun.h"
#include "db/database.h"
#include "scalefiles/scalefileio.h"
#include "scalefiles/scalefilenames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace dm {

QString FileDigest(QByteArrayView bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Operators, and any value the switch does not name, map to ScaleFileKind::Operators.
ScaleFileKind ScaleFileKindOf(FileKind kind) {
    switch (kind) {
    case FileKind::Goods:
        return ScaleFileKind::Goods;
    case FileKind::Keypad:
        return ScaleFileKind::Keypad;
    case FileKind::Totals:
        return ScaleFileKind::Totals;
    case FileKind::Ticket:
        return ScaleFileKind::Ticket;
    case FileKind::Operators:
        break;
    }
    return ScaleFileKind::Operators;
}

PlannedFile PlanFile(const QString& path, FileKind kind) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(LangText(u"Text", u"CannotOpenFile", u"Cannot open the file") +
                        QStringLiteral(": ") + QDir::toNativeSeparators(path));
    // Size, blocks and digest come from the bytes as read back from disk, so they describe exactly
    // what a turn sends from path.
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw FileError(LangText(u"Text", u"CannotReadFile", u"Cannot read the file") +
                        QStringLiteral(": ") + QDir::toNativeSeparators(path));
    PlannedFile p;
    p.kind = kind;
    p.path = path;
    p.name = CanonicalScaleFileName(ScaleFileKindOf(kind));
    p.bytes = data.size();
    // Rounds up to whole blocks: with a block size of N, N bytes make 1 block, N + 1 bytes make 2,
    // and an empty file makes 0.
    p.blocks = int((data.size() + frame::MaxBlockData - 1) / frame::MaxBlockData);
    p.digest = FileDigest(data);
    return p;
}

UploadPlanner::UploadPlanner(Database& db, QString folder) : m_db(db), m_folder(std::move(folder)) {
    QDir().mkpath(m_folder);
}

void UploadPlanner::makeGoods() {
    // Each make step appends to m_common, so the call order sets the order the shared files are
    // sent in. All of them must run before targets(), which copies m_common.
    m_common.append(PlanFile(ScaleFiles(m_db, m_folder).WriteGoodsFile(), FileKind::Goods));
}

void UploadPlanner::makeTicket() {
    m_common.append(PlanFile(ScaleFiles(m_db, m_folder).WriteTicketFile(), FileKind::Ticket));
}

void UploadPlanner::makeOperators() {
    m_common.append(PlanFile(ScaleFiles(m_db, m_folder).WriteOperatorsFile(), FileKind::Operators));
}

PlannedFile UploadPlanner::keypadFile(const QString& keypadName) {
    // Scales that give the same keypad name share one planned file, written once.
    const auto known = m_keypads.constFind(keypadName);
    if (known != m_keypads.constEnd())
        return *known;
    KeypadsDataSet& keypads = m_db.keypads();
    // The same choice the scale choice dialog shows for the scale.
    if (!keypads.locate(QStringLiteral("Name"), keypadName))
        keypads.first();
    const QString id = keypads.isEmpty()
                           ? QStringLiteral("none")
                           : keypads.value(keypads.currentRow(), KeypadsDataSet::ID).toString();
    const QString folder = QDir(m_folder).filePath(QStringLiteral("keypad-") + id);
    QDir().mkpath(folder);
    const PlannedFile file = PlanFile(ScaleFiles(m_db, folder).WriteKeypadFile(), FileKind::Keypad);
    m_keypads.insert(keypadName, file);
    return file;
}

QList<FleetTarget> UploadPlanner::targets(const QStringList& addresses) {
    // Puts the keypad list back on its current row when targets returns or throws, since
    // keypadFile moves it.
    CurrentRowKeeper keeper(m_db.keypads());
    QList<FleetTarget> out;
    for (const QString& address : addresses) {
        FleetTarget t;
        t.address = address;
        t.name = ScaleNameOf(m_db, address);
        t.files = m_common;
        t.files.append(keypadFile(KeypadOfScale(m_db, address)));
        out.append(t);
    }
    return out;
}

QList<FleetTarget> PlanUpload(Database& db, const QString& folder, const QStringList& addresses) {
    UploadPlanner planner(db, folder);
    planner.makeGoods();
    planner.makeTicket();
    planner.makeOperators();
    return planner.targets(addresses);
}

QList<FleetTarget> PlanTotals(Database& db, const QStringList& addresses) {
    QList<FleetTarget> out;
    for (const QString& address : addresses)
        out.append({address, ScaleNameOf(db, address), {}});
    return out;
}

bool IsPending(const FleetTarget& target, const ScaleUploadState& state) {
    // A name the journal lacks never matches the digest, so a file the scale never took makes the
    // scale pending.
    for (const PlannedFile& f : target.files)
        if (state.takenDigests.value(f.name) != f.digest)
            return true;
    // A target with no files, such as a totals target, is pending only when the scale has no
    // upload on record.
    return target.files.isEmpty() && !state.lastUpload;
}

void LeaveOutTakenFiles(FleetTarget& target, const ScaleUploadState& state) {
    target.files.removeIf([&](const PlannedFile& f) {
        const auto taken = state.takenDigests.constFind(f.name);
        // A file is left out only when both its name and its digest match, so files the journal
        // does not list stay.
        return taken != state.takenDigests.constEnd() && *taken == f.digest;
    });
}

QStringList PendingScales(Database& db, const QString& folder) {
    QStringList addresses;
    for (const KnownScale& s : KnownScales(db))
        if (!s.address.isEmpty() && !addresses.contains(s.address))
            addresses.append(s.address);
    return PendingAmong(db, folder, addresses);
}

QStringList PendingAmong(Database& db, const QString& folder, const QStringList& addresses) {
    // With no addresses, nothing is written to folder.
    if (addresses.isEmpty())
        return {};
    // Each call writes every file into folder again from the database as it is now, and only then
    // compares.
    const QList<FleetTarget> targets = PlanUpload(db, folder, addresses);
    const TransferJournal journal(db);
    QStringList pending;
    for (const FleetTarget& t : targets)
        if (IsPending(t, journal.uploadState(t.address)))
            pending.append(t.address);
    return pending;
}

} // namespace dm
