// A database edited under one language and used under another: the type words saved
// under the first keep their meaning in the goods file, the grids, the exports and the
// goods checks of the second.
#include "app/notifier.h"
#include "db/datasets.h"
#include "editors/goodschecks.h"
#include "editors/goodseditor.h"
#include "export/exporttables.h"
#include "scalefiles/scalefileio.h"

#include "scalefiletestdb.h"

#include <QSqlQuery>

using namespace dm;

namespace {

const QString kWeightRus = QStringLiteral("весовой");
const QString kCountRus = QStringLiteral("штучный");

// One goods record from its first 15 bytes (PLU, payload length, type byte, fixed
// bytes, price) and what follows the fixed middle (name, empty second text, no barcode,
// checksum); the middle is 20 zero bytes, four spaces and 4 zero bytes.
QByteArray goodsRecord(const char* head, const char* tail) {
    return QByteArray::fromHex(QByteArray(head) + QByteArray(40, '0') + "20202020 00000000" + tail);
}

// The goods file of the four goods below: weight, count, weight, and by count for the
// word that no language has.
QByteArray expectedGoodsFile() {
    return goodsRecord("01000000 3100 00 01010114 d2040000", "0002 4142 0d 00000d 00000d 4b") +
           goodsRecord("02000000 3100 02 01010114 64000000", "0002 4344 0d 00000d 00000d e0") +
           goodsRecord("03000000 3100 00 01010114 f4010000", "0002 4546 0d 00000d 00000d 74") +
           goodsRecord("04000000 3100 02 01010114 05000000", "0002 4748 0d 00000d 00000d 8b");
}

std::string hex(const QByteArray& bytes) {
    return bytes.toHex(' ').toStdString();
}

class GoodsTypeWords : public test::TemplateDbTest {
protected:
    void useLanguage(const char* name) {
        currentLanguageFile().open(test::stagedProgramFolder() + QStringLiteral("/Languages/") +
                                   QString::fromLatin1(name));
        SelectScaleCodePage(currentLanguageFile().languageId());
    }

    // Goods saved through the goods checks, as the goods page saves them, under the
    // language in use: New gives the weight word, a choice in the pick list the other.
    void saveGoods(const char* name, const char* price, bool byCount) {
        ProductsDataSet& goods = db.products();
        const int row = dm::addGoods(goods, db.connection());
        goods.post(row, {{QStringLiteral("RVTName"), QString::fromLatin1(name)},
                         {QStringLiteral("Price"), QString::fromLatin1(price)}});
        if (byCount)
            goods.post(row, {{QStringLiteral("Type"), CountTypeText()}});
    }

    QStringList storedTypes() {
        QStringList types;
        QSqlQuery q(db.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT \"Type\" FROM Products ORDER BY PLU")));
        while (q.next())
            types << q.value(0).toString();
        return types;
    }

    // Goods 1 and 2 edited under RUS, goods 3 under ENG, goods 4 with a word no
    // language has; then the program runs in ENG.
    void editUnderBothLanguages() {
        InstallGoodsChecks(db, notifier);
        useLanguage("RUS");
        saveGoods("AB", "12.34", false);
        saveGoods("CD", "1.00", true);
        useLanguage("ENG");
        saveGoods("EF", "5.00", false);
        exec(QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price) "
                            "VALUES (4, 'GH', 'kg', '0.05')"));
        db.products().refresh();
        ASSERT_EQ(storedTypes(), (QStringList{kWeightRus, kCountRus, QStringLiteral("weight"),
                                              QStringLiteral("kg")}));
        ASSERT_TRUE(notifier.messages().isEmpty()) << notifier.messages().join(u'\n').toStdString();
    }

    CollectingNotifier notifier;
};

} // namespace

TEST_F(GoodsTypeWords, GoodsFileMadeUnderTheOtherLanguageKeepsTheTypes) {
    editUnderBothLanguages();
    const QString path = ScaleFiles(db, folder()).WriteGoodsFile();
    EXPECT_EQ(hex(test::readFile(path)), hex(expectedGoodsFile()));

    // And under RUS again, where the ENG weight word is the foreign one.
    useLanguage("RUS");
    ScaleFiles(db, folder()).WriteGoodsFile();
    EXPECT_EQ(hex(test::readFile(path)), hex(expectedGoodsFile()));
    EXPECT_EQ(storedTypes().first(), kWeightRus) << "making files stores nothing";
}

TEST_F(GoodsTypeWords, GridShowsTheCurrentWordAndKeepsTheStoredOne) {
    editUnderBothLanguages();
    ProductsDataSet& goods = db.products();
    const QStringList shown{QStringLiteral("weight"), QStringLiteral("count"),
                            QStringLiteral("weight"), QStringLiteral("kg")};
    const QStringList stored{kWeightRus, kCountRus, QStringLiteral("weight"), QStringLiteral("kg")};
    for (int row = 0; row < goods.recordCount(); ++row) {
        const QModelIndex cell = goods.index(row, ProductsDataSet::Type);
        EXPECT_EQ(goods.data(cell, Qt::DisplayRole).toString(), shown[row]) << row;
        EXPECT_EQ(goods.data(cell, Qt::EditRole).toString(), stored[row]) << row;
        EXPECT_EQ(goods.value(row, ProductsDataSet::Type).toString(), stored[row]) << row;
    }
    EXPECT_EQ(goods.data(goods.index(0, ProductsDataSet::RVTName)).toString(),
              QStringLiteral("AB"));

    // The search on the type column finds what the grid shows.
    goods.setFilter(GoodsSearch(int(GoodsColumn::Type), QStringLiteral("WEI")).filter());
    EXPECT_EQ(goods.recordCount(), 2);
    goods.setFilter(GoodsSearch(int(GoodsColumn::Type), QStringLiteral("шт")).filter());
    EXPECT_EQ(goods.recordCount(), 0);
    goods.clearFilter();

    // Under RUS the same rows show the Russian words.
    useLanguage("RUS");
    EXPECT_EQ(goods.data(goods.index(2, ProductsDataSet::Type)).toString(), kWeightRus);
    EXPECT_EQ(storedTypes(), stored);
}

// The checks take every language's words and store the one of the language in use; a
// word that no language has is kept, an empty one becomes the weight word.
TEST_F(GoodsTypeWords, ChecksAcceptTheWordsOfEveryLanguage) {
    useLanguage("ENG");
    GoodsChecks checks(db.connection());
    struct Case {
        QString type;
        QString stored;
    };
    const QList<Case> cases{
        {kWeightRus, QStringLiteral("weight")},
        {kCountRus, QStringLiteral("count")},
        {QStringLiteral("weight"), QStringLiteral("weight")},
        {QStringLiteral("count"), QStringLiteral("count")},
        {QStringLiteral(" Штучный "), QStringLiteral("count")},
        {QStringLiteral("kg"), QStringLiteral("kg")},
        {QStringLiteral("  "), QStringLiteral("weight")},
        {QString(), QStringLiteral("weight")},
    };
    for (const Case& c : cases) {
        QVariantList record{QVariant(),          5,         QStringLiteral("X"), c.type,
                            QStringLiteral("1"), QVariant()};
        EXPECT_EQ(checks.check(record), QStringList()) << c.type.toStdString();
        EXPECT_EQ(record[ProductsDataSet::Type].toString(), c.stored) << c.type.toStdString();
    }
}

// The row is edited under ENG: its RUS word is stored as the ENG word of the same kind.
TEST_F(GoodsTypeWords, EditingARowStoresTheCurrentWord) {
    editUnderBothLanguages();
    ProductsDataSet& goods = db.products();
    goods.post(1, {{QStringLiteral("Price"), QStringLiteral("2")}});
    EXPECT_EQ(storedTypes(), (QStringList{kWeightRus, QStringLiteral("count"),
                                          QStringLiteral("weight"), QStringLiteral("kg")}));
    // Copy takes the source's kind in the current word.
    copyGoods(goods, db.connection(), 0);
    EXPECT_EQ(storedTypes().last(), QStringLiteral("weight"));
}

TEST_F(GoodsTypeWords, ExportsShowTheCurrentWord) {
    editUnderBothLanguages();
    const GoodsExportTable goods = goodsExportTable(db.products(), goodsColumnTitles());
    QStringList types;
    for (const GoodsExportRow& row : goods.rows)
        types << row.type;
    EXPECT_EQ(types, (QStringList{QStringLiteral("weight"), QStringLiteral("count"),
                                  QStringLiteral("weight"), QStringLiteral("kg")}));

    // Totals read under RUS carry its words.
    exec(QStringLiteral("INSERT INTO Totals (Scales, IP, PLU, Name, \"Type\", DayWeight, DayNum, "
                        "MonthWeight, MonthNum) VALUES ('S', '10.0.0.1', 1, 'AB', '%1', 1.5, 1, "
                        "1.5, 1), ('S', '10.0.0.1', 2, 'CD', '%2', 3, 3, 3, 3)")
             .arg(kWeightRus, kCountRus));
    TotalsDataSet& totals = db.totals();
    totals.refresh();
    const TotalsExportTable sheet = totalsExportTable(totals, totalsColumnTitles());
    ASSERT_EQ(sheet.rows.size(), 2u);
    EXPECT_EQ(sheet.rows[0].type, QStringLiteral("weight"));
    EXPECT_EQ(sheet.rows[1].type, QStringLiteral("count"));
    EXPECT_EQ(totals.data(totals.index(1, TotalsDataSet::Type)).toString(),
              QStringLiteral("count"));
    EXPECT_EQ(totals.value(1, TotalsDataSet::Type).toString(), kCountRus);
}
