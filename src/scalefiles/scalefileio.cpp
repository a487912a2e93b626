/*
 * Converts between the database's goods, ticket lines, operators, keypad keys and totals and the
 * scale's binary files in one folder. Each writer reads a dataset, encodes the whole file in
 * memory with the matching encoder and the code page, and replaces the file in one step. Each
 * reader finds its file by kind, decodes all of it before touching the database, and writes its
 * rows inside one transaction. It then refreshes the dataset so views see the change. Goods import
 * takes a database backup first and checks every item; totals import matches records against
 * stored rows so the same file read twice adds nothing.
 */
#include "scalefiles/scalefileio.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "app/notifier.h"
#include "db/backups.h"
#include "db/database.h"
#include "db/goodsqueries.h"
#include "db/keysqueries.h"
#include "db/scaledataqueries.h"
#include "db/schema.h"
#include "editors/goodschecks.h"
#include "scalefiles/goodsfile.h"
#include "scalefiles/keypadfile.h"
#include "scalefiles/operatorsfile.h"
#include "scalefiles/scalefilenames.h"
#include "scalefiles/ticketfile.h"
#include "scalefiles/totalsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>
#include <map>
#include <optional>
#include <tuple>

namespace dm {

namespace {

QByteArray readWholeFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened throws FileError naming its native path.
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(LangText(u"Text", u"CannotReadFile", u"Cannot read the file") +
                        QStringLiteral(": ") + QDir::toNativeSeparators(path));
    return f.readAll();
}

// The old file stays until the new one is complete.
void writeWholeFile(const QString& path, const QByteArray& data) {
    QSaveFile f(path);
    // A failed open, a short write or a failed commit all throw FileError with the path and Qt's
    // error text.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw FileError(LangText(u"Text", u"CannotWriteFile", u"Cannot write the file") +
                        QStringLiteral(": ") + QDir::toNativeSeparators(path) +
                        QStringLiteral(" (") + f.errorString() + u')');
}

// Texts from a file are cut to what the field holds, as the field would on entry.
QString fitted(const QString& text, const char16_t* table, const char16_t* column) {
    // The limit comes from the schema. An unknown table or column, or a column with no text limit,
    // leaves the text whole; with a limit of 20, a 25-character name keeps its first 20.
    const schema::Table* t = schema::table(table);
    const schema::Column* c = t ? t->column(column) : nullptr;
    const int limit = c ? c->textLimit() : 0;
    return limit > 0 && text.size() > limit ? text.left(limit) : text;
}

int firstKeypad(const QSqlDatabase& db) {
    const std::optional<int> id = firstKeypadId(db);
    // A database with no keypad throws DataError.
    if (!id)
        throw DataError(LangText(u"Text", u"NoKeypads", u"There is no keypad in the database"));
    return *id;
}

} // namespace

ScaleFiles::ScaleFiles(Database& db, QString folder, const ScaleCodePage& page)
    : m_db(db), m_folder(std::move(folder)), m_page(page) {}

QString ScaleFiles::pathToRead(int kind) const {
    // kind holds a ScaleFileKind as an int. When no file is found, the FileError names the
    // canonical file in the folder.
    const auto k = static_cast<ScaleFileKind>(kind);
    const QString path = FindScaleFile(m_folder, k);
    if (path.isEmpty())
        throw FileError(
            LangText(u"Text", u"FileNotFound", u"File not found") + QStringLiteral(": ") +
            QDir::toNativeSeparators(QDir(m_folder).filePath(CanonicalScaleFileName(k))));
    return path;
}

// ---- writers -----------------------------------------------------------------------------

QString ScaleFiles::WriteGoodsFile() {
    const QString name = CanonicalScaleFileName(ScaleFileKind::Goods);
    ProductsDataSet& goods = m_db.products();
    // A row keeps the type word of the language it was saved under; any installed
    // language's weight word means weight.
    const TypeWords& words = currentTypeWords();
    const QLocale locale;
    QByteArray out;
    // Reserves 64 bytes a row up front so the buffer seldom regrows.
    out.reserve(qsizetype(goods.recordCount()) * 64);
    // Rows go out in the dataset's row order. Nothing reaches disk until every row is encoded, so
    // a bad price leaves the existing file in place.
    for (int row = 0; row < goods.recordCount(); ++row) {
        GoodsFileItem item;
        item.plu = static_cast<int32_t>(goods.value(row, ProductsDataSet::PLU).toLongLong());
        item.byCount = words.soldByCount(goods.value(row, ProductsDataSet::Type).toString());
        const QString price = goods.value(row, ProductsDataSet::Price).toString();
        // The price text is parsed in the user's locale. A price that does not parse, or that
        // exceeds int32 max, throws DataError naming the price and the PLU.
        const std::optional<int64_t> hundredths = PriceHundredths(price, locale);
        if (!hundredths || *hundredths > std::numeric_limits<int32_t>::max())
            throw DataError(LangText(u"Text", u"IncorrectPrice", u"Incorrect price") +
                            QStringLiteral(": ") + price + QStringLiteral(" (PLU ") +
                            QString::number(item.plu) + u')');
        item.priceHundredths = static_cast<int32_t>(*hundredths);
        item.name = goods.value(row, ProductsDataSet::RVTName).toString();
        item.barcode = goods.value(row, ProductsDataSet::Barcode).toString();
        AppendGoodsRecord(out, item, m_page, name);
    }
    const QString path = ScaleFileForWriting(m_folder, ScaleFileKind::Goods);
    writeWholeFile(path, out);
    return path;
}

QString ScaleFiles::WriteTicketFile() {
    TicketDataSet& ticket = m_db.ticket();
    QStringList lines;
    // Lines are looked up by ID from 1 to kTicketLineCount in that order, whatever the dataset's
    // row order.
    for (int id = 1; id <= kTicketLineCount; ++id)
        lines.append(ticket.lookup(QStringLiteral("ID"), id, QStringLiteral("Data")).toString());
    const QByteArray out =
        EncodeTicketFile(lines, m_page, CanonicalScaleFileName(ScaleFileKind::Ticket));
    const QString path = ScaleFileForWriting(m_folder, ScaleFileKind::Ticket);
    writeWholeFile(path, out);
    return path;
}

QString ScaleFiles::WriteOperatorsFile() {
    SalesmenDataSet& salesmen = m_db.salesmen();
    std::vector<OperatorFileItem> items;
    for (int row = 0; row < salesmen.recordCount(); ++row) {
        OperatorFileItem item;
        // An operator's key is its row position from 0. An empty password is replaced by that
        // position as text, so row 3 gets "3".
        item.key = static_cast<uint32_t>(row);
        item.password = salesmen.value(row, SalesmenDataSet::Password).toString();
        if (item.password.isEmpty())
            item.password = QString::number(row);
        item.name = salesmen.value(row, SalesmenDataSet::Name).toString();
        items.push_back(std::move(item));
    }
    const QByteArray out =
        EncodeOperatorsFile(items, m_page, CanonicalScaleFileName(ScaleFileKind::Operators));
    const QString path = ScaleFileForWriting(m_folder, ScaleFileKind::Operators);
    writeWholeFile(path, out);
    return path;
}

QString ScaleFiles::WriteKeypadFile() {
    KeypadsDataSet& keypads = m_db.keypads();
    if (keypads.isEmpty())
        throw DataError(LangText(u"Text", u"NoKeypads", u"There is no keypad in the database"));
    // The current keypad row is written, or row 0 when none is current.
    const int row = keypads.currentRow() >= 0 ? keypads.currentRow() : 0;
    const qint64 keypad = keypads.value(row, KeypadsDataSet::ID).toLongLong();
    // Keys are found by their ID, so only this keypad's rows are ever read.
    std::array<int32_t, kKeypadKeyCount> plus{};
    KeysDataSet& keys = m_db.keys();
    for (int r = 0; r < keys.recordCount(); ++r) {
        // A key's ID is the keypad ID times 100 plus the key number: for keypad 2, ID 205 is key 5
        // and fills plus[4]. Keys with no row, or with a PLU below 1, stay 0.
        const qint64 key = keys.value(r, KeysDataSet::ID).toLongLong() - keypad * 100;
        if (key >= 1 && key <= kKeypadKeyCount) {
            const qint64 plu = keys.value(r, KeysDataSet::PLU).toLongLong();
            plus[size_t(key - 1)] = plu >= 1 ? static_cast<int32_t>(plu) : 0;
        }
    }
    const QByteArray out = EncodeKeypadFile(plus);
    const QString path = ScaleFileForWriting(m_folder, ScaleFileKind::Keypad);
    writeWholeFile(path, out);
    return path;
}

// ---- importers -----------------------------------------------------------------------------

GoodsImportResult ScaleFiles::ReadGoodsFile(Notifier& notifier, GoodsReplace replace) {
    const QString path = pathToRead(int(ScaleFileKind::Goods));
    // The whole file is decoded before the database is touched.
    const std::vector<GoodsFileItem> items =
        DecodeGoodsFile(readWholeFile(path), m_page, QFileInfo(path).fileName());

    GoodsImportResult result;
    // The goods replaced are gone from the database, so they can only be had back from
    // a copy of it.
    result.backup = BackupDatabase(m_db.path());

    // The backup is made before the transaction opens, so it holds the goods as they were before
    // this import.
    const QSqlDatabase db = m_db.connection();
    ProductsDataSet& goods = m_db.products();
    {
        Transaction transaction(db);
        GoodsWrites writes(db);
        // AllGoods, or a goods list with no filter, clears the table. Otherwise only the rows the
        // filter shows are removed, by their identities, and hidden goods stay.
        if (replace == GoodsReplace::AllGoods || !goods.isFiltered()) {
            writes.removeAll();
        } else {
            for (int row = 0; row < goods.recordCount(); ++row)
                writes.remove(goods.rowIdentity(row));
        }

        const QString weight = WeightTypeText();
        const QString count = CountTypeText();
        const QLocale locale;
        GoodsChecks checks(db, locale);
        // A refused item has its messages passed to the notifier and is counted. The rest of the
        // file still goes in.
        for (const GoodsFileItem& item : items) {
            // The first field is left null. The type is the current language's weight or count
            // word. The barcode is stored only when its flag is set and it is not empty.
            QVariantList record{
                QVariant(),
                qlonglong(item.plu),
                fitted(item.name, u"Products", u"RVTName"),
                item.byCount ? count : weight,
                PriceTextFromHundredths(item.priceHundredths, locale),
                item.barcodeFlag && !item.barcode.isEmpty() ? QVariant(item.barcode) : QVariant(),
            };
            const QStringList failed = checks.check(record);
            if (!failed.isEmpty()) {
                for (const QString& message : failed)
                    notifier.notify(message);
                ++result.refused;
                continue;
            }
            writes.insert(record);
            ++result.stored;
        }
        // Removals and inserts are committed together; the dataset refreshes only after the
        // transaction's scope ends.
        transaction.commit();
    }
    goods.refresh();
    return result;
}

void ScaleFiles::ReadTicketFile() {
    const QString path = pathToRead(int(ScaleFileKind::Ticket));
    const std::optional<QStringList> lines =
        DecodeTicketFile(readWholeFile(path), m_page, QFileInfo(path).fileName());
    // When the decode yields no lines, the ticket is left as it is.
    if (!lines)
        return;
    const QSqlDatabase db = m_db.connection();
    {
        Transaction transaction(db);
        TicketLineWrites update(db);
        // Line i of the file is stored under ID i + 1, cut to the Data column's limit.
        for (int i = 0; i < kTicketLineCount; ++i)
            update.store(i + 1, fitted(lines->at(i), u"TicketLines", u"Data"));
        transaction.commit();
    }
    m_db.ticket().refresh();
}

int ScaleFiles::ReadOperatorsFile() {
    const QString path = pathToRead(int(ScaleFileKind::Operators));
    const std::vector<OperatorFileItem> items =
        DecodeOperatorsFile(readWholeFile(path), m_page, QFileInfo(path).fileName());
    const QSqlDatabase db = m_db.connection();
    int updated = 0;
    {
        Transaction transaction(db);
        OperatorWrites update(db);
        // Each record updates the operator with its key. updated sums what store reports for each
        // record, and that sum is returned.
        for (const OperatorFileItem& item : items)
            updated +=
                update.store(qlonglong(item.key), fitted(item.password, u"Salesmen", u"Password"),
                             fitted(item.name, u"Salesmen", u"Name"));
        transaction.commit();
    }
    m_db.salesmen().refresh();
    return updated;
}

int ScaleFiles::ReadKeypadFile(const QString& source, const QString& cardKeypad) {
    const QString path = pathToRead(int(ScaleFileKind::Keypad));
    const std::vector<int32_t> plus =
        DecodeKeypadFile(readWholeFile(path), QFileInfo(path).fileName());
    const QSqlDatabase db = m_db.connection();

    // From the card, an empty name takes the dataset's current row or else the first keypad, and a
    // name that matches no keypad throws. From a scale, its Keypad setting is looked up, and a
    // missing or unknown name falls back to the first keypad.
    int keypad = 0;
    if (source == MemoryCardSource()) {
        if (cardKeypad.isEmpty()) {
            // The card dialog makes its chosen keypad the current row of the list.
            const KeypadsDataSet& keypads = m_db.keypads();
            keypad = keypads.currentRow() >= 0
                         ? keypads.value(keypads.currentRow(), KeypadsDataSet::ID).toInt()
                         : firstKeypad(db);
        } else if (const auto id = keypadIdByName(db, cardKeypad)) {
            keypad = *id;
        } else {
            throw DataError(LangText(u"Text", u"KeypadNotFound", u"Keypad not found") +
                            QStringLiteral(": ") + cardKeypad);
        }
    } else {
        const QString name = scaleSettingOf(db, u"Keypad", source);
        const auto id = name.isEmpty() ? std::nullopt : keypadIdByName(db, name);
        keypad = id ? *id : firstKeypad(db);
    }

    {
        Transaction transaction(db);
        KeyWrites keys(db);
        for (size_t i = 0; i < plus.size(); ++i) {
            // IDs follow the keypad-times-100 scheme WriteKeypadFile reads: keypad 3 at index 0
            // gives ID 301.
            const qlonglong id = qlonglong(keypad) * 100 + qlonglong(i) + 1;
            // A keypad short of its 33 rows gets the missing ones rather than losing keys.
            keys.store(id, plus[i]);
        }
        transaction.commit();
    }
    m_db.keys().refresh();
    // Returns the ID of the keypad the keys were stored under.
    return keypad;
}

namespace {

// A totals record as its row holds it, in the columns the import compares: PLU, the
// time of the last sale (the scale's own clock) and the four quantities.
using TotalsKey = std::tuple<qlonglong, QString, double, qlonglong, double, qlonglong>;

// Named views of a TotalsKey, used when a row is inserted.
struct TotalsRow {
    TotalsKey key;
    double day() const { return std::get<2>(key); }
    int dayCount() const { return int(std::get<3>(key)); }
    double month() const { return std::get<4>(key); }
    int monthCount() const { return int(std::get<5>(key)); }
    const QString& last() const { return std::get<1>(key); }
};

TotalsRow totalsRow(const TotalsFileRecord& r) {
    // 1500 in a weight record becomes 1.5, while counts keep their value. The time is formatted
    // the way the database holds it, so it compares equal as text with stored rows.
    const double scaleBy = r.byCount ? 1.0 : 1000.0; // grams to kilograms
    return {TotalsKey{r.plu, r.last.toString(schema::dateTimeFormat()),
                      double(r.dayQuantity) / scaleBy, r.dayTransactions,
                      double(r.monthQuantity) / scaleBy, r.monthTransactions}};
}

struct Matches {
    // Per distinct record: how many stored rows hold it, and how many of the file's copies have
    // been matched so far.
    int stored = 0; // rows of the address holding the record
    int used = 0;   // records of the file matched to them so far
};

// Counts, for each record asked about, the rows of the address that hold it: one pass
// over the address's rows, whatever the number of records.
void countStoredTotals(const QSqlDatabase& db, const QString& ip,
                       std::map<TotalsKey, Matches>& matches) {
    // Stored rows whose key is not in matches are ignored. Keys compare exactly, doubles included,
    // so a stored quantity must equal the converted one to match.
    forEachStoredTotals(db, ip, [&](const TotalsMatch& t) {
        const auto found = matches.find(
            TotalsKey{t.plu, t.last, t.dayWeight, t.dayCount, t.monthWeight, t.monthCount});
        if (found != matches.end())
            ++found->second.stored;
    });
}

} // namespace

TotalsImportResult ScaleFiles::ImportTotalsFile(const QString& source, const QString& givenPath,
                                                const QDateTime& readTime) {
    // With an empty path, the totals file is found by kind in the folder.
    const QString path = givenPath.isEmpty() ? pathToRead(int(ScaleFileKind::Totals)) : givenPath;
    const std::vector<TotalsFileRecord> records =
        DecodeTotalsFile(readWholeFile(path), QFileInfo(path).fileName());
    const QSqlDatabase db = m_db.connection();
    // Every row added by this import is stamped with readTime, or with the current time when
    // readTime is invalid.
    const QVariant read =
        schema::toDbDateTime(readTime.isValid() ? readTime : QDateTime::currentDateTime());
    const QString weight = WeightTypeText();
    const QString count = CountTypeText();
    TotalsImportResult result;
    {
        Transaction transaction(db);
        // From the card, the Scales column takes the card's source text; otherwise it takes the
        // scale's Name setting for that address.
        const QString scale =
            source == MemoryCardSource() ? MemoryCardSource() : scaleSettingOf(db, u"Name", source);
        const QString scales = fitted(scale, u"Totals", u"Scales");
        const QString ip = fitted(source, u"Totals", u"IP");
        GoodsNames names(db);
        TotalsWrites insert(db);
        // A record is already stored when a row of the same address holds the same PLU,
        // time of the last sale and quantities. Records repeated inside the file are each
        // the scale's own, so each is matched to a row of its own: a file read again adds
        // nothing, and no record of one reading is lost.
        std::vector<TotalsRow> rows;
        rows.reserve(records.size());
        std::map<TotalsKey, Matches> matches;
        for (const TotalsFileRecord& r : records) {
            rows.push_back(totalsRow(r));
            // operator[] creates a zero entry for every distinct record before stored rows are
            // counted, so the single pass knows which keys to look for.
            matches[rows.back().key];
        }
        countStoredTotals(db, ip, matches);
        for (size_t i = 0; i < records.size(); ++i) {
            const TotalsFileRecord& r = records[i];
            const TotalsRow& row = rows[i];
            Matches& m = matches[row.key];
            // A file holding record X twice, against one stored X, counts the first as already
            // stored and adds the second. Reading the same file again finds two stored copies and
            // adds nothing.
            if (m.used < m.stored) {
                ++m.used;
                ++result.alreadyStored;
                continue;
            }
            // The name is the PLU's current goods name, cut to the Totals Name column.
            insert.insert({scales, ip, fitted(names.nameOf(r.plu), u"Totals", u"Name"),
                           r.byCount ? count : weight,
                           TotalsMatch{r.plu, row.last(), row.day(), row.dayCount(), row.month(),
                                       row.monthCount()},
                           read});
            ++result.added;
        }
        transaction.commit();
    }
    m_db.totals().refresh();
    return result;
}

QString TotalsAlreadyStoredText(int count) {
    // %1 takes the count of records that were skipped.
    return LangText(u"Text", u"TotalsAlreadyStored",
                    u"Totals records already stored, not added again: %1")
        .arg(count);
}

} // namespace dm
