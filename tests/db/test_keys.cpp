// Every table has its key, and the goods' PLU and barcode are unique in the database:
// in new files, in older files once opened, and in what a write the database refuses
// turns into.
#include "db/datasets.h"
#include "db/sqldialect.h"
#include "dbfixture.h"
#include "testsupport.h"

#include <QSqlIndex>
#include <QSqlRecord>

using namespace dm;
using namespace dm::test;

namespace {

const QStringList kGivenKeyTables = {QStringLiteral("TicketLines"), QStringLiteral("Salesmen"),
                                     QStringLiteral("KeyPads"), QStringLiteral("Keys")};

// A file as the program wrote it before every table had a key: the tables rebuilt without
// one, and the goods' indexes plain.
class OlderFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Base.sqlite"));
        createTemplateDatabase(path);
        raw({QStringLiteral("INSERT INTO Products (PLU, RVTName, Barcode) VALUES (7, 'Milk', '')"),
             QStringLiteral("INSERT INTO Products (PLU, RVTName, Barcode) VALUES (8, 'Tea', '')"),
             QStringLiteral("INSERT INTO Products (PLU, RVTName, Barcode) VALUES (9, 'Salt', "
                            "'4600000000001')")});
        QStringList strip;
        for (const QString& t : kGivenKeyTables)
            strip << QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"old\"").arg(t)
                  << QStringLiteral("CREATE TABLE \"%1\" AS SELECT * FROM \"old\"").arg(t)
                  << QStringLiteral("DROP TABLE \"old\"");
        strip << QStringLiteral("DROP INDEX \"Products_PLU\"")
              << QStringLiteral("DROP INDEX \"Products_Barcode\"")
              << QStringLiteral("CREATE INDEX \"Products_PLU\" ON Products (PLU)")
              << QStringLiteral("CREATE INDEX \"Products_Barcode\" ON Products (Barcode)");
        raw(strip);
    }

    // Statements on a connection of their own, closed again before the program opens.
    void raw(const QStringList& statements) {
        const QString name = uniqueConnectionName(QStringLiteral("raw"));
        {
            QSqlDatabase c = sqlite::openConnection(name, path);
            for (const QString& sql : statements) {
                QSqlQuery q(c);
                ASSERT_TRUE(q.exec(sql))
                    << sql.toStdString() << ": " << q.lastError().text().toStdString();
            }
        }
        sqlite::removeConnection(name);
    }

    // Every row of every table, and which tables have their key and which indexes are
    // unique.
    struct Shape {
        QStringList rows;
        QStringList keyed;
        QStringList unique;
    };
    Shape shape() {
        Shape s;
        const QString name = uniqueConnectionName(QStringLiteral("shape"));
        {
            QSqlDatabase c = sqlite::openConnection(name, path, true);
            for (const QString& t : schema::tableNames()) {
                QSqlQuery q(c);
                EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY ID").arg(t)));
                while (q.next()) {
                    QStringList values;
                    for (int i = 0; i < q.record().count(); ++i)
                        values << q.record().fieldName(i) + u'=' + q.value(i).toString();
                    s.rows << t + u':' + values.join(u',');
                }
                if (c.primaryIndex(t).contains(QStringLiteral("ID")))
                    s.keyed << t;
                for (const QString& index :
                     {QStringLiteral("Products_PLU"), QStringLiteral("Products_Barcode")})
                    if (t == QStringLiteral("Products") &&
                        sqliteDialect().hasUniqueIndex(c, t, index))
                        s.unique << index;
            }
        }
        sqlite::removeConnection(name);
        return s;
    }

    QTemporaryDir dir;
    QString path;
    Database db;
};

const QStringList kAllTables = schema::tableNames();
const QStringList kUniqueIndexes = {QStringLiteral("Products_PLU"),
                                    QStringLiteral("Products_Barcode")};

} // namespace

TEST(NewFile, HasEveryKeyAndTheUniqueIndexes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Base.sqlite"));
    createTemplateDatabase(path);
    const QString name = uniqueConnectionName(QStringLiteral("new"));
    {
        QSqlDatabase c = sqlite::openConnection(name, path, true);
        for (const QString& t : kAllTables)
            EXPECT_TRUE(c.primaryIndex(t).contains(QStringLiteral("ID"))) << t.toStdString();
        for (const QString& index : kUniqueIndexes)
            EXPECT_TRUE(sqliteDialect().hasUniqueIndex(c, QStringLiteral("Products"), index))
                << index.toStdString();
    }
    sqlite::removeConnection(name);
}

TEST_F(OlderFile, GetsItsKeysAndIndexesOnOpeningAndKeepsEveryRow) {
    const Shape before = shape();
    ASSERT_EQ(before.keyed,
              QStringList({QStringLiteral("Products"), QStringLiteral("ScalesSettings"),
                           QStringLiteral("Totals")}));
    ASSERT_TRUE(before.unique.isEmpty());

    db.open(path);
    EXPECT_EQ(db.keys().recordCount(), 33);
    db.close();
    const Shape after = shape();
    EXPECT_EQ(after.rows, before.rows);
    EXPECT_EQ(after.keyed, kAllTables);
    EXPECT_EQ(after.unique, kUniqueIndexes);

    // A second opening finds nothing to do.
    db.open(path);
    db.close();
    EXPECT_EQ(shape().rows, before.rows);
}

TEST_F(OlderFile, ThatCannotBeWrittenStillOpens) {
    const Shape before = shape();
    const QByteArray hash = fileHash(path);
    {
        ReadOnlyFile readOnly(path);
        if (!readOnly.holds())
            return skipOrFail("the database file cannot be made read-only here");
        ASSERT_NO_THROW(db.open(path));
        EXPECT_EQ(db.salesmen().recordCount(), 9);
        EXPECT_EQ(db.ticket().lookup(QStringLiteral("ID"), 3, QStringLiteral("ID")).toInt(), 3);
        db.close();
    }
    EXPECT_EQ(fileHash(path), hash);
    EXPECT_EQ(shape().keyed, before.keyed);
}

// Rows the key cannot tell apart: each change finds its row by ID, and the scales know
// keys and operators by that number, so the file is refused rather than renumbered.
struct AmbiguousCase {
    const char* name;
    const char* statement;
    const char* message;
};

class AmbiguousIds : public OlderFile, public ::testing::WithParamInterface<AmbiguousCase> {};

TEST_P(AmbiguousIds, AreRefusedNamingTheTableAndTheId) {
    raw({QString::fromUtf8(GetParam().statement)});
    const QByteArray hash = fileHash(path);
    try {
        db.open(path);
        ADD_FAILURE() << "opened";
    } catch (const DataError& e) {
        EXPECT_EQ(e.text(), QString::fromUtf8(GetParam().message).arg(path));
    }
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(fileHash(path), hash);
}

INSTANTIATE_TEST_SUITE_P(
    OlderFile, AmbiguousIds,
    ::testing::Values(
        AmbiguousCase{"KeyTwice", "INSERT INTO Keys (ID, PLU) VALUES (105, 7)",
                      "The file %1 cannot be opened: table Keys has more than one row with ID "
                      "105."},
        AmbiguousCase{"OperatorTwice",
                      "INSERT INTO Salesmen (ID, Name, Password) VALUES (0, 'Boss', '')",
                      "The file %1 cannot be opened: table Salesmen has more than one row with "
                      "ID 0."},
        AmbiguousCase{"TicketLineWithoutId", "INSERT INTO TicketLines (Data) VALUES ('x')",
                      "The file %1 cannot be opened: table TicketLines has a row without an "
                      "ID."}),
    [](const auto& info) { return std::string(info.param.name); });

// Goods that already share a PLU keep the index from being made; the file opens as it did,
// and the unique index on the barcode is made all the same.
TEST_F(OlderFile, WithDuplicatePlusOpensWithoutThatIndex) {
    raw({QStringLiteral("INSERT INTO Products (PLU, RVTName) VALUES (7, 'Milk again')")});
    ASSERT_NO_THROW(db.open(path));
    EXPECT_EQ(db.products().recordCount(), 4);
    db.close();
    const Shape after = shape();
    EXPECT_EQ(after.unique, QStringList{QStringLiteral("Products_Barcode")});
    EXPECT_EQ(after.keyed, kAllTables);
}

// Writes past the goods checks that the database refuses: a clear error, nothing changed.
struct RefusedWrite {
    const char* name;
    QVariantMap values;
    bool edit; // post to the first row instead of appending
};

class UniqueGoods : public DbFixture, public ::testing::WithParamInterface<RefusedWrite> {};

TEST_P(UniqueGoods, RefusesASecondValueWithAClearError) {
    ProductsDataSet& p = db.products();
    p.append({{QStringLiteral("PLU"), 7}, {QStringLiteral("Barcode"), QStringLiteral("")}});
    p.append({{QStringLiteral("PLU"), 8}, {QStringLiteral("Barcode"), QStringLiteral("46")}});
    // An empty barcode is no barcode: any number of goods have one.
    p.append({{QStringLiteral("PLU"), 9}, {QStringLiteral("Barcode"), QStringLiteral("")}});
    const QByteArray hash = fileHash(path);
    const QVariantList first = p.record(0);
    try {
        if (GetParam().edit)
            p.post(0, GetParam().values);
        else
            p.append(GetParam().values);
        ADD_FAILURE() << "written";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral(
            "The change to table Products cannot be saved: another row already has this value")))
            << e.text().toStdString();
    }
    EXPECT_EQ(p.recordCount(), 3);
    EXPECT_EQ(p.record(0), first);
    EXPECT_EQ(fileHash(path), hash);
}

INSTANTIATE_TEST_SUITE_P(
    Products, UniqueGoods,
    ::testing::Values(
        RefusedWrite{"NewPlu", {{QStringLiteral("PLU"), 8}}, false},
        RefusedWrite{
            "NewBarcode",
            {{QStringLiteral("PLU"), 10}, {QStringLiteral("Barcode"), QStringLiteral("46")}},
            false},
        RefusedWrite{"EditedPlu", {{QStringLiteral("PLU"), 9}}, true},
        RefusedWrite{"EditedBarcode", {{QStringLiteral("Barcode"), QStringLiteral("46")}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Text compared without regard to case the same way on every engine, Cyrillic included,
// through the dialect of the connection.
TEST_F(DbFixture, FoldedTextMatchesWithoutRegardToCase) {
    ProductsDataSet& p = db.products();
    p.append({{QStringLiteral("PLU"), 1}, {QStringLiteral("RVTName"), QStringLiteral("Ёлка")}});
    p.append({{QStringLiteral("PLU"), 2}, {QStringLiteral("RVTName"), QStringLiteral("МОЛОКО")}});
    p.append({{QStringLiteral("PLU"), 3}, {QStringLiteral("RVTName"), QStringLiteral("Milk")}});
    const SqlDialect& d = dialectOf(db.connection());
    const struct {
        const char* search;
        int plu;
    } cases[] = {{"ёЛКА", 1}, {"молоко", 2}, {"MILK", 3}, {"мoлoкo", 0}}; // the last: Latin o
    for (const auto& c : cases) {
        const QVariant found =
            scalar(QStringLiteral("SELECT COALESCE(MAX(PLU), 0) FROM Products WHERE %1 = %2")
                       .arg(d.foldedText(QStringLiteral("\"RVTName\"")),
                            d.foldedText(QStringLiteral("?"))),
                   {QString::fromUtf8(c.search)});
        EXPECT_EQ(found.toInt(), c.plu) << c.search;
    }
}
