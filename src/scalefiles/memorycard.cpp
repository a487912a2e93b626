/*
 * Moves scale files between the export folder and a memory card's root folder and turns them into
 * database changes or back. Saving writes the goods, ticket, operators and keypad files into the
 * export folder through ScaleFiles, then copies those four to the card under fixed names. Loading
 * copies each card file over its local counterpart and imports it straight away. Totals have their
 * own load, which imports them and counts records already held. Each step shows a message through
 * the sink and pauses so it can be read, and names on the card are matched without regard to case.
 */
#include "scalefiles/memorycard.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "app/messagepanelsize.h"
#include "comm/transfersink.h"
#include "db/database.h"
#include "db/datasets.h"
#include "db/dbtexts.h"
#include "platform/filecopy.h"
#include "scalefiles/scalefileio.h"
#include "scalefiles/scalefilenames.h"

#include <QDir>
#include <QFile>

namespace dm {

namespace {

// The files exchanged in both directions, in the order they are written, copied and imported.
// Totals come only from the card, through LoadTotalsFromCard.
constexpr CardFile kExchanged[] = {CardFile::Goods, CardFile::Ticket, CardFile::Operators,
                                   CardFile::Keypad};

// Totals, and any value the switch does not list, map to ScaleFileKind::Totals.
ScaleFileKind localKind(CardFile file) {
    switch (file) {
    case CardFile::Goods:
        return ScaleFileKind::Goods;
    case CardFile::Ticket:
        return ScaleFileKind::Ticket;
    case CardFile::Operators:
        return ScaleFileKind::Operators;
    case CardFile::Keypad:
        return ScaleFileKind::Keypad;
    case CardFile::Totals:
        break;
    }
    return ScaleFileKind::Totals;
}

// The file of that name in folder, whatever its case; empty when there is none.
QString findIgnoringCase(const QString& folder, const QString& name) {
    // The exact name is tried first. Otherwise the first listed file, hidden ones included, whose
    // name matches without regard to case is taken; folders never match.
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (QFileInfo(exact).isFile())
        return exact;
    const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& e : entries)
        if (e.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return e.filePath();
    return {};
}

// The local file to copy a card file into: its canonical name (the totals one shared
// with the download), other spellings removed.
QString localTarget(const QString& exportFolder, CardFile file) {
    return ScaleFileForWriting(exportFolder, localKind(file));
}

} // namespace

// Totals, and any value the switch does not list, give "summary.dat".
QString CardFileName(CardFile file) {
    switch (file) {
    case CardFile::Goods:
        return QStringLiteral("products.dat");
    case CardFile::Ticket:
        return QStringLiteral("RVT.dat");
    case CardFile::Operators:
        return QStringLiteral("salesmen.dat");
    case CardFile::Keypad:
        return QStringLiteral("keyboard.dat");
    case CardFile::Totals:
        break;
    }
    return QStringLiteral("summary.dat");
}

// Returns 0 when all four copies succeed, else the 1-based position in kExchanged of the first
// file that failed: a failed keypad copy gives 4. Copying stops there, so the files after it keep
// whatever the card held.
int CopyFilesToCard(const QString& exportFolder, const QString& cardRoot) {
    int number = 0;
    for (CardFile file : kExchanged) {
        ++number;
        const QString source = FindScaleFile(exportFolder, localKind(file));
        // A card that already holds the file under another spelling gets it replaced.
        QString target = findIgnoringCase(cardRoot, CardFileName(file));
        if (target.isEmpty())
            target = QDir(cardRoot).filePath(CardFileName(file));
        if (!platform::copyFileReplacing(source, target))
            return number;
    }
    return 0;
}

// Holds references to db, sink, pauses and notifier, which must outlive this object; the export
// folder string is moved in.
MemoryCard::MemoryCard(Database& db, QString exportFolder, TransferSink& sink,
                       TransferPauses& pauses, Notifier& notifier)
    : m_db(db), m_export(std::move(exportFolder)), m_sink(sink), m_pauses(pauses),
      m_notifier(notifier) {}

void MemoryCard::selectKeypad(const QString& keypadName) {
    // An empty name passes with no lookup; a name the keypads dataset cannot locate by Name throws
    // DataError.
    if (!keypadName.isEmpty() && !m_db.keypads().locate(QStringLiteral("Name"), keypadName))
        throw DataError(LangText(u"Text", u"KeypadNotFound", u"Keypad not found") +
                        QStringLiteral(": ") + keypadName);
}

bool MemoryCard::SaveFilesToCard(const QString& cardRoot, const QString& keypadName) {
    // The keypad is checked before any file is written, so an unknown name writes nothing and
    // copies nothing.
    selectKeypad(keypadName);
    ScaleFiles files(m_db, m_export);

    m_sink.showMessage(LangText(u"Text", u"MakingFile1", u"Goods file making..."),
                       panelcolour::SkyBlue);
    files.WriteGoodsFile();
    m_pauses.pause(1000);

    m_sink.showMessage(LangText(u"Text", u"MakingFile2", u"Ticket file making..."),
                       panelcolour::SkyBlue);
    files.WriteTicketFile();
    files.WriteOperatorsFile();
    m_pauses.pause(1000);

    m_sink.showMessage(LangText(u"Text", u"MakingFile3", u"Keypad file making..."),
                       panelcolour::SkyBlue);
    files.WriteKeypadFile();
    m_pauses.pause(1000);

    m_sink.showMessage(LangText(u"Text", u"Saving", u"Saving in progress..."),
                       panelcolour::SkyBlue);
    // The card receives the files just written, found again in the export folder by kind.
    const bool ok = CopyFilesToCard(m_export, cardRoot) == 0;
    if (ok)
        m_sink.showMessage(LangText(u"Text", u"SaveCompleted", u"Saving completed successfully"),
                           panelcolour::MoneyGreen);
    else
        m_sink.showMessage(LangText(u"Text", u"SaveFail", u"Saving failed"), panelcolour::Pink);

    // processEvents lets the final message paint before the pause.
    m_sink.processEvents();
    m_pauses.pause(1500);
    m_sink.hideMessage();
    return ok;
}

QStringList MemoryCard::LoadFilesFromCard(const QString& cardRoot, const QString& keypadName) {
    selectKeypad(keypadName);
    // The folder is created first so the copies below have somewhere to land.
    QDir().mkpath(m_export);
    ScaleFiles files(m_db, m_export);

    m_sink.showMessage(LangText(u"Text", u"LoadingProducts", u"Reading in progress..."),
                       panelcolour::SkyBlue);
    QStringList failed;
    // Each file is copied to its canonical local name and imported at once. A file that fails to
    // copy is listed and the rest still go ahead, so the returned list names exactly the files
    // that did not copy.
    for (CardFile file : kExchanged) {
        const QString source = findIgnoringCase(cardRoot, CardFileName(file));
        if (platform::copyFileReplacing(source, localTarget(m_export, file))) {
            switch (file) {
            case CardFile::Goods: {
                // The card's goods replace all goods, as a download from a scale does: with
                // a search active, replacing only the goods it shows would keep the hidden
                // ones and refuse every card item that shares a PLU with one of them.
                const GoodsImportResult r = files.ReadGoodsFile(m_notifier, GoodsReplace::AllGoods);
                m_sink.showMessage(
                    {LangText(u"Text", u"LoadingProducts", u"Reading in progress..."),
                     dbtext::backupKept(r.backup)},
                    panelcolour::SkyBlue);
                break;
            }
            case CardFile::Ticket:
                files.ReadTicketFile();
                break;
            case CardFile::Operators:
                files.ReadOperatorsFile();
                break;
            case CardFile::Keypad:
                // The keypad name is passed on; with an empty name, ReadKeypadFile takes the
                // keypads dataset's current row.
                files.ReadKeypadFile(MemoryCardSource(), keypadName);
                break;
            // Totals is not in kExchanged; this case only keeps the switch complete.
            case CardFile::Totals:
                break;
            }
        } else {
            failed << CardFileName(file);
            m_sink.showMessage(LangText(u"Text", u"LoadFail", u"Reading failed"),
                               panelcolour::Pink);
        }
        m_sink.processEvents();
        m_pauses.pause(1000);
    }
    m_sink.hideMessage();
    return failed;
}

bool MemoryCard::LoadTotalsFromCard(const QString& cardRoot) {
    m_sink.showMessage(LangText(u"Text", u"LoadingTotals", u"Reading in progress..."),
                       panelcolour::SkyBlue);
    // Totals are copied to the local name the download also uses, then imported from that exact
    // path rather than searched for again.
    const QString target = localTarget(m_export, CardFile::Totals);
    const bool copied = platform::copyFileReplacing(
        findIgnoringCase(cardRoot, CardFileName(CardFile::Totals)), target);
    if (copied) {
        const TotalsImportResult imported =
            ScaleFiles(m_db, m_export).ImportTotalsFile(MemoryCardSource(), target);
        QStringList lines{LangText(u"Text", u"LoadCompleted", u"Reading completed successfully")};
        // Records matched to rows already stored are reported, so a card read twice shows why no
        // new rows appeared.
        if (imported.alreadyStored > 0)
            lines.append(TotalsAlreadyStoredText(imported.alreadyStored));
        m_sink.showMessage(lines, panelcolour::MoneyGreen);
    } else {
        m_sink.showMessage(LangText(u"Text", u"LoadFail", u"Reading failed"), panelcolour::Pink);
    }
    m_sink.processEvents();
    m_pauses.pause(1500);
    m_sink.hideMessage();
    // The result tells only whether the copy worked; the import's counts are shown, not returned.
    return copied;
}

} // namespace dm
