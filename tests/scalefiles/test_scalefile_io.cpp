/*
 * Integration tests for `ScaleFiles`, which moves goods, ticket lines, operators, keypads and
 * totals between the database datasets and scale files in an `Export` folder. Each test runs on a
 * fresh template database from `TemplateDbTest`, with a code page selected and goods checks wired
 * to a collecting notifier. Writers are compared with golden bytes, and readers are checked by
 * round trips and by import rules: refusal messages, which rows are replaced, which keypad
 * receives a file, and when totals count as already stored. Broken files and database writes that
 * fail midway must leave the whole `dump()` unchanged. Lookup and writing of a file whose name
 * differs only in letter case are also covered.
 */
#include "app/errors.h"
#include "app/notifier.h"
#include "editors/goodschecks.h"
#include "scalefiles/goodsfile.h"
#include "scalefiles/keypadfile.h"
#include "scalefiles/operatorsfile.h"
#include "scalefiles/scalefileio.h"
#include "scalefiles/scalefilenames.h"
#include "scalefiles/ticketfile.h"
#include "scalefiles/totalsfile.h"
#include "testsupport.h"

#include "scalefiletestdb.h"

#include <QDir>
#include <QThread>

using namespace dm;
using dm::test::readFile;
using dm::test::writeFile;

namespace {

// Unlike the codec test's version, a missing fixture is reported through `EXPECT_TRUE` with the
// file name.
QByteArray golden(const char* name) {
    QFile f(test::testDataDir() + QStringLiteral("/scalefiles/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Builds a row keyed by column name for `ProductsDataSet::append`. Type and price are given as
// text, as a user would enter them under the current language and locale.
QVariantMap goodsRow(int plu, const QString& name, const QString& type, const QString& price,
                     const QString& barcode = {}) {
    return {{QStringLiteral("PLU"), plu},
            {QStringLiteral("RVTName"), name},
            {QStringLiteral("Type"), type},
            {QStringLiteral("Price"), price},
            {QStringLiteral("Barcode"), barcode}};
}

class ScaleFilesTest : public test::TemplateDbTest {
protected:
    // Goods checks report to `gate`, so tests can assert that appended rows raised no complaint.
    void SetUp() override {
        TemplateDbTest::SetUp();
        page.select(1049);
        exportDir = filePath(QStringLiteral("Export"));
        QDir().mkpath(exportDir);
        InstallGoodsChecks(db, gate);
    }

    // A new `ScaleFiles` is built on each call from the current `page`, so a page change affects
    // every later call.
    ScaleFiles files() { return ScaleFiles(db, exportDir, page); }
    QString exported(ScaleFileKind kind) {
        return QDir(exportDir).filePath(CanonicalScaleFileName(kind));
    }
    // Loads the Russian language file and sets the default locale, so type words and number
    // formats follow Russian. The code page stays as selected in `SetUp`.
    void useRussian() {
        currentLanguageFile().open(test::stagedProgramFolder() + QStringLiteral("/Languages/RUS"));
        QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
    }
    // Key IDs are `id * 100 + k` for k from 1 to 33; `keypadPlus` and the `UPDATE` statements
    // below rely on this scheme. The refreshes make the datasets see rows inserted by raw SQL.
    void addKeypad(int id, const QString& name) {
        exec(QStringLiteral("INSERT INTO KeyPads (ID, Name) VALUES (%1, '%2')").arg(id).arg(name));
        for (int k = 1; k <= 33; ++k)
            exec(QStringLiteral("INSERT INTO Keys (ID, PLU) VALUES (%1, 0)").arg(id * 100 + k));
        db.keypads().refresh();
        db.keys().refresh();
    }
    // Returns the 33 PLUs in key order, so keypads can be compared as whole lists.
    QList<qlonglong> keypadPlus(int id) {
        QList<qlonglong> plus;
        for (int k = 1; k <= 33; ++k)
            plus << db.keys()
                        .lookup(QStringLiteral("ID"), id * 100 + k, QStringLiteral("PLU"))
                        .toLongLong();
        return plus;
    }

    ScaleCodePage page;
    QString exportDir;
    CollectingNotifier gate;
};

} // namespace

TEST_F(ScaleFilesTest, GoodsFileMatchesTheExamples) {
    db.products().append(
        goodsRow(1, QStringLiteral("AB"), QStringLiteral("weight"), QStringLiteral("12.34")));
    EXPECT_EQ(readFile(files().WriteGoodsFile()), golden("goods_plu1_ab.dat"));

    // Under the Russian language and locale: a Cyrillic name, the count word, 9999.99.
    db.products().remove(0);
    useRussian();
    db.products().append(goodsRow(258, QStringLiteral("Сыр"), QStringLiteral("штучный"),
                                  QStringLiteral("9999,99"), QStringLiteral("4600000000000")));
    // An empty notifier shows that the checks accepted the Russian type word and the comma price.
    EXPECT_TRUE(gate.messages().isEmpty()) << gate.messages().join(u'\n').toStdString();
    EXPECT_EQ(readFile(files().WriteGoodsFile()).toHex(' '),
              golden("goods_plu258_cyrillic.dat").toHex(' '));

    // An empty goods list gives an empty file.
    db.products().remove(0);
    EXPECT_EQ(readFile(files().WriteGoodsFile()).size(), 0);
}

// The file follows the visible list: sorted by PLU descending, with PLU 2 filtered out. Writing
// must not move the current row.
TEST_F(ScaleFilesTest, GoodsFileFollowsTheListAndTheLanguage) {
    ProductsDataSet& goods = db.products();
    goods.append(goodsRow(1, QStringLiteral("A"), QStringLiteral("weight"), QStringLiteral("1")));
    goods.append(goodsRow(2, QStringLiteral("B"), QStringLiteral("count"), QStringLiteral("2")));
    goods.append(goodsRow(3, QStringLiteral("C"), QStringLiteral("весовой"), QStringLiteral("3")));
    goods.setSortField(QStringLiteral("PLU"), Qt::DescendingOrder);
    goods.setFilter([](const QVariantList& r) { return r[ProductsDataSet::PLU].toInt() != 2; });
    goods.setCurrentRow(1);

    const QByteArray bytes = readFile(files().WriteGoodsFile());
    // Two records, each with a one-character name.
    ASSERT_EQ(bytes.size(), 2 * (53 + 1));
    EXPECT_EQ(uint8_t(bytes[0]), 3); // PLU 3 first, PLU 2 filtered out
    EXPECT_EQ(uint8_t(bytes[6]), 2); // another language's weight word is count
    EXPECT_EQ(uint8_t(bytes[54]), 1);
    // PLU 1 with type "weight" is written with type byte 0.
    EXPECT_EQ(uint8_t(bytes[54 + 6]), 0);
    EXPECT_EQ(goods.currentRow(), 1);
}

TEST_F(ScaleFilesTest, GoodsRoundTripUnderRussian) {
    useRussian();
    ProductsDataSet& goods = db.products();
    goods.append(goodsRow(5, QStringLiteral("Колбаса «Докторская»"), QStringLiteral("весовой"),
                          QStringLiteral("1 234,5"), QStringLiteral("4607001234567")));
    goods.append(
        goodsRow(6, QStringLiteral("Хлеб"), QStringLiteral("штучный"), QStringLiteral("45")));
    // Columns before `PLU` are left out of the comparison; the rest must come back unchanged.
    QList<QVariantList> before;
    for (int row = 0; row < goods.recordCount(); ++row)
        before << goods.record(row).mid(ProductsDataSet::PLU);
    files().WriteGoodsFile();

    CollectingNotifier notifier;
    const GoodsImportResult r = files().ReadGoodsFile(notifier);
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.refused, 0);
    EXPECT_TRUE(notifier.messages().isEmpty()) << notifier.messages().join(u'\n').toStdString();
    ASSERT_EQ(goods.recordCount(), 2);
    for (int row = 0; row < goods.recordCount(); ++row)
        EXPECT_EQ(goods.record(row).mid(ProductsDataSet::PLU), before[row]) << row;
    // "1 234,5" was parsed under the Russian locale and is shown back with non-breaking spaces as
    // the group separator and after the number.
    EXPECT_EQ(goods.value(0, ProductsDataSet::Price).toString(),
              QStringLiteral("1\u00A0234,50\u00A0"));
}

TEST_F(ScaleFilesTest, GoodsImportDropsRefusedRowsAndReplacesTheListedGoods) {
    ProductsDataSet& goods = db.products();
    goods.append(
        goodsRow(40, QStringLiteral("Hidden"), QStringLiteral("weight"), QStringLiteral("1")));
    goods.append(
        goodsRow(41, QStringLiteral("Listed"), QStringLiteral("weight"), QStringLiteral("1")));
    // Only PLU 41 is listed; PLU 40 stays in the table as a hidden row.
    goods.setFilter([](const QVariantList& r) { return r[ProductsDataSet::PLU].toInt() == 41; });

    GoodsFileItem noBarcodeFlag{44, true, 5, QStringLiteral("NoFlag"), QStringLiteral("99")};
    QByteArray flagged = EncodeGoodsRecord(noBarcodeFlag, page);
    // Byte 7 is cleared, so the reader drops this record's barcode "99".
    flagged[7] = 0;
    // Fate of each record in order: new 41 replaces the listed row. The 40 clashes with the hidden
    // row, the second 41 is a repeat, 0 is skipped without a message, and 42's price is over the
    // limit. 43 reuses the first record's barcode, and 100000000 is refused as a PLU. The long
    // name is cut to 32 characters, and the flagged 44 is stored. That gives 3 stored and 5
    // refused.
    const QByteArray file =
        EncodeGoodsRecord(
            {41, false, 100, QStringLiteral("New 41"), QStringLiteral("2000000000001")}, page) +
        EncodeGoodsRecord({40, false, 100, QStringLiteral("Clash"), {}}, page) + // hidden PLU stays
        EncodeGoodsRecord({41, false, 100, QStringLiteral("Twice"), {}}, page) + // second 41
        EncodeGoodsRecord({0, false, 100, QStringLiteral("Zero"), {}}, page) +   // skipped
        EncodeGoodsRecord({42, false, 1000000, QStringLiteral("Dear"), {}}, page) + // 10000.00
        EncodeGoodsRecord(
            {43, false, 1, QStringLiteral("Same code"), QStringLiteral("2000000000001")}, page) +
        EncodeGoodsRecord({100000000, false, 1, QStringLiteral("Big"), {}}, page) +
        EncodeGoodsRecord(
            {45, false, 7, QStringLiteral("A name longer than the thirty-two characters"), {}},
            page) +
        flagged;
    writeFile(exported(ScaleFileKind::Goods), file);

    CollectingNotifier notifier;
    const GoodsImportResult r = files().ReadGoodsFile(notifier);
    // Messages come in file order, one per refused record.
    EXPECT_EQ(notifier.messages(),
              (QStringList{QStringLiteral("PLU exists: 40"), QStringLiteral("PLU exists: 41"),
                           QStringLiteral("Incorrect price: 10000.00 (at most 9999.99)"),
                           QStringLiteral("Barcode exists: 2000000000001"),
                           QStringLiteral("Incorrect PLU: 100000000")}));
    EXPECT_EQ(r.stored, 3);
    EXPECT_EQ(r.refused, 5);
    // The filter is cleared so the hidden row can be seen to remain.
    goods.clearFilter();
    QStringList names;
    for (int row = 0; row < goods.recordCount(); ++row)
        names << goods.value(row, ProductsDataSet::RVTName).toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Hidden"), QStringLiteral("New 41"),
                                  QStringLiteral("A name longer than the thirty-tw"),
                                  QStringLiteral("NoFlag")}));
    ASSERT_TRUE(goods.locate(QStringLiteral("PLU"), 44));
    EXPECT_TRUE(goods.currentValue(QStringLiteral("Barcode")).toString().isEmpty());
    EXPECT_EQ(goods.currentValue(QStringLiteral("Type")).toString(), QStringLiteral("count"));
    EXPECT_EQ(goods.currentValue(QStringLiteral("Price")).toString(), QStringLiteral("0.05"));

    // A download replaces every goods row, the hidden ones too; an empty file empties.
    writeFile(exported(ScaleFileKind::Goods), QByteArray());
    // `AllGoods` removes hidden rows as well, so an empty file leaves no goods.
    EXPECT_EQ(files().ReadGoodsFile(notifier, GoodsReplace::AllGoods).stored, 0);
    EXPECT_EQ(goods.recordCount(), 0);
}

TEST_F(ScaleFilesTest, TicketOperatorsAndKeypadFilesMatchTheExamples) {
    for (int row = 0; row < db.ticket().recordCount(); ++row)
        db.ticket().post(row, {{QStringLiteral("Data"), QString()}});
    EXPECT_EQ(readFile(files().WriteTicketFile()), golden("rvt_empty.dat"));

    SalesmenDataSet& salesmen = db.salesmen();
    // Salesman 2 gets the password and name of the golden record, and salesman 3 has no password,
    // to check what is written in its place.
    ASSERT_TRUE(salesmen.locate(QStringLiteral("ID"), 2));
    salesmen.post(salesmen.currentRow(), {{QStringLiteral("Password"), QStringLiteral("12")},
                                          {QStringLiteral("Name"), QStringLiteral("AB")}});
    ASSERT_TRUE(salesmen.locate(QStringLiteral("ID"), 3));
    salesmen.post(salesmen.currentRow(), {{QStringLiteral("Password"), QVariant()}});
    const QByteArray ops = readFile(files().WriteOperatorsFile());
    // Positions 0 and 1 come first; their records depend on the template's names.
    const qsizetype at2 = ops.indexOf(QByteArray::fromHex("02000000"));
    ASSERT_GE(at2, 0);
    EXPECT_EQ(ops.mid(at2, 16), golden("salesmen_pos2.dat"));
    // A missing password is written as the row's position.
    EXPECT_EQ(ops.mid(at2 + 16, 4), QByteArray::fromHex("03000000"));
    EXPECT_EQ(ops.mid(at2 + 16 + 6, 4), QByteArray::fromHex("0001330d"));

    // Key 205 is keypad 2's fifth key. Keypad 2 is made current because the writer exports the
    // current keypad, and the current row must stay on it afterwards.
    addKeypad(2, QStringLiteral("Second"));
    ASSERT_TRUE(db.keys().locate(QStringLiteral("ID"), 205));
    db.keys().post(db.keys().currentRow(), {{QStringLiteral("PLU"), 258}});
    ASSERT_TRUE(db.keypads().locate(QStringLiteral("ID"), 2));
    const QByteArray keys = readFile(files().WriteKeypadFile());
    EXPECT_EQ(keys, golden("keyboard_key5_plu258.dat"));
    // The fifth key's record starts at 4 × 12 = 48.
    EXPECT_EQ(keys.mid(4 * 12, 12), QByteArray::fromHex("050000000600020100000000"));
    EXPECT_EQ(db.keypads().currentValue(QStringLiteral("ID")).toInt(), 2);
}

TEST_F(ScaleFilesTest, TicketAndOperatorsRoundTripUnderRussian) {
    useRussian();
    page.select(1049);
    QStringList lines;
    // Every ticket line and salesman gets Russian text, so the round trip passes through the
    // selected code page.
    for (int row = 0; row < db.ticket().recordCount(); ++row) {
        lines << QStringLiteral("Строка %1 — «Весы»").arg(row + 1);
        db.ticket().post(row, {{QStringLiteral("Data"), lines.last()}});
    }
    SalesmenDataSet& salesmen = db.salesmen();
    for (int row = 0; row < salesmen.recordCount(); ++row)
        salesmen.post(row, {{QStringLiteral("Name"), QStringLiteral("Продавец %1").arg(row)},
                            {QStringLiteral("Password"), QString::number(1000 + row)}});
    files().WriteTicketFile();
    files().WriteOperatorsFile();
    const QStringList before = dump();

    // Overwrites every line and salesman, so the reads must restore all of them to match `before`.
    for (int row = 0; row < db.ticket().recordCount(); ++row)
        db.ticket().post(row, {{QStringLiteral("Data"), QStringLiteral("x")}});
    for (int row = 0; row < salesmen.recordCount(); ++row)
        salesmen.post(row, {{QStringLiteral("Name"), QStringLiteral("y")},
                            {QStringLiteral("Password"), QStringLiteral("1")}});
    files().ReadTicketFile();
    // Returns the number of records that found a row, nine here.
    EXPECT_EQ(files().ReadOperatorsFile(), 9);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(db.ticket().value(0, TicketDataSet::Data).toString(), lines.first());
}

TEST_F(ScaleFilesTest, OperatorRecordsWithoutARowAreSkipped) {
    const QStringList before = dump();
    // Salesman 9 has no row; an unchanged dump size shows that no row was inserted for it.
    writeFile(exported(ScaleFileKind::Operators),
              QByteArray::fromHex("09000000 0800 0001390d 0001410d" // ID 9: no such row
                                  "01000000 0800 0001370d 0001420d"));
    EXPECT_EQ(files().ReadOperatorsFile(), 1);
    ASSERT_TRUE(db.salesmen().locate(QStringLiteral("ID"), 1));
    EXPECT_EQ(db.salesmen().currentValue(QStringLiteral("Password")).toString(),
              QStringLiteral("7"));
    EXPECT_EQ(db.salesmen().currentValue(QStringLiteral("Name")).toString(), QStringLiteral("B"));
    EXPECT_EQ(dump().size(), before.size());
}

TEST_F(ScaleFilesTest, KeypadFileGoesToTheChosenKeypadOnly) {
    addKeypad(2, QStringLiteral("Second"));
    addKeypad(3, QStringLiteral("Third"));
    exec(QStringLiteral("INSERT INTO ScalesSettings (Name, IP, Keypad) VALUES "
                        "('Deli', '10.0.0.5', 'Third'), ('Bare', '10.0.0.6', ''), "
                        "('Gone', '10.0.0.7', 'Removed')"));
    db.scales().refresh();

    // 34 records: the surplus one never reaches keypad 2 or 3.
    QByteArray file;
    // Each record carries PLU k in a 12-byte layout. The 34th is surplus and must not reach any
    // keypad.
    for (int k = 1; k <= 34; ++k)
        file += QByteArray::fromHex("000000000600") + QByteArray(1, char(k)) +
                QByteArray::fromHex("00000000 00").left(5);
    writeFile(filePath(QStringLiteral("Export/Keyboard.dat")), file);
    QList<qlonglong> expected;
    for (int k = 1; k <= 33; ++k)
        expected << k;
    const QList<qlonglong> untouched(33, 0);

    struct Case {
        QString source;
        QString cardKeypad;
        int keypad;
    };
    // A memory card uses the given keypad name. A known scale uses its own keypad over that name.
    // An empty name, a missing keypad or an unknown address falls back to keypad 1, the current
    // row here.
    const Case cases[] = {
        {MemoryCardSource(), QStringLiteral("Second"), 2},
        {MemoryCardSource(), QString(), 1},
        {QStringLiteral("10.0.0.5"), QStringLiteral("Second"), 3}, // the scale's own keypad
        {QStringLiteral("10.0.0.6"), QString(), 1},                // names none
        {QStringLiteral("10.0.0.7"), QString(), 1},                // names a removed one
        {QStringLiteral("10.0.0.99"), QString(), 1},               // not in the list
    };
    for (const Case& c : cases) {
        // All three keypads are reset before each case, so exactly one should change.
        for (int id : {1, 2, 3})
            exec(QStringLiteral("UPDATE Keys SET PLU = 0 WHERE ID / 100 = %1").arg(id));
        db.keys().refresh();
        EXPECT_EQ(files().ReadKeypadFile(c.source, c.cardKeypad), c.keypad)
            << c.source.toStdString();
        for (int id : {1, 2, 3})
            EXPECT_EQ(keypadPlus(id), id == c.keypad ? expected : untouched)
                << c.source.toStdString() << " keypad " << id;
    }
    // A name given for the card that matches no keypad raises `DataError` rather than falling
    // back.
    EXPECT_THROW(files().ReadKeypadFile(MemoryCardSource(), QStringLiteral("Nope")), DataError);
    // Without a name the card's file goes to the keypad on the current row.
    ASSERT_TRUE(db.keypads().locate(QStringLiteral("Name"), QStringLiteral("Third")));
    EXPECT_EQ(files().ReadKeypadFile(MemoryCardSource()), 3);
}

// Rows of a keypad removed outside the program are made again, not skipped.
TEST_F(ScaleFilesTest, KeypadShortOfItsRowsGetsTheMissingOnes) {
    addKeypad(2, QStringLiteral("Second"));
    // Three of keypad 2's key rows are deleted; the reader must insert them again with the file's
    // PLUs.
    exec(QStringLiteral("DELETE FROM Keys WHERE ID IN (201, 217, 233)"));
    db.keys().refresh();
    QByteArray file;
    QList<qlonglong> expected;
    for (int k = 1; k <= 33; ++k) {
        file += QByteArray::fromHex("000000000600") + QByteArray(1, char(k)) +
                QByteArray::fromHex("0000000000");
        expected << k;
    }
    writeFile(filePath(QStringLiteral("Export/Keyboard.dat")), file);
    EXPECT_EQ(files().ReadKeypadFile(MemoryCardSource(), QStringLiteral("Second")), 2);
    EXPECT_EQ(keypadPlus(2), expected);
}

TEST_F(ScaleFilesTest, KeypadRoundTrip) {
    addKeypad(2, QStringLiteral("Second"));
    // Every fourth key of keypad 1 gets a distinct PLU. Keypad 1 is written from row 0 and read
    // into keypad 2, which must then equal keypad 1.
    for (int k = 1; k <= 33; k += 4)
        exec(QStringLiteral("UPDATE Keys SET PLU = %1 WHERE ID = %2")
                 .arg(k * 1000 + 7)
                 .arg(100 + k));
    db.keys().refresh();
    db.keypads().setCurrentRow(0);
    files().WriteKeypadFile();
    EXPECT_EQ(files().ReadKeypadFile(MemoryCardSource(), QStringLiteral("Second")), 2);
    EXPECT_EQ(keypadPlus(2), keypadPlus(1));
}

TEST_F(ScaleFilesTest, TotalsRecordsBecomeRows) {
    db.products().append(
        goodsRow(7, QStringLiteral("Сыр"), QStringLiteral("weight"), QStringLiteral("1")));
    exec(QStringLiteral("INSERT INTO ScalesSettings (Name, IP) VALUES ('Deli', '10.0.0.5')"));
    const QString path = filePath(QStringLiteral("summary.dat"));
    writeFile(path, golden("totals_examples.dat"));
    const QDateTime read(QDate(2024, 1, 2), QTime(3, 4, 5));

    // The same file is imported three times: from the memory card, from a known scale and from an
    // unknown address, so all six rows are distinct.
    EXPECT_EQ(files().ImportTotalsFile(MemoryCardSource(), path, read).added, 2);
    EXPECT_EQ(files().ImportTotalsFile(QStringLiteral("10.0.0.5"), path, read).added, 2);
    EXPECT_EQ(files().ImportTotalsFile(QStringLiteral("10.0.0.9"), path, read).added, 2);
    TotalsDataSet& totals = db.totals();
    ASSERT_EQ(totals.recordCount(), 6);
    using T = TotalsDataSet;
    EXPECT_EQ(totals.value(0, T::PLU).toInt(), 7);
    EXPECT_EQ(totals.value(0, T::Name).toString(), QStringLiteral("Сыр"));
    EXPECT_EQ(totals.value(0, T::Type).toString(), QStringLiteral("weight"));
    // Weight quantities are stored in thousandths, so 1500 becomes 1.5 and -1 becomes -0.001. For
    // counted goods the numbers are kept as they are, as row 1 shows.
    EXPECT_DOUBLE_EQ(totals.value(0, T::DayWeight).toDouble(), 1.5);
    EXPECT_EQ(totals.value(0, T::DayNum).toInt(), 3);
    EXPECT_DOUBLE_EQ(totals.value(0, T::MonthWeight).toDouble(), -0.001);
    EXPECT_EQ(totals.value(0, T::MonthNum).toInt(), 9);
    EXPECT_EQ(totals.value(0, T::Last).toDateTime(), QDateTime(QDate(2015, 6, 30), QTime(13, 0)));
    EXPECT_EQ(totals.value(0, T::Read).toDateTime(), read);
    EXPECT_EQ(totals.value(0, T::Scales).toString(), MemoryCardSource());
    EXPECT_EQ(totals.value(0, T::IP).toString(), MemoryCardSource());
    EXPECT_TRUE(totals.value(1, T::Name).toString().isEmpty()); // PLU 8 is not in the goods
    EXPECT_EQ(totals.value(1, T::Type).toString(), QStringLiteral("count"));
    EXPECT_DOUBLE_EQ(totals.value(1, T::DayWeight).toDouble(), -1);
    EXPECT_DOUBLE_EQ(totals.value(1, T::MonthWeight).toDouble(), 7);
    // A known address takes the scale's name, while an unknown one leaves `Scales` empty.
    EXPECT_EQ(totals.value(2, T::Scales).toString(), QStringLiteral("Deli"));
    EXPECT_EQ(totals.value(2, T::IP).toString(), QStringLiteral("10.0.0.5"));
    EXPECT_TRUE(totals.value(4, T::Scales).toString().isEmpty());

    writeFile(path, QByteArray());
    // An empty file is a valid totals file with no records.
    EXPECT_EQ(files().ImportTotalsFile(MemoryCardSource(), path).added, 0);
}

// A record is already stored when a row of the same address holds the same PLU, time
// of the last sale and quantities; each repeat inside a file needs a row of its own.
TEST_F(ScaleFilesTest, TotalsAlreadyStoredAreCountedNotAppended) {
    const QDateTime nine(QDate(2024, 1, 2), QTime(9, 0), Qt::UTC);
    const TotalsFileRecord a{5, false, 1500, 3, 9000, 17, nine};
    const auto changed = [&](auto change) {
        TotalsFileRecord r = a;
        change(r);
        return r;
    };
    const QString path = filePath(QStringLiteral("Totals.dat"));
    const auto import = [&](std::initializer_list<TotalsFileRecord> records,
                            const QString& source = QStringLiteral("10.0.0.5")) {
        QByteArray data;
        for (const TotalsFileRecord& r : records)
            AppendTotalsRecord(data, r);
        writeFile(path, data);
        const TotalsImportResult result = files().ImportTotalsFile(source, path);
        return std::pair{result.added, result.alreadyStored};
    };
    // Trace: the first import adds two rows. The second matches each record to one of them, and
    // the third finds only two matching rows, so its third copy is added. After that come 1 from
    // another address, 1 from the card and 6 changed records (the last record matches an existing
    // row), making 11 rows.
    EXPECT_EQ(import({a, a}), std::pair(2, 0));
    EXPECT_EQ(import({a, a}), std::pair(0, 2));
    EXPECT_EQ(import({a, a, a}), std::pair(1, 2)); // a third copy in one reading
    EXPECT_EQ(import({a}, QStringLiteral("10.0.0.6")), std::pair(1, 0));
    EXPECT_EQ(import({a}, MemoryCardSource()), std::pair(1, 0));
    // Any field of the comparison that differs makes a new record.
    EXPECT_EQ(import({changed([](auto& r) { r.plu = 6; }),
                      changed([](auto& r) { r.last = r.last.addSecs(3600); }),
                      changed([](auto& r) { r.dayQuantity += 1; }),
                      changed([](auto& r) { r.dayTransactions += 1; }),
                      changed([](auto& r) { r.monthQuantity += 1; }),
                      changed([](auto& r) { r.monthTransactions += 1; }), a}),
              std::pair(6, 1));
    EXPECT_EQ(db.totals().recordCount(), 11);
    // A file that cannot be read adds and counts nothing.
    writeFile(path, QByteArray(27, '\0'));
    EXPECT_THROW(files().ImportTotalsFile(QStringLiteral("10.0.0.5"), path), FileError);
    EXPECT_EQ(db.totals().recordCount(), 11);
}

namespace {

struct BrokenFile {
    const char* name;
    ScaleFileKind kind;
    QByteArray bytes;
    std::function<void(ScaleFiles&)> import;
    // Text that the `FileError` message must contain.
    const char* message;
};

QByteArray withByte(QByteArray data, qsizetype at, char value) {
    data[at] = value;
    return data;
}

// Static because the import lambdas receive only `ScaleFiles&` and need a notifier that outlives
// the call.
CollectingNotifier& brokenNotifier() {
    static CollectingNotifier n;
    return n;
}

class BrokenFiles : public ScaleFilesTest, public ::testing::WithParamInterface<BrokenFile> {};

} // namespace

// A file that cannot be read whole changes nothing at all.
TEST_P(BrokenFiles, LeaveTheDatabaseAsItWas) {
    // A goods row and a totals row make any replacement or insertion show up in `dump()`.
    db.products().append(
        goodsRow(3, QStringLiteral("Kept"), QStringLiteral("weight"), QStringLiteral("2")));
    exec(QStringLiteral("INSERT INTO Totals (Scales, IP, PLU) VALUES ('miniSD', 'miniSD', 3)"));
    const QStringList before = dump();
    QDir().mkpath(exportDir);
    writeFile(exported(GetParam().kind), GetParam().bytes);
    ScaleFiles f = files();
    try {
        GetParam().import(f);
        FAIL() << "accepted";
    } catch (const FileError& e) {
        EXPECT_TRUE(e.text().contains(QString::fromLatin1(GetParam().message)))
            << e.text().toStdString();
    }
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(db.products().recordCount(), 1);
}

// In `GoodsMissing`, a totals file is written but goods are read, so no goods file exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFiles,
    ::testing::Values(
        BrokenFile{"GoodsTruncated", ScaleFileKind::Goods,
                   golden("goods_plu1_ab.dat") + golden("goods_plu258_cyrillic.dat").left(60),
                   [](ScaleFiles& f) { f.ReadGoodsFile(brokenNotifier(), GoodsReplace::AllGoods); },
                   "products.dat: the file ends inside a record (record at byte 55)"},
        BrokenFile{"Totals27Bytes", ScaleFileKind::Totals, golden("totals_examples.dat").left(27),
                   [](ScaleFiles& f) { f.ImportTotalsFile(MemoryCardSource()); },
                   "Totals.dat: the file ends inside a record (record at byte 0)"},
        BrokenFile{"TotalsMonth0", ScaleFileKind::Totals,
                   withByte(golden("totals_examples.dat"), 28 + 25, 0),
                   [](ScaleFiles& f) { f.ImportTotalsFile(MemoryCardSource()); },
                   "record at byte 28"},
        BrokenFile{"TicketTruncated", ScaleFileKind::Ticket, golden("rvt_empty.dat").left(20),
                   [](ScaleFiles& f) { f.ReadTicketFile(); }, "RVT.dat"},
        BrokenFile{"OperatorsTruncated", ScaleFileKind::Operators,
                   golden("salesmen_pos2.dat") + golden("salesmen_pos2.dat").left(9),
                   [](ScaleFiles& f) { f.ReadOperatorsFile(); }, "record at byte 16"},
        BrokenFile{
            "KeypadTruncated", ScaleFileKind::Keypad, golden("keyboard_key5_plu258.dat").left(100),
            [](ScaleFiles& f) { f.ReadKeypadFile(MemoryCardSource()); }, "record at byte 96"},
        BrokenFile{"GoodsMissing", ScaleFileKind::Totals, QByteArray(),
                   [](ScaleFiles& f) { f.ReadGoodsFile(brokenNotifier()); }, "File not found"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// An import whose database write fails after it has already changed some rows: a
// trigger refuses one statement part way, as a full disk or a lost file would.
struct FailingWrite {
    // A failing write must raise `DataError` carrying the trigger's message and leave no row
    // changed.
    const char* name;
    ScaleFileKind kind;
    std::function<QByteArray(const ScaleCodePage&)> file;
    const char* refused; // the trigger's event and condition
    std::function<void(ScaleFiles&)> import;
};

// Gives gtest a readable name for the parameter, which holds `std::function` members it cannot
// print.
void PrintTo(const FailingWrite& c, std::ostream* os) {
    *os << c.name;
}

class WriteFailsMidway : public ScaleFilesTest,
                         public ::testing::WithParamInterface<FailingWrite> {};

// Three new goods PLUs, so a refused second write leaves one already done.
QByteArray threeGoods(const ScaleCodePage& p) {
    QByteArray file;
    for (int plu : {11, 12, 13})
        file += EncodeGoodsRecord({plu, false, 100, QStringLiteral("New %1").arg(plu), {}}, p);
    return file;
}

} // namespace

// PLU 5 is hidden, so it shows whether a listed-goods replace touches rows outside the filter. The
// file is written before the snapshot, and the trigger is created after it.
TEST_P(WriteFailsMidway, LeavesEveryRowAsItWas) {
    ProductsDataSet& goods = db.products();
    goods.append(
        goodsRow(3, QStringLiteral("Kept"), QStringLiteral("weight"), QStringLiteral("2")));
    goods.append(
        goodsRow(4, QStringLiteral("Also kept"), QStringLiteral("count"), QStringLiteral("3")));
    goods.append(
        goodsRow(5, QStringLiteral("Hidden"), QStringLiteral("weight"), QStringLiteral("4")));
    goods.setFilter([](const QVariantList& r) { return r[ProductsDataSet::PLU].toInt() != 5; });
    exec(QStringLiteral("INSERT INTO Totals (Scales, IP, PLU) VALUES ('miniSD', 'miniSD', 3)"));
    writeFile(exported(GetParam().kind), GetParam().file(page));
    const QStringList before = dump();
    exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'disk is full'); END")
             .arg(QString::fromLatin1(GetParam().refused)));

    ScaleFiles f = files();
    try {
        GetParam().import(f);
        ADD_FAILURE() << "the failed write went unnoticed";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("disk is full"))) << e.text().toStdString();
    }
    // Only the two listed goods rows are visible, as before the import.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(goods.recordCount(), 2);

    // Nothing was left half done: once writes go through again, so does the import.
    exec(QStringLiteral("DROP TRIGGER refuse"));
    // The same `ScaleFiles` object succeeds once the trigger is gone, so the failed attempt left
    // nothing that blocks a retry.
    GetParam().import(f);
    EXPECT_NE(dump(), before);
}

// The totals case starts with one row, so the first insert passes and the second is refused. Key
// 110 is keypad 1's tenth key.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFailsMidway,
    ::testing::Values(
        // The goods are deleted, then the second new row is refused.
        FailingWrite{
            "AllGoodsAtTheSecondInsert", ScaleFileKind::Goods, threeGoods,
            "BEFORE INSERT ON Products WHEN (SELECT COUNT(*) FROM Products) >= 1",
            [](ScaleFiles& f) { f.ReadGoodsFile(brokenNotifier(), GoodsReplace::AllGoods); }},
        // The listed goods go one by one; the second of them is refused.
        FailingWrite{"ListedGoodsAtTheSecondDelete", ScaleFileKind::Goods, threeGoods,
                     "BEFORE DELETE ON Products WHEN OLD.PLU = 4",
                     [](ScaleFiles& f) { f.ReadGoodsFile(brokenNotifier()); }},
        FailingWrite{"TicketAtLine5", ScaleFileKind::Ticket,
                     [](const ScaleCodePage& p) {
                         QStringList lines;
                         for (int i = 1; i <= kTicketLineCount; ++i)
                             lines << QStringLiteral("New line %1").arg(i);
                         return EncodeTicketFile(lines, p);
                     },
                     "BEFORE UPDATE ON TicketLines WHEN NEW.ID = 5",
                     [](ScaleFiles& f) { f.ReadTicketFile(); }},
        FailingWrite{"OperatorsAtTheThird", ScaleFileKind::Operators,
                     [](const ScaleCodePage& p) {
                         std::vector<OperatorFileItem> items;
                         for (uint32_t id = 1; id <= 4; ++id)
                             items.push_back({id, QStringLiteral("77"), QStringLiteral("New")});
                         return EncodeOperatorsFile(items, p);
                     },
                     "BEFORE UPDATE ON Salesmen WHEN NEW.ID = 3",
                     [](ScaleFiles& f) { f.ReadOperatorsFile(); }},
        FailingWrite{"KeypadAtKey10", ScaleFileKind::Keypad,
                     [](const ScaleCodePage&) {
                         std::array<int32_t, kKeypadKeyCount> plus{};
                         for (int k = 0; k < kKeypadKeyCount; ++k)
                             plus[size_t(k)] = 900 + k;
                         return EncodeKeypadFile(plus);
                     },
                     "BEFORE UPDATE ON Keys WHEN NEW.ID = 110",
                     [](ScaleFiles& f) { f.ReadKeypadFile(MemoryCardSource()); }},
        FailingWrite{"TotalsAtTheSecondRecord", ScaleFileKind::Totals,
                     [](const ScaleCodePage&) { return golden("totals_examples.dat"); },
                     "BEFORE INSERT ON Totals WHEN (SELECT COUNT(*) FROM Totals) >= 2",
                     [](ScaleFiles& f) { f.ImportTotalsFile(MemoryCardSource()); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Two spellings of the goods file are present, with the lower-case one made older.
TEST_F(ScaleFilesTest, OneNamePerFileKindWhateverTheCase) {
    QDir().mkpath(exportDir);
    const QByteArray fresh = golden("goods_plu1_ab.dat");
    writeFile(filePath(QStringLiteral("Export/products.dat")), golden("goods_plu258_cyrillic.dat"));
    QFile stale(filePath(QStringLiteral("Export/products.dat")));
    ASSERT_TRUE(stale.open(QIODevice::ReadWrite));
    // The modification time is set back one day, so `Products.dat` is the most recently written
    // file.
    stale.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
    stale.close();
    writeFile(filePath(QStringLiteral("Export/Products.dat")), fresh); // as a download names it

    // The reader takes the file written last, whatever its spelling.
    EXPECT_EQ(FindScaleFile(exportDir, ScaleFileKind::Goods),
              filePath(QStringLiteral("Export/Products.dat")));
    CollectingNotifier notifier;
    EXPECT_EQ(files().ReadGoodsFile(notifier).stored, 1);
    EXPECT_EQ(db.products().value(0, ProductsDataSet::PLU).toInt(), 1);

    // A writer leaves exactly one spelling behind.
    files().WriteGoodsFile();
    EXPECT_EQ(QDir(exportDir).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name),
              QStringList{QStringLiteral("products.dat")});
    EXPECT_EQ(readFile(exported(ScaleFileKind::Goods)), fresh);

    writeFile(filePath(QStringLiteral("Export/salesmen.dat")), QByteArray());
    EXPECT_EQ(FindScaleFile(exportDir, ScaleFileKind::Operators),
              filePath(QStringLiteral("Export/salesmen.dat")));
    // With no keypad file in any spelling, the lookup returns an empty path.
    EXPECT_TRUE(FindScaleFile(exportDir, ScaleFileKind::Keypad).isEmpty());
}
