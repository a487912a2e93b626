// The goods import of a price list on a real database file: both modes, the refused rows
// and their report, what is written when, and the copy made before a replace.
#include "../db/dbfixture.h"
#include "../lang/qstringprint.h"
#include "app/langtext.h"
#include "db/backups.h"
#include "pricelist/goodsimport.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

using namespace dm;

namespace {

using C = GoodsColumn;
using Mode = GoodsImportMode;

// A list of the given columns, in that order; its rows numbered from 2, under a header.
struct List {
    ColumnMap map;
    QList<PriceListRow> rows;
};

List listOf(const QList<GoodsColumn>& columns, const QList<QStringList>& lines) {
    List list;
    for (qsizetype i = 0; i < columns.size(); ++i)
        list.map.index[size_t(columns[i])] = int(i);
    int number = 2;
    for (const QStringList& line : lines) {
        PriceListRow row;
        row.row = number++;
        for (int c = 0; c < GoodsColumnCount; ++c)
            if (list.map.index[size_t(c)] >= 0)
                row.cells[size_t(c)] = line.value(list.map.index[size_t(c)]);
        list.rows.append(row);
    }
    return list;
}

const QList<GoodsColumn> kAllColumns{C::Plu, C::Name, C::Type, C::Price, C::Barcode};

QStringList texts(const QList<RefusedRow>& refused) {
    QStringList out;
    for (const RefusedRow& r : refused)
        out << RefusedRowText(r);
    return out;
}

class GoodsImportTest : public test::DbFixture {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        currentLanguageFile().clear();
        DbFixture::SetUp();
        exec(QStringLiteral(
            "INSERT INTO Products (PLU, RVTName, \"Type\", Price, Barcode) VALUES "
            "(1, 'Milk', 'weight', '1.00', '4600000000017'), (2, 'Bread', 'count', '2.50', NULL), "
            "(3, 'Salt', 'weight', '0.40', '111')"));
        db.products().refresh();
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // A fresh file with the stored goods, and no copies of it, for the next case.
    void restart() {
        db.close();
        QDir(BackupFolder(path)).removeRecursively();
        QFile::remove(BackupFolder(path));
        SetUp();
    }

    QStringList goods() {
        return test::rowsAsText(db.connection(), {"SELECT PLU, RVTName, \"Type\", Price, "
                                                  "Barcode FROM Products ORDER BY PLU"});
    }

    GoodsImportReport import(const List& list, Mode mode, GoodsImportOptions options = {}) {
        options.mode = mode;
        return ImportGoods(db, list.rows, list.map, options);
    }

    const QStringList stored{QStringLiteral("1|Milk|weight|1.00|4600000000017"),
                             QStringLiteral("2|Bread|count|2.50|"),
                             QStringLiteral("3|Salt|weight|0.40|111")};
};

} // namespace

// What each mode makes of a list that passes, with the columns the list has.
TEST_F(GoodsImportTest, EachModeMakesTheGoodsOfTheList) {
    struct Case {
        const char* what;
        Mode mode;
        QList<GoodsColumn> columns;
        QList<QStringList> lines;
        QStringList goods;
        int added, updated, removed;
    };
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    const Case cases[] = {
        {"merge: a matched row takes every column, a new PLU is added",
         Mode::Merge,
         kAllColumns,
         {{s("1"), s("Milk 3%"), s("kg"), s("1,20"), s("4600000000017")},
          {s("4"), s("Tea"), s("шт"), s("5"), s("222")}},
         {s("1|Milk 3%|weight|1.20|4600000000017"), s("2|Bread|count|2.50|"),
          s("3|Salt|weight|0.40|111"), s("4|Tea|count|5.00|222")},
         1,
         1,
         0},
        {"merge: a list without barcodes keeps them, and its name column",
         Mode::Merge,
         {C::Plu, C::Price},
         {{s("1.0"), s("1 234,5")}, {s("3"), s("0.40")}},
         {s("1|Milk|weight|1234.50|4600000000017"), s("2|Bread|count|2.50|"),
          s("3|Salt|weight|0.40|111")},
         0,
         1,
         0},
        {"merge: a row the same as the stored one is no change; an empty barcode clears one",
         Mode::Merge,
         kAllColumns,
         {{s("2"), s(" Bread "), s("count"), s("2.5"), s("")},
          {s("3"), s("Salt"), s(""), s("0.4"), s("")}},
         {s("1|Milk|weight|1.00|4600000000017"), s("2|Bread|count|2.50|"),
          s("3|Salt|weight|0.40|")},
         0,
         1,
         0},
        {"merge: a change of the type alone is a change",
         Mode::Merge,
         kAllColumns,
         {{s("1"), s("Milk"), s("pcs"), s("1.00"), s("4600000000017")}},
         {s("1|Milk|count|1.00|4600000000017"), s("2|Bread|count|2.50|"),
          s("3|Salt|weight|0.40|111")},
         0,
         1,
         0},
        {"merge: a barcode an earlier row gives up can be taken by a later one",
         Mode::Merge,
         {C::Plu, C::Barcode},
         {{s("1"), s("555")}, {s("2"), s("4600000000017")}},
         {s("1|Milk|weight|1.00|555"), s("2|Bread|count|2.50|4600000000017"),
          s("3|Salt|weight|0.40|111")},
         0,
         2,
         0},
        {"merge: a new PLU without the other columns is an empty weight item",
         Mode::Merge,
         {C::Plu},
         {{s("7")}},
         {s("1|Milk|weight|1.00|4600000000017"), s("2|Bread|count|2.50|"),
          s("3|Salt|weight|0.40|111"), s("7||weight|0.00|")},
         1,
         0,
         0},
        {"replace: the list becomes the goods",
         Mode::Replace,
         kAllColumns,
         {{s("2"), s("Bread"), s("count"), s("2.50"), s("")},
          {s("5"), s("Rye"), s("count"), s("3"), s("4600000000017")}},
         {s("2|Bread|count|2.50|"), s("5|Rye|count|3.00|4600000000017")},
         1,
         0,
         2},
        {"replace: the same goods again change nothing",
         Mode::Replace,
         kAllColumns,
         {{s("1"), s("Milk"), s("weight"), s("1"), s("4600000000017")},
          {s("2"), s("Bread"), s("count"), s("2.5"), s("")},
          {s("3"), s("Salt"), s("weight"), s("0.40"), s("111")}},
         {s("1|Milk|weight|1.00|4600000000017"), s("2|Bread|count|2.50|"),
          s("3|Salt|weight|0.40|111")},
         0,
         0,
         0},
        {"replace: a list without barcodes leaves none",
         Mode::Replace,
         {C::Plu, C::Name, C::Price},
         {{s("1"), s("Milk"), s("1.00")}, {s("3"), s("Sea salt"), s("0.45")}},
         {s("1|Milk|weight|1.00|"), s("3|Sea salt|weight|0.45|")},
         0,
         2,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        const GoodsImportReport r = import(listOf(c.columns, c.lines), c.mode);
        EXPECT_EQ(texts(r.refused), QStringList());
        EXPECT_EQ(goods(), c.goods);
        EXPECT_EQ(r.added, c.added);
        EXPECT_EQ(r.updated, c.updated);
        EXPECT_EQ(r.removed, c.removed);
        EXPECT_EQ(r.written, c.added + c.updated + c.removed > 0);
        EXPECT_EQ(r.backup.isEmpty(), c.mode == Mode::Merge);
        // The dataset shows what was stored, by the rows' keys as they are now.
        QStringList ids;
        for (int row = 0; row < db.products().recordCount(); ++row)
            ids << QString::number(db.products().rowIdentity(row));
        EXPECT_EQ(ids, test::rowsAsText(db.connection(), {"SELECT ID FROM Products ORDER BY ID"}));
    }
}

// A merge writes the list's columns only: the others stay as stored, also in a form the
// checks would write differently.
TEST_F(GoodsImportTest, MergeWritesOnlyTheListsColumns) {
    exec(QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price) "
                        "VALUES (4, 'Figs', 'on the vine', '1,50')"));
    const GoodsImportReport r =
        import(listOf({C::Plu, C::Name}, {{QStringLiteral("4"), QStringLiteral("Dried figs")}}),
               Mode::Merge);
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(goods().value(3), QStringLiteral("4|Dried figs|on the vine|1,50|"));
}

// Goods stored twice under one PLU (by an older version) are found as the database would
// find them: the PLU and the barcode of the other row are taken.
TEST_F(GoodsImportTest, StoredRepeatsAreTaken) {
    // Such a file has the PLU index of its day, which takes a PLU more than once.
    exec(QStringLiteral("DROP INDEX \"Products_PLU\""));
    exec(QStringLiteral("CREATE INDEX \"Products_PLU\" ON Products (PLU)"));
    exec(QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price, Barcode) "
                        "VALUES (5, 'Plums', 'weight', '1.00', '777'), "
                        "(5, 'Prunes', 'weight', '2.00', NULL)"));
    const GoodsImportReport r =
        import(listOf({C::Plu, C::Name, C::Barcode},
                      {{QStringLiteral("5"), QStringLiteral("Plums"), QString()},
                       {QStringLiteral("8"), QStringLiteral("Figs"), QStringLiteral("777")}}),
               Mode::Merge);
    EXPECT_EQ(texts(r.refused), (QStringList{QStringLiteral("row 2: 5: PLU exists"),
                                             QStringLiteral("row 3: 777: Barcode exists")}));
}

// Each fault of a row is one refused row naming the list's cell; by default nothing is
// written while any row is refused.
TEST_F(GoodsImportTest, RefusedRowsNameTheCellAndWriteNothing) {
    struct Case {
        Mode mode;
        QStringList line; // PLU, name, type, price, barcode
        const char* refused;
    };
    const auto l = [](const char* plu, const char* type, const char* price, const char* barcode) {
        return QStringList{QString::fromUtf8(plu), QStringLiteral("Name"), QString::fromUtf8(type),
                           QString::fromUtf8(price), QString::fromUtf8(barcode)};
    };
    const Case cases[] = {
        {Mode::Merge, l("12a", "kg", "1", ""), "row 3: 12a: Incorrect PLU"},
        {Mode::Merge, l("", "kg", "1", ""), "row 3: no PLU"},
        {Mode::Merge, l("0", "kg", "1", ""), "row 3: 0: Incorrect PLU"},
        {Mode::Replace, l("100000000", "kg", "1", ""), "row 3: 100000000: Incorrect PLU"},
        {Mode::Merge, l("8", "kg", "12,5x", ""), "row 3: 12,5x: Incorrect price"},
        {Mode::Replace, l("8", "kg", "", ""), "row 3: Incorrect price"},
        {Mode::Merge, l("8", "kg", "12 000", ""),
         "row 3: 12 000: Incorrect price (at most 9999.99)"},
        {Mode::Replace, l("8", "box", "1", ""), "row 3: box: Incorrect type"},
        {Mode::Merge, l("8", "kg", "1", "12A"), "row 3: 12A: Incorrect barcode"},
        {Mode::Replace, l("8", "kg", "1", "12345678901234"),
         "row 3: 12345678901234: Incorrect barcode"},
        // A barcode of other stored goods; a replace has no stored goods left to clash with.
        {Mode::Merge, l("8", "kg", "1", "111"), "row 3: 111: Barcode exists"},
        {Mode::Merge, l("9", "kg", "1", "555"), "row 3: 9: the PLU is already in row 2"},
        {Mode::Replace, l("9", "kg", "1", "555"), "row 3: 9: the PLU is already in row 2"},
        {Mode::Merge, l("8", "kg", "1", "999"), "row 3: 999: the barcode is already in row 2"},
        {Mode::Replace, l("8", "kg", "1", "999"), "row 3: 999: the barcode is already in row 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.join(u'|').toStdString());
        restart();
        const QByteArray before = test::fileHash(path);
        const List list =
            listOf(kAllColumns, {{QStringLiteral("9"), QStringLiteral("Plums"),
                                  QStringLiteral("kg"), QStringLiteral("3"), QStringLiteral("999")},
                                 c.line});
        const GoodsImportReport r = import(list, c.mode);
        EXPECT_EQ(texts(r.refused), QStringList{QString::fromUtf8(c.refused)});
        EXPECT_FALSE(r.written);
        EXPECT_EQ(goods(), stored);
        EXPECT_EQ(db.products().recordCount(), 3);
        if (c.mode == Mode::Merge) {
            EXPECT_EQ(test::fileHash(path), before);
        }
    }

    // Two faults of one row: two refused rows.
    restart();
    const GoodsImportReport r = import(listOf(kAllColumns, {l("x", "box", "1", "")}), Mode::Merge);
    EXPECT_EQ(texts(r.refused), (QStringList{QStringLiteral("row 2: x: Incorrect PLU"),
                                             QStringLiteral("row 2: box: Incorrect type")}));
}

// With skipRefused the rows that pass are written: in a replace the goods of a refused
// row are gone with the rest.
TEST_F(GoodsImportTest, SkipRefusedWritesTheRowsThatPass) {
    const List list =
        listOf(kAllColumns, {{QStringLiteral("1"), QStringLiteral("Milk"), QStringLiteral("kg"),
                              QStringLiteral("1.10"), QString()},
                             {QStringLiteral("2"), QStringLiteral("Bread"), QStringLiteral("pcs"),
                              QStringLiteral("free"), QString()},
                             {QStringLiteral("6"), QStringLiteral("Jam"), QStringLiteral("pcs"),
                              QStringLiteral("4"), QString()}});
    GoodsImportOptions options;
    options.skipRefused = true;
    GoodsImportReport r = import(list, Mode::Merge, options);
    EXPECT_EQ(texts(r.refused), QStringList{QStringLiteral("row 3: free: Incorrect price")});
    EXPECT_TRUE(r.written);
    EXPECT_EQ(goods(), (QStringList{QStringLiteral("1|Milk|weight|1.10|"),
                                    QStringLiteral("2|Bread|count|2.50|"),
                                    QStringLiteral("3|Salt|weight|0.40|111"),
                                    QStringLiteral("6|Jam|count|4.00|")}));

    r = import(list, Mode::Replace, options);
    EXPECT_EQ(r.refused.size(), 1);
    EXPECT_EQ(r.removed, 2); // Bread and Salt
    EXPECT_EQ(goods(), (QStringList{QStringLiteral("1|Milk|weight|1.10|"),
                                    QStringLiteral("6|Jam|count|4.00|")}));
}

// A dry run checks and counts as an import would, and leaves the file as it was: no
// change, no copy.
TEST_F(GoodsImportTest, DryRunWritesNothing) {
    const QByteArray before = test::fileHash(path);
    const List list = listOf({C::Plu, C::Price}, {{QStringLiteral("1"), QStringLiteral("9")},
                                                  {QStringLiteral("8"), QStringLiteral("2")},
                                                  {QStringLiteral("x"), QStringLiteral("2")}});
    GoodsImportOptions options;
    options.dryRun = true;
    options.skipRefused = true;
    for (const Mode mode : {Mode::Merge, Mode::Replace}) {
        const GoodsImportReport r = import(list, mode, options);
        EXPECT_EQ(r.added, 1);
        EXPECT_EQ(r.updated, 1);
        EXPECT_EQ(r.removed, mode == Mode::Replace ? 2 : 0);
        EXPECT_EQ(r.refused.size(), 1);
        EXPECT_FALSE(r.written);
        EXPECT_TRUE(r.backup.isEmpty());
    }
    EXPECT_EQ(goods(), stored);
    EXPECT_EQ(test::fileHash(path), before);
    EXPECT_FALSE(QFileInfo::exists(BackupFolder(path)));
}

// A statement that fails halfway leaves the goods as they were, in both modes (a replace
// has emptied the table by then).
TEST_F(GoodsImportTest, FailureMidwayLeavesTheGoods) {
    exec(QStringLiteral("CREATE TRIGGER fail_at_5 BEFORE INSERT ON Products "
                        "WHEN NEW.PLU = 5 BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"));
    QList<QStringList> lines;
    for (int plu = 1; plu <= 8; ++plu)
        lines << QStringList{QString::number(plu), QStringLiteral("Item"), QStringLiteral("7")};
    const List list = listOf({C::Plu, C::Name, C::Price}, lines);
    for (const Mode mode : {Mode::Merge, Mode::Replace}) {
        try {
            import(list, mode);
            ADD_FAILURE() << "the failure was not reported";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("the disk is full"))) << e.what();
        }
        EXPECT_EQ(goods(), stored);
        EXPECT_EQ(db.products().recordCount(), 3);
    }
}

// A replace keeps a copy of the database as it was before it; when none can be made,
// nothing is replaced. A merge makes none.
TEST_F(GoodsImportTest, ReplaceKeepsACopyFirst) {
    const List list = listOf({C::Plu, C::Name}, {{QStringLiteral("4"), QStringLiteral("Tea")}});
    GoodsImportReport r = import(list, Mode::Merge);
    EXPECT_TRUE(r.backup.isEmpty());
    EXPECT_TRUE(ListBackups(path).isEmpty());
    const QStringList before = goods();

    r = import(list, Mode::Replace);
    EXPECT_EQ(ListBackups(path), QStringList{r.backup});
    EXPECT_EQ(goods(), QStringList{QStringLiteral("4|Tea|weight|0.00|")});
    Database copy;
    copy.open(r.backup);
    EXPECT_EQ(test::rowsAsText(copy.connection(), {"SELECT PLU, RVTName, \"Type\", Price, "
                                                   "Barcode FROM Products ORDER BY PLU"}),
              before);
    copy.close();

    // A file where the folder of copies would be.
    restart();
    QFile blocker(BackupFolder(path));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(import(list, Mode::Replace), DataError);
    EXPECT_EQ(goods(), stored);
}

// The caller hears of the rows at least every 1,000, from none to all.
TEST_F(GoodsImportTest, ReportsProgress) {
    QList<QStringList> lines;
    for (int plu = 10; plu < 2510; ++plu)
        lines << QStringList{QString::number(plu), QStringLiteral("1")};
    QList<std::pair<int, int>> heard;
    GoodsImportOptions options;
    options.progress = [&](int done, int total) { heard.append({done, total}); };
    const GoodsImportReport r = import(listOf({C::Plu, C::Price}, lines), Mode::Merge, options);
    EXPECT_EQ(r.added, 2500);
    EXPECT_EQ(heard,
              (QList<std::pair<int, int>>{{0, 2500}, {1000, 2500}, {2000, 2500}, {2500, 2500}}));
}

// A list without a PLU column is refused as a whole.
TEST_F(GoodsImportTest, ListWithoutPluIsRefused) {
    EXPECT_THROW(import(listOf({C::Name, C::Price}, {{QStringLiteral("Tea"), QStringLiteral("1")}}),
                        Mode::Merge),
                 DataError);
    EXPECT_EQ(goods(), stored);
}
