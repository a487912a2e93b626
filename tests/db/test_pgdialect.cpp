// The tables made on a PostgreSQL server through its dialect: keys, unique goods, the
// numbers an insert gives back and text compared without regard to case.
#include "app/errors.h"
#include "db/database.h"
#include "db/datasets.h"
#include "db/schema.h"
#include "db/sqldialect.h"
#include "pgscratch.h"
#include "testsupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QUrl>

#include <gtest/gtest.h>

using namespace dm;

namespace {

// Gives each test its own connection to the scratch database named from "dm_dialect"; when the
// base SetUp skips or fails, own is never set and stays invalid.
class PgDialect : public test::ScratchPgTest {
protected:
    PgDialect() : ScratchPgTest(QStringLiteral("dm_dialect")) {}
    void SetUp() override {
        ScratchPgTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        own = connectOwn(uniqueConnectionName(QStringLiteral("pg-own")));
        ASSERT_TRUE(own.isOpen());
    }
    void TearDown() override {
        // The name is read before own is reset, because removeDatabase should find no QSqlDatabase
        // handle still using the connection; an early return in SetUp leaves the name empty and
        // the removal is skipped.
        const QString ownName = own.connectionName();
        own = QSqlDatabase();
        if (!ownName.isEmpty())
            QSqlDatabase::removeDatabase(ownName);
        ScratchPgTest::TearDown();
    }

    QSqlDatabase own;
};

TEST_F(PgDialect, TablesHaveTheirKeysAndGoodsStayUnique) {
    schema::createSchema(own);
    schema::fillTemplateRows(own);
    for (const QString& t : schema::tableNames())
        EXPECT_TRUE(own.primaryIndex(t).contains(QStringLiteral("ID"))) << t.toStdString();
    const SqlDialect& d = dialectOf(own);
    for (const char16_t* index : {u"Products_PLU", u"Products_Barcode"})
        EXPECT_TRUE(d.hasUniqueIndex(own, QStringLiteral("Products"), QString::fromUtf16(index)));
    // An older file's steps find nothing to do on a database made today.
    EXPECT_NO_THROW(schema::checkKeyValues(own, url.toString()));
    EXPECT_TRUE(schema::addUniqueIndexes(own).isEmpty());

    ProductsDataSet goods;
    goods.open(own);
    goods.append({{QStringLiteral("PLU"), 1}, {QStringLiteral("RVTName"), QStringLiteral("Ёлка")}});
    goods.append({{QStringLiteral("PLU"), 2}, {QStringLiteral("Barcode"), QStringLiteral("")}});
    goods.append({{QStringLiteral("PLU"), 3}, {QStringLiteral("Barcode"), QStringLiteral("")}});
    EXPECT_EQ(goods.value(2, ProductsDataSet::ID).toInt(), 3); // numbered by the server
    // A second PLU 2 is refused on append, as a DataError.
    EXPECT_THROW(goods.append({{QStringLiteral("PLU"), 2}}), DataError);
    try {
        goods.post(0, {{QStringLiteral("PLU"), 3}});
        ADD_FAILURE() << "a second PLU 3 was written";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("another row already has this value")))
            << e.text().toStdString();
    }
    // The refused post leaves row 0 with PLU 1, so the failed change is not kept in the dataset.
    EXPECT_EQ(goods.value(0, ProductsDataSet::PLU).toInt(), 1);

    // foldedText wraps both the column and the bound value, so "ёЛКА" finds the stored "Ёлка" from
    // the first append.
    QSqlQuery q(own);
    q.prepare(
        QStringLiteral("SELECT \"PLU\" FROM \"Products\" WHERE %1 = %2")
            .arg(d.foldedText(QStringLiteral("\"RVTName\"")), d.foldedText(QStringLiteral("?"))));
    q.addBindValue(QStringLiteral("ёЛКА"));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    goods.close();
}

} // namespace
