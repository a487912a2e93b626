#include "pricelist/goodsimport.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "db/backups.h"
#include "db/database.h"
#include "db/datasets.h"
#include "db/goodsqueries.h"
#include "db/schema.h"
#include "editors/goodschecks.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace dm {

namespace {

using F = ProductsDataSet::Column;

// ---- the goods as they were ----------------------------------------------------------------

struct StoredGoods {
    QVariantList record; // the ProductsDataSet fields in order
};

struct StoredGoodsList {
    QList<QVariantList> rows;         // every row
    QHash<qint64, StoredGoods> byPlu; // one row of each PLU
    int count() const { return int(rows.size()); }
};

StoredGoodsList readStoredGoods(const QSqlDatabase& db) {
    StoredGoodsList stored;
    stored.rows = readAllGoods(db);
    for (const QVariantList& record : std::as_const(stored.rows))
        stored.byPlu.insert(record[F::PLU].toLongLong(), {record});
    return stored;
}

// ---- the cells of a row --------------------------------------------------------------------

// What the name field holds; a longer name from a list is cut there, as the field would
// cut it on entry.
int nameLimit() {
    const schema::Table* t = schema::table(u"Products");
    const schema::Column* c = t ? t->column(u"RVTName") : nullptr;
    return c ? c->textLimit() : 0;
}

QString cellText(const PriceListRow& row, GoodsColumn column) {
    const std::optional<QString>& cell = row.cell(column);
    return cell ? *cell : QString();
}

// A goods record made of a row's cells over the stored record it updates (or an empty
// one), with the faults of the cells that cannot be read.
class RowReader {
public:
    RowReader(const ColumnMap& map, GoodsImportMode mode, const StoredGoodsList& stored)
        : m_map(map), m_mode(mode), m_stored(stored), m_typeWords(currentTypeWords()),
          m_nameLimit(nameLimit()) {}

    struct Result {
        std::optional<qint64> plu;
        const StoredGoods* matched = nullptr; // the stored goods of the same PLU
        QVariantList record;
        QList<RefusedRow> faults;
    };

    Result read(const PriceListRow& row) const {
        Result r;
        const auto fault = [&](GoodsColumn c, const QString& reason) {
            r.faults.append({row.row, cellText(row, c), reason});
        };
        const QString pluText = cellText(row, GoodsColumn::Plu);
        if (pluText.trimmed().isEmpty())
            fault(GoodsColumn::Plu, LangText(u"PriceList", u"NoPlu", u"no PLU"));
        else if (!(r.plu = PluFromCell(pluText)))
            fault(GoodsColumn::Plu, LangText(u"Text", u"IncorrectPLU", u"Incorrect PLU"));

        if (r.plu)
            if (const auto it = m_stored.byPlu.constFind(*r.plu); it != m_stored.byPlu.cend())
                r.matched = &*it;
        // A merge changes the matched goods in the list's columns only; anything else is
        // a new row.
        if (m_mode == GoodsImportMode::Merge && r.matched)
            r.record = r.matched->record;
        else
            r.record = {QVariant(), QVariant(), QString(), QString(), QString(), QVariant()};
        r.record[F::PLU] = r.plu ? QVariant(qlonglong(*r.plu)) : QVariant();

        if (m_map.has(GoodsColumn::Name)) {
            const QString name = cellText(row, GoodsColumn::Name).trimmed();
            r.record[F::RVTName] = m_nameLimit > 0 ? name.left(m_nameLimit) : name;
        }
        if (m_map.has(GoodsColumn::Type)) {
            // An empty type is the weight word, as the grid makes it.
            const QString text = cellText(row, GoodsColumn::Type);
            if (text.trimmed().isEmpty())
                r.record[F::Type] = m_typeWords.weightWord();
            else if (const std::optional<GoodsKind> kind = KindFromCell(text))
                r.record[F::Type] =
                    *kind == GoodsKind::Weight ? m_typeWords.weightWord() : m_typeWords.countWord();
            else
                fault(GoodsColumn::Type,
                      LangText(u"PriceList", u"IncorrectType", u"Incorrect type"));
        }
        if (m_map.has(GoodsColumn::Price)) {
            if (const std::optional<qint64> hundredths =
                    PriceFromCell(cellText(row, GoodsColumn::Price)))
                r.record[F::Price] = PriceTextFromHundredths(*hundredths, m_locale);
            else
                fault(GoodsColumn::Price, LangText(u"Text", u"IncorrectPrice", u"Incorrect price"));
        }
        if (m_map.has(GoodsColumn::Barcode)) {
            const QString barcode = cellText(row, GoodsColumn::Barcode).trimmed();
            r.record[F::Barcode] = barcode.isEmpty() ? QVariant() : QVariant(barcode);
        }
        return r;
    }

private:
    const ColumnMap& m_map;
    GoodsImportMode m_mode;
    const StoredGoodsList& m_stored;
    const TypeWords& m_typeWords;
    QLocale m_locale;
    int m_nameLimit;
};

// ---- repeats within the list ---------------------------------------------------------------

// The first row of each PLU and barcode of the list: a later row that repeats one is
// refused, whatever became of the first.
class ListRepeats {
public:
    void check(const PriceListRow& row, const RowReader::Result& read, QList<RefusedRow>& faults) {
        if (read.plu) {
            const auto it = m_plus.constFind(*read.plu);
            if (it == m_plus.cend())
                m_plus.insert(*read.plu, row.row);
            else
                faults.append(
                    {row.row, cellText(row, GoodsColumn::Plu),
                     LangText(u"PriceList", u"PluRepeated", u"the PLU is already in row %1")
                         .arg(*it)});
        }
        if (!row.cell(GoodsColumn::Barcode))
            return;
        const QString barcode = read.record[F::Barcode].toString();
        if (barcode.isEmpty())
            return;
        const auto it = m_barcodes.constFind(barcode);
        if (it == m_barcodes.cend())
            m_barcodes.insert(barcode, row.row);
        else
            faults.append(
                {row.row, cellText(row, GoodsColumn::Barcode),
                 LangText(u"PriceList", u"BarcodeRepeated", u"the barcode is already in row %1")
                     .arg(*it)});
    }

private:
    QHash<qint64, int> m_plus;
    QHash<QString, int> m_barcodes;
};

// ---- the table as the import leaves it ----------------------------------------------------

// Every goods row of the table as the import has left it so far, by PLU and by barcode:
// the checks find the other rows of a PLU or barcode here instead of asking the database
// twice for every row.
class GoodsIndex final : public GoodsLookup {
public:
    void add(qint64 id, const QVariantList& record) {
        m_plus[record[F::PLU].toLongLong()].append(id);
        if (const QString barcode = record[F::Barcode].toString(); !barcode.isEmpty())
            m_barcodes[barcode].append(id);
    }
    void remove(qint64 id, const QVariantList& record) {
        m_plus[record[F::PLU].toLongLong()].removeOne(id);
        if (const QString barcode = record[F::Barcode].toString(); !barcode.isEmpty())
            m_barcodes[barcode].removeOne(id);
    }

    bool pluTaken(qint64 plu, qint64 id) override {
        const auto it = m_plus.constFind(plu);
        return it != m_plus.cend() && heldByOther(*it, id);
    }
    bool barcodeTaken(const QString& barcode, qint64 id) override {
        const auto it = m_barcodes.constFind(barcode);
        return it != m_barcodes.cend() && heldByOther(*it, id);
    }

private:
    static bool heldByOther(const QList<qint64>& ids, qint64 id) {
        return std::any_of(ids.cbegin(), ids.cend(), [id](qint64 other) { return other != id; });
    }

    QHash<qint64, QList<qint64>> m_plus;
    QHash<QString, QList<qint64>> m_barcodes;
};

// ---- the goods checks' messages as refused rows --------------------------------------------

// The values a record held when the checks saw it, as their messages name them.
struct CheckedValues {
    QString plu;
    QString price;
    QString barcode;
};

CheckedValues checkedValues(const QVariantList& record) {
    const auto text = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
    return {QString::number(record[F::PLU].toLongLong()), text(record[F::Price]),
            text(record[F::Barcode])};
}

// Each message of the checks reads "<what is wrong>: <value>[ <more>]"; a refused row
// names the list's cell instead of the value the checks saw (the price in its stored
// form, say), and keeps what is wrong and the more.
class CheckFaults {
public:
    CheckFaults()
        : m_kinds{{LangText(u"Text", u"IncorrectPrice", u"Incorrect price"), GoodsColumn::Price},
                  {LangText(u"Text", u"PLUExists", u"PLU exists"), GoodsColumn::Plu},
                  {LangText(u"Text", u"IncorrectPLU", u"Incorrect PLU"), GoodsColumn::Plu},
                  {LangText(u"Text", u"BarcodeExists", u"Barcode exists"), GoodsColumn::Barcode},
                  {LangText(u"Text", u"IncorrectBarcode", u"Incorrect barcode"),
                   GoodsColumn::Barcode}} {}

    void add(const PriceListRow& row, const QStringList& messages, const CheckedValues& seen,
             QList<RefusedRow>& faults) const {
        for (const QString& message : messages)
            faults.append(fault(row, message, seen));
    }

private:
    struct Kind {
        QString what;
        GoodsColumn column;
    };

    RefusedRow fault(const PriceListRow& row, const QString& message,
                     const CheckedValues& seen) const {
        for (const Kind& kind : m_kinds) {
            const QString& value = kind.column == GoodsColumn::Price ? seen.price
                                   : kind.column == GoodsColumn::Plu ? seen.plu
                                                                     : seen.barcode;
            const QString head = kind.what + QStringLiteral(": ") + value;
            if (!message.startsWith(head))
                continue;
            const std::optional<QString>& cell = row.cell(kind.column);
            return {row.row, cell ? *cell : value, kind.what + message.mid(head.size())};
        }
        return {row.row, QString(), message};
    }

    QList<Kind> m_kinds;
};

// ---- comparing and writing -----------------------------------------------------------------

QString plainText(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

// Whether a checked record says something else than the stored one: the type by its
// kind (a word of another language means the same), the price by its amount.
bool differs(const QVariantList& stored, const QVariantList& now, const TypeWords& words,
             const QLocale& locale) {
    if (plainText(stored[F::RVTName]) != plainText(now[F::RVTName]) ||
        plainText(stored[F::Barcode]) != plainText(now[F::Barcode]))
        return true;
    const QString oldType = plainText(stored[F::Type]);
    const QString newType = plainText(now[F::Type]);
    const GoodsType oldKind = words.kindOf(oldType);
    if (oldKind == GoodsType::Unknown ? oldType != newType : oldKind != words.kindOf(newType))
        return true;
    const QString oldPrice = plainText(stored[F::Price]);
    const QString newPrice = plainText(now[F::Price]);
    const std::optional<int64_t> oldAmount = PriceHundredths(oldPrice, locale);
    return oldAmount ? oldAmount != PriceHundredths(newPrice, locale) : oldPrice != newPrice;
}

// A merge writes the list's columns only.
QList<int> mergedFields(const ColumnMap& map) {
    static const struct {
        GoodsColumn column;
        F field;
    } columns[] = {{GoodsColumn::Name, F::RVTName},
                   {GoodsColumn::Type, F::Type},
                   {GoodsColumn::Price, F::Price},
                   {GoodsColumn::Barcode, F::Barcode}};
    QList<int> fields;
    for (const auto& c : columns)
        if (map.has(c.column))
            fields << c.field;
    return fields;
}

} // namespace

QString RefusedRowText(const RefusedRow& refused) {
    if (refused.value.isEmpty())
        return LangText(u"PriceList", u"RefusedRowNoValue", u"row %1: %2")
            .arg(QString::number(refused.row), refused.reason);
    return LangText(u"PriceList", u"RefusedRow", u"row %1: %2: %3")
        .arg(QString::number(refused.row), refused.value, refused.reason);
}

GoodsImportReport ImportGoods(Database& db, const QList<PriceListRow>& rows, const ColumnMap& map,
                              const GoodsImportOptions& options) {
    if (!map.has(GoodsColumn::Plu))
        throw DataError(
            LangText(u"PriceList", u"NoPluColumn", u"The price list has no PLU column"));
    const QSqlDatabase connection = db.connection();
    const bool replace = options.mode == GoodsImportMode::Replace;

    GoodsImportReport report;
    // The goods replaced are gone from the database, so they can only be had back from a
    // copy of it; without one nothing is replaced.
    if (replace && !options.dryRun)
        report.backup = BackupDatabase(db.path());

    const int total = int(rows.size());
    const auto progress = [&](int done) {
        if (options.progress)
            options.progress(done, total);
    };
    progress(0);

    const QLocale locale;
    const TypeWords& words = currentTypeWords();
    bool committed = false;
    {
        // Every row is written as it passes, so that the checks of the later rows see it;
        // what may not stay is rolled back at the end.
        Transaction transaction(connection);
        const StoredGoodsList stored = readStoredGoods(connection);
        GoodsIndex index;
        GoodsWrites writer(connection, mergedFields(map));
        if (replace)
            writer.removeAll();
        else
            for (const QVariantList& record : stored.rows)
                index.add(record[F::ID].toLongLong(), record);
        GoodsChecks checks(connection, locale);
        checks.setLookup(&index);
        const RowReader reader(map, options.mode, stored);
        const CheckFaults checkFaults;
        ListRepeats repeats;
        int storedKept = 0; // stored goods the list names again (replace)

        for (int i = 0; i < total; ++i) {
            const PriceListRow& row = rows[i];
            RowReader::Result r = reader.read(row);
            repeats.check(row, r, r.faults);
            if (r.faults.isEmpty()) {
                const QString price = r.record[F::Price].toString(); // before the checks' form
                const QStringList failed = checks.check(r.record);
                if (!failed.isEmpty()) {
                    CheckedValues seen = checkedValues(r.record);
                    seen.price = price;
                    checkFaults.add(row, failed, seen, r.faults);
                }
            }
            if (!r.faults.isEmpty()) {
                report.refused += r.faults;
            } else if (!r.matched || replace) {
                writer.insert(r.record);
                // A row of this import has no ID of its own here; a negative one is none
                // of the table's.
                index.add(-1 - qint64(i), r.record);
                if (!r.matched) {
                    ++report.added;
                } else {
                    ++storedKept;
                    report.updated += differs(r.matched->record, r.record, words, locale);
                }
            } else if (differs(r.matched->record, r.record, words, locale)) {
                writer.update(r.record);
                const qint64 id = r.record[F::ID].toLongLong();
                index.remove(id, r.matched->record);
                index.add(id, r.record);
                ++report.updated;
            }
            if ((i + 1) % 1000 == 0 && i + 1 < total)
                progress(i + 1);
        }
        if (replace)
            report.removed = stored.count() - storedKept;

        if (!options.dryRun && (report.refused.isEmpty() || options.skipRefused)) {
            transaction.commit();
            committed = true;
        }
    }
    if (total > 0)
        progress(total);
    report.written = committed && report.added + report.updated + report.removed > 0;
    // A replace writes every row anew, under new keys, even where nothing changed.
    if (report.written || (committed && replace))
        db.products().refresh();
    return report;
}

} // namespace dm
