/*
 * Implements the keypad page's logic over the Keys, Keypads and Products datasets. keyRow finds a
 * key's row, first at its expected position and then by scanning for its ID, and both keypadPlus
 * and setKey go through it. Clearing, filling, autofilling and adding keypads each run inside
 * inTransaction, which commits when the work returns and otherwise refreshes the touched datasets
 * before rethrowing. The caption and name-line helpers look goods up by PLU. The drag helpers turn
 * a dragged goods row into compact JSON and read it back, refusing any payload of another shape.
 */
#include "editors/keypadeditor.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "db/database.h"
#include "db/datasets.h"
#include "db/keysqueries.h"
#include "editors/goodschecks.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace dm {

namespace {

const QString kID = QStringLiteral("ID");
const QString kPLU = QStringLiteral("PLU");

// Runs work in one transaction; on failure the datasets it touched are read again, as
// their rows changed with each write that the rollback undid.
template <typename Work>
auto inTransaction(Database& db, std::initializer_list<DataSet*> touched, Work work) {
    // The commit is reached only after work returns. If work or the commit throws, control goes to
    // the catch below and t is never committed.
    try {
        Transaction t(db.connection());
        auto result = work();
        t.commit();
        return result;
    } catch (...) {
        // Each touched dataset is read again so its rows match the database. A UserError from one
        // refresh is swallowed so that the original exception is the one rethrown.
        for (DataSet* ds : touched) {
            try {
                ds->refresh();
            } catch (const UserError&) {
                // The first error is the one to report.
            }
        }
        throw;
    }
}

// The fallback for keyRow: a linear scan that returns the first row carrying id, or -1.
int rowWithId(const KeysDataSet& keys, qint64 id) {
    for (int r = 0; r < keys.recordCount(); ++r)
        if (keys.value(r, KeysDataSet::ID).toLongLong() == id)
            return r;
    return -1;
}

} // namespace

int keyRow(const KeysDataSet& keys, int keypad, int key) {
    // Keypads below 1 and keys outside 1..33 have no row.
    if (keypad < 1 || key < 1 || key > kKeypadKeys)
        return -1;
    const qint64 id = keyId(keypad, key);
    // Example: keypad 2, key 5 gives ID 205 and position 33 * 1 + 4 = 37. If row 37 holds ID 205
    // it is used at once; otherwise the whole table is scanned.
    const qint64 position = qint64(kKeypadKeys) * (keypad - 1) + (key - 1);
    if (position < keys.recordCount()) {
        const QVariant v = keys.value(int(position), KeysDataSet::ID);
        // Checking the ID keeps a table that is short of rows from handing back another key's row.
        if (v.isValid() && v.toLongLong() == id)
            return int(position);
    }
    return rowWithId(keys, id);
}

KeypadPlus keypadPlus(const KeysDataSet& keys, int keypad) {
    KeypadPlus plus{};
    for (int n = 1; n <= kKeypadKeys; ++n) {
        const int row = keyRow(keys, keypad, n);
        const QVariant v = row < 0 ? QVariant() : keys.value(row, KeysDataSet::PLU);
        // A missing row, an invalid value and a non-positive PLU all become 0.
        const qint64 plu = v.isValid() ? v.toLongLong() : 0;
        plus[n - 1] = plu > 0 ? plu : 0;
    }
    return plus;
}

QString keyCaption(qint64 plu) {
    return plu > 0 ? QString::number(plu) : QString();
}

QString keyGoodsName(qint64 plu, const ProductsDataSet& goods) {
    if (plu <= 0)
        return QString();
    return goods.lookup(kPLU, plu, QStringLiteral("RVTName")).toString();
}

QString keyNotSetLine(int key) {
    return LangText(u"Keys", u"KeyLineNotSet", u"Key %1: %2")
        .arg(QString::number(key), LangText(u"Keys", u"NotSet", u"Item not set"));
}

QString keyGoodsLine(int key, qint64 plu, const QString& name) {
    return LangText(u"Keys", u"KeyLine", u"Key %1: PLU %2 %3")
        .arg(QString::number(key), QString::number(plu), name)
        .trimmed();
}

QString keyNameLine(int key, qint64 plu, const ProductsDataSet& goods) {
    if (plu <= 0)
        return keyNotSetLine(key);
    // Looking up the PLU column itself is a pure existence test: an invalid result means no goods
    // carry this PLU.
    if (!goods.lookup(kPLU, plu, kPLU).isValid())
        return LangText(u"Keys", u"KeyLineNotFound", u"Key %1: PLU %2 (%3)")
            .arg(QString::number(key), QString::number(plu),
                 LangText(u"Keys", u"NotFOund", u"Item not found"));
    return keyGoodsLine(key, plu, keyGoodsName(plu, goods));
}

QString shownKeypadNameLine(qint64 key1Plu, const ProductsDataSet& goods) {
    // Unlike keyNameLine, a PLU that no goods carry also gives the not-set line here.
    if (key1Plu <= 0 || !goods.lookup(kPLU, key1Plu, kPLU).isValid())
        return keyNotSetLine(1);
    return keyNameLine(1, key1Plu, goods);
}

bool setKey(KeysDataSet& keys, int keypad, int key, qint64 plu) {
    const int row = keyRow(keys, keypad, key);
    if (row < 0)
        return false;
    keys.post(row, {{kPLU, plu}});
    return true;
}

namespace {

void clearKeys(KeysDataSet& keys, int keypad) {
    for (int n = 1; n <= kKeypadKeys; ++n)
        setKey(keys, keypad, n, 0);
}

int fillKeys(KeysDataSet& keys, ProductsDataSet& goods, int keypad) {
    // With 40 goods, keys 1..33 are bound. With 5 goods, keys 1..5 are bound and keys 6..33 keep
    // their PLUs.
    const int available = std::min(goods.recordCount(), kKeypadKeys);
    for (int n = 1; n <= available; ++n)
        setKey(keys, keypad, n, goods.value(n - 1, ProductsDataSet::PLU).toLongLong());
    if (available > 0)
        goods.setCurrentRow(std::min(available, goods.recordCount() - 1));
    return available;
}

} // namespace

void clearKeypad(Database& db, int keypad) {
    inTransaction(db, {&db.keys()}, [&] {
        clearKeys(db.keys(), keypad);
        // The 0 exists only because inTransaction stores work's result in a variable, so work
        // cannot return void.
        return 0;
    });
}

int fillKeypad(Database& db, int keypad) {
    return inTransaction(db, {&db.keys()},
                         [&] { return fillKeys(db.keys(), db.products(), keypad); });
}

int autofillKeypad(Database& db, int keypad) {
    return inTransaction(db, {&db.keys()}, [&] {
        // The clear and the fill share one transaction, so a failure in the fill also undoes the
        // clear.
        clearKeys(db.keys(), keypad);
        return fillKeys(db.keys(), db.products(), keypad);
    });
}

int addKeypad(Database& db) {
    return inTransaction(db, {&db.keypads(), &db.keys()}, [&] {
        const qint64 highest = highestKeypadId(db.connection());
        if (highest >= kMaxKeypad)
            throw UserError(LangText(u"Keys", u"NoMoreKeypads",
                                     u"No more keypads can be added: the last number is 255"));
        // If the highest ID is 7, the new keypad is 8. A result of 0 or below gives keypad 1.
        const int keypad = int(std::max<qint64>(highest, 0) + 1);
        KeysDataSet& keys = db.keys();
        for (int n = 1; n <= kKeypadKeys; ++n) {
            // Rows left over from a keypad removed outside the program start empty too.
            const int row = rowWithId(keys, keyId(keypad, n));
            if (row >= 0)
                keys.post(row, {{kPLU, 0}});
            else
                keys.append({{kID, keyId(keypad, n)}, {kPLU, 0}});
        }
        // The keypad row last: it becomes the current keypad, whose keys are then there.
        const QString name =
            LangText(u"Misc", u"Keypad", u"Keypad") + u' ' + QString::number(keypad);
        db.keypads().append({{kID, keypad}, {QStringLiteral("Name"), name}});
        return keypad;
    });
}

// ---- drag payload --------------------------------------------------------------------------

QString goodsDragMimeType() {
    return QStringLiteral("application/x-datamanager-goods");
}

QByteArray goodsDragPayload(const DraggedGoods& goods) {
    QJsonObject o;
    // JSON numbers are doubles, so the reader checks that the PLU is integral and within range.
    o.insert(QStringLiteral("plu"), double(goods.plu));
    // An invalid or null name is written as JSON null, which the reader turns back into a null
    // QVariant.
    o.insert(QStringLiteral("name"), goods.name.isValid() && !goods.name.isNull()
                                         ? QJsonValue(goods.name.toString())
                                         : QJsonValue(QJsonValue::Null));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<DraggedGoods> readGoodsDragPayload(const QByteArray& bytes) {
    // A PLU and a name of at most a few dozen characters; anything far larger is not ours.
    if (bytes.isEmpty() || bytes.size() > 4096)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue plu = o.value(QStringLiteral("plu"));
    const QJsonValue name = o.value(QStringLiteral("name"));
    if (!plu.isDouble())
        return std::nullopt;
    const double p = plu.toDouble();
    // Rejects NaN, infinities, fractions such as 12.5, negatives and values above kMaxPlu.
    if (!std::isfinite(p) || p != std::floor(p) || p < 0 || p > double(kMaxPlu))
        return std::nullopt;
    DraggedGoods g;
    g.plu = qint64(p);
    // A missing "name" key yields an undefined value, which is neither a string nor null, so the
    // payload is refused.
    if (name.isString())
        g.name = name.toString();
    else if (!name.isNull())
        return std::nullopt;
    return g;
}

} // namespace dm
