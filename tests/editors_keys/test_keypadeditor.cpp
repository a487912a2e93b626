/*
 * Tests the keypad editing functions against a template database opened in a temporary folder.
 * addKeypad numbers new keypads and creates their key rows. setKey, clearKeypad and autofillKeypad
 * must touch only one keypad's keys. keyRow must find keys by ID when rows are missing. The tests
 * also cover the key description texts and the goods drag payload round trip. Key rows carry the
 * ID keypad × 100 + key number: 201 to 233 for keypad 2, with 33 keys per keypad. The template
 * starts with keypad 1 and its keys.
 */
#include "app/errors.h"
#include "app/notifier.h"
#include "db/database.h"
#include "db/sqlitefile.h"
#include "editors/goodschecks.h"
#include "editors/keypadeditor.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dm;

namespace {

class KeypadEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(dir.isValid());
        createTemplateDatabase(dir.filePath(QStringLiteral("Base.sqlite")));
        db.open(dir.filePath(QStringLiteral("Base.sqlite")));
        // The goods checks are installed before any test appends goods, and their messages go to
        // the collecting notifier.
        InstallGoodsChecks(db, notifier);
    }
    void exec(const QString& sql) {
        QSqlQuery q(db.connection());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    qint64 scalar(const QString& sql) {
        QSqlQuery q(db.connection());
        // Returns −1 when the query fails or yields no row, so a broken query cannot pass for a
        // count of 0.
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    }
    // PLU of Keys rows first..last by ID, as the file holds them.
    QList<qint64> storedKeys(int first, int last) {
        QList<qint64> plus;
        QSqlQuery q(db.connection());
        // BETWEEN across keypads also spans the unused IDs 234 to 300, which hold no rows.
        q.exec(QStringLiteral("SELECT PLU FROM Keys WHERE ID BETWEEN %1 AND %2 ORDER BY ID")
                   .arg(first)
                   .arg(last));
        while (q.next())
            plus << q.value(0).toLongLong();
        return plus;
    }
    void addGoods(qint64 plu, const QString& name) {
        db.products().append({{QStringLiteral("PLU"), plu},
                              {QStringLiteral("RVTName"), name},
                              {QStringLiteral("Price"), QStringLiteral("1.00")}});
    }
    static QList<qint64> repeated(qint64 v, int n) { return QList<qint64>(n, v); }

    QTemporaryDir dir;
    Database db;
    CollectingNotifier notifier;
};

} // namespace

TEST_F(KeypadEditorTest, NewKeypadsComeWithTheirKeysInPlace) {
    // The template holds keypad 1, so the first new keypad is 2. Each call also makes the new
    // keypad current.
    EXPECT_EQ(addKeypad(db), 2);
    EXPECT_EQ(addKeypad(db), 3);
    EXPECT_EQ(db.keypads().currentValue(QStringLiteral("ID")).toInt(), 3);
    EXPECT_EQ(db.keypads().currentValue(QStringLiteral("Name")).toString(),
              QStringLiteral("Keypad 3"));
    // There are 3 keypads × 33 keys = 99 rows.
    ASSERT_EQ(db.keys().recordCount(), 99);
    // Keypad 2's keys are the 33 rows from position 33, IDs 201 to 233.
    for (int n = 1; n <= kKeypadKeys; ++n) {
        EXPECT_EQ(keyRow(db.keys(), 2, n), 32 + n);
        EXPECT_EQ(db.keys().value(32 + n, KeysDataSet::ID).toInt(), 200 + n);
    }
    // IDs 201 to 333 cover keypads 2 and 3, 66 rows, all starting with PLU 0.
    EXPECT_EQ(storedKeys(201, 333), repeated(0, 66));
}

TEST_F(KeypadEditorTest, NewKeypadEmptiesRowsLeftOverAndStopsAt255) {
    // A leftover row 205 with PLU 9 must be reused, not duplicated: keypad 2 still gets 33 rows,
    // and row 205's PLU is reset to 0.
    exec(QStringLiteral("INSERT INTO Keys (ID, PLU) VALUES (205, 9)"));
    db.keys().refresh();
    ASSERT_EQ(addKeypad(db), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Keys WHERE ID BETWEEN 201 AND 233")), 33);
    EXPECT_EQ(storedKeys(205, 205), QList<qint64>{0});

    exec(QStringLiteral("INSERT INTO KeyPads (ID, Name) VALUES (255, 'Last')"));
    db.keypads().refresh();
    // Keypad 255 exists, so the next number would be 256. It is refused, and nothing is added:
    // there are still 3 keypads and 66 keys, since keypad 255 has no key rows.
    EXPECT_THROW(addKeypad(db), UserError);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KeyPads")), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Keys")), 66);
}

TEST_F(KeypadEditorTest, SingleKeysClearAndFillTouchOnlyTheirKeypad) {
    addKeypad(db);
    addKeypad(db);
    // Every key gets keypad × 1000 + key, so a write that lands on the wrong keypad shows. For
    // example, key 6 of keypad 2 holds 2006.
    for (int keypad : {1, 2, 3})
        for (int n = 1; n <= kKeypadKeys; ++n)
            setKey(db.keys(), keypad, n, keypad * 1000 + n);
    ASSERT_TRUE(setKey(db.keys(), 2, 7, 123));
    EXPECT_EQ(storedKeys(207, 207), QList<qint64>{123});
    // keypadPlus is indexed from 0, so [6] is key 7.
    EXPECT_EQ(keypadPlus(db.keys(), 2)[6], 123);

    clearKeypad(db, 3);
    EXPECT_EQ(storedKeys(301, 333), repeated(0, 33));
    EXPECT_EQ(storedKeys(206, 208), (QList<qint64>{2006, 123, 2008}));
    EXPECT_EQ(storedKeys(133, 133), QList<qint64>{1033});
}

TEST_F(KeypadEditorTest, AutofillBindsTheGoodsInTheirShownOrderAndClearsTheRest) {
    struct Case {
        int goods;
        int bound;
        int currentAfter;
    };
    // 40 goods still bind only 33 keys. The products' current row afterwards is expected to be 4,
    // 33 and −1 respectively.
    const Case cases[] = {{5, 5, 4}, {40, 33, 33}, {0, 0, -1}};
    for (const Case& c : cases) {
        db.products().removeAll();
        // Names run against the PLUs, so the name order is the PLU order backwards.
        for (int i = 1; i <= c.goods; ++i)
            addGoods(i, QStringLiteral("Goods %1").arg(100 - i));
        db.products().setSortField(QStringLiteral("RVTName"));
        // Every key is prefilled with 77, so keys autofill clears show up as 0.
        for (int n = 1; n <= kKeypadKeys; ++n)
            setKey(db.keys(), 1, n, 77);

        EXPECT_EQ(autofillKeypad(db, 1), c.bound);
        QList<qint64> expected;
        for (int n = 1; n <= kKeypadKeys; ++n)
            expected << (n <= c.bound ? c.goods + 1 - n : 0);
        EXPECT_EQ(storedKeys(101, 133), expected) << c.goods;
        EXPECT_EQ(db.products().currentRow(), c.currentAfter) << c.goods;
    }
}

TEST_F(KeypadEditorTest, KeysFollowTheirIdWhereAKeypadIsShortOfRows) {
    addKeypad(db);
    // Removing key 5 leaves keypad 1 with 32 rows, so every later row shifts up by one position.
    exec(QStringLiteral("DELETE FROM Keys WHERE ID = 105"));
    db.keys().refresh();
    // Position 33 now holds key 2 of keypad 2; key 1 is found by its ID.
    EXPECT_EQ(keyRow(db.keys(), 2, 1), 32);
    EXPECT_TRUE(setKey(db.keys(), 2, 1, 55));
    EXPECT_EQ(storedKeys(201, 202), (QList<qint64>{55, 0}));
    // Key 5 of keypad 1 has no row, so setKey returns false and writes nothing anywhere.
    EXPECT_FALSE(setKey(db.keys(), 1, 5, 66));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Keys WHERE PLU = 66")), 0);
    EXPECT_EQ(keypadPlus(db.keys(), 1)[4], 0);
    // There is no keypad 9, so the result is empty.
    EXPECT_EQ(keypadPlus(db.keys(), 9), KeypadPlus{});
}

// The key's number and the PLU are each named: key 5 holding PLU 6 is not "#5 6".
TEST_F(KeypadEditorTest, NameLineNamesTheKeyThePluAndTheGoodsOrSaysWhyNot) {
    addGoods(123, QStringLiteral("Cheese"));
    addGoods(6, QStringLiteral("Beef"));
    struct Case {
        int key;
        qint64 plu;
        QString line;
        QString name; // under the PLU on the key
    };
    const Case cases[] = {
        {7, 123, QStringLiteral("Key 7: PLU 123 Cheese"), QStringLiteral("Cheese")},
        {5, 6, QStringLiteral("Key 5: PLU 6 Beef"), QStringLiteral("Beef")},
        {3, 55, QStringLiteral("Key 3: PLU 55 (Item not found)"), QString()},
        {1, 0, QStringLiteral("Key 1: Item not set"), QString()},
        {33, -4, QStringLiteral("Key 33: Item not set"), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyNameLine(c.key, c.plu, db.products()), c.line);
        EXPECT_EQ(keyGoodsName(c.plu, db.products()), c.name) << c.plu;
    }
    // With an empty name, the line ends after the PLU.
    EXPECT_EQ(keyGoodsLine(9, 42, QString()), QStringLiteral("Key 9: PLU 42"));
    EXPECT_EQ(keyCaption(123), QStringLiteral("123"));
    EXPECT_EQ(keyCaption(0), QString());
}

TEST(GoodsDragPayload, CarriesPluAndNameAndRefusesAnythingElse) {
    for (const DraggedGoods& g :
         {DraggedGoods{123, QStringLiteral("Cheese \"Gouda\"")}, DraggedGoods{99999999, {}}}) {
        const auto back = readGoodsDragPayload(goodsDragPayload(g));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->plu, g.plu);
        EXPECT_EQ(back->name, g.name);
    }
    // Refused inputs include a non-object, a missing name, a negative, fractional, too-large or
    // string PLU, a non-string name, cut-off JSON and a 5000-character name.
    const QByteArray refused[] = {
        "",
        "123",
        "[]",
        "{}",
        R"({"plu":12})",
        R"({"plu":-1,"name":null})",
        R"({"plu":1.5,"name":null})",
        R"({"plu":100000000,"name":null})",
        R"({"plu":"12","name":null})",
        R"({"plu":12,"name":7})",
        R"({"plu":12,"name":"a")",
        QByteArray(R"({"plu":12,"name":")") + QByteArray(5000, 'x') + QByteArray(R"("})"),
    };
    for (const QByteArray& bytes : refused)
        EXPECT_FALSE(readGoodsDragPayload(bytes).has_value()) << bytes.left(40).toStdString();
}
