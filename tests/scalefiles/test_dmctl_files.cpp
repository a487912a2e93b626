/*
 * Runs the staged dmctl program as a child process against two scratch copies of the template
 * database and checks its files, messages and exit codes. The fixture copies the template into
 * Data/a.sqlite and Data/b.sqlite, dmctl() prefixes every run with the program folder, database
 * and language, and sql() reads or writes either file directly through Qt SQL. Each test seeds
 * a.sqlite with sql(), has dmctl make or read scale files, then compares bytes against golden
 * files or rows between the two databases. Exit code 0 means success, 1 a failed run and 2 wrong
 * arguments.
 */
#include "scalefiletestdb.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace dm;
using dm::test::readFile;
using dm::test::writeFile;

namespace {

// Reads a reference file from the scalefiles test data folder; a missing file records a failure
// and yields an empty array.
QByteArray golden(const char* name) {
    QFile f(test::testDataDir() + QStringLiteral("/scalefiles/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// exitCode stays -1 when the process did not end normally, so a crash never passes as exit 0.
struct DmctlRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// dmctl of the staged program folder, run on a scratch copy of it.
class DmctlFiles : public ::testing::Test {
protected:
    // Both databases start as byte copies of System/Default.sqlite, so one test's rows never reach
    // another test's files.
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        QDir().mkpath(scratch.path(QStringLiteral("Data")));
        for (const char* name : {"a.sqlite", "b.sqlite"}) {
            const QString path = scratch.path(QStringLiteral("Data/") + QString::fromLatin1(name));
            ASSERT_TRUE(QFile::copy(scratch.path(QStringLiteral("System/Default.sqlite")), path));
            // Sets both copies to owner read and write, since the tests and dmctl write into them.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    QString dbPath(const char* name) const {
        return scratch.path(QStringLiteral("Data/") + QString::fromLatin1(name));
    }
    // Creates the folder under the scratch root if needed and returns its path; calling it twice
    // with one name is harmless.
    QString dir(const char* name) const {
        const QString d = scratch.path(QString::fromLatin1(name));
        QDir().mkpath(d);
        return d;
    }

    // LC_ALL=C fixes the child's locale whatever the host uses, and XDG_RUNTIME_DIR points at a
    // per-fixture temporary folder. The fixed options come before the test's own arguments, so a
    // usage case such as {"card", "save"} still gets a program folder and database and fails only
    // on what it lacks.
    DmctlRun dmctl(const char* db, QStringList args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        p.setProcessEnvironment(env);
        args = QStringList{QStringLiteral("--program-folder"),
                           scratch.root(),
                           QStringLiteral("--db"),
                           dbPath(db),
                           QStringLiteral("--language"),
                           language} +
               args;
        p.start(scratch.path(QStringLiteral("dmctl")), args);
        // Waits up to 60 seconds; a timeout is recorded as a failure but the output read so far is
        // still returned.
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // SQL on a database file, outside dmctl.
    QStringList sql(const char* db, const QString& statement) {
        // Each row comes back as its cells joined by '|', for example "1|AB|weight|12.34|" for a
        // product with no barcode.
        QStringList rows;
        {
            // The inner block destroys the query and the connection handle before removeDatabase,
            // which Qt requires before a named connection can be removed; the name "check" can
            // then be reused on the next call.
            QSqlDatabase c =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            c.setDatabaseName(dbPath(db));
            EXPECT_TRUE(c.open());
            QSqlQuery q(c);
            EXPECT_TRUE(q.exec(statement)) << statement.toStdString();
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                rows << cells.join(u'|');
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return rows;
    }

    // Lists goods, ticket lines and salesmen of one database as one list, so two databases can be
    // compared with a single EXPECT_EQ.
    QStringList contents(const char* db) {
        return sql(db,
                   QStringLiteral(
                       "SELECT PLU, RVTName, \"Type\", Price, Barcode FROM Products ORDER BY ID")) +
               sql(db, QStringLiteral("SELECT ID, Data FROM TicketLines ORDER BY ID")) +
               sql(db, QStringLiteral("SELECT ID, Name, Password FROM Salesmen ORDER BY ID"));
    }

    test::ScratchProgramFolder scratch;
    QTemporaryDir runtime;
    // Tests may change it between runs; every later dmctl() call then passes the new value.
    QString language = QStringLiteral("ENG"); // the --language of every run
};

} // namespace

// Key IDs 201 to 233 are seeded with PLU 0 except k = 5, ID 205, which gets PLU 258. The test
// expects that one nonzero key to turn up as ID 105 in b. b starts with a product of its own, PLU
// 9 "Old", which the import must drop.
TEST_F(DmctlFiles, MakeFilesThenImportFilesRoundTrip) {
    sql("a.sqlite", QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price) "
                                   "VALUES (1, 'AB', 'weight', '12.34')"));
    sql("a.sqlite", QStringLiteral("INSERT INTO KeyPads (ID, Name) VALUES (2, 'Second')"));
    for (int k = 1; k <= 33; ++k)
        sql("a.sqlite", QStringLiteral("INSERT INTO Keys (ID, PLU) VALUES (%1, %2)")
                            .arg(200 + k)
                            .arg(k == 5 ? 258 : 0));
    sql("a.sqlite", QStringLiteral("UPDATE TicketLines SET Data = 'Line ' || ID"));
    sql("b.sqlite",
        QStringLiteral("INSERT INTO Products (PLU, RVTName, Price) VALUES (9, 'Old', '1.00')"));

    const QString out = dir("card");
    const DmctlRun made =
        dmctl("a.sqlite", {QStringLiteral("make-files"), QStringLiteral("--out"), out,
                           QStringLiteral("--keypad"), QStringLiteral("Second")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // QDir::Name sorts case-sensitively, so the capitalised names come before keyboard.dat and
    // products.dat.
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("RVT.dat"), QStringLiteral("Salesmen.dat"),
                           QStringLiteral("keyboard.dat"), QStringLiteral("products.dat")}));
    QFile goods(out + QStringLiteral("/products.dat"));
    ASSERT_TRUE(goods.open(QIODevice::ReadOnly));
    EXPECT_EQ(goods.readAll(), golden("goods_plu1_ab.dat"));
    QFile keys(out + QStringLiteral("/keyboard.dat"));
    ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
    EXPECT_EQ(keys.readAll(), golden("keyboard_key5_plu258.dat"));

    // Into the first keypad of another database; its goods are replaced.
    const DmctlRun imported =
        dmctl("b.sqlite", {QStringLiteral("import-files"), QStringLiteral("--from"), out});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.err.isEmpty()) << imported.err.toStdString();
    // One product was seeded, so exactly one record is stored and none refused.
    EXPECT_TRUE(imported.out.contains(QStringLiteral("products.dat: 1 stored, 0 refused")))
        << imported.out.toStdString();
    QStringList a = contents("a.sqlite");
    QStringList b = contents("b.sqlite");
    // Salesmen.dat carries position numbers for the template's empty passwords.
    b.replaceInStrings(QRegularExpression(QStringLiteral("^(\\d)\\|(.*)\\|\\1$")),
                       QStringLiteral("\\1|\\2|"));
    EXPECT_EQ(b, a);
    EXPECT_EQ(sql("b.sqlite", QStringLiteral("SELECT ID FROM Keys WHERE PLU <> 0")),
              QStringList{QStringLiteral("105")});
}

// The truncated file is the one-record golden file cut to its first 54 bytes, so its only record
// is incomplete.
TEST_F(DmctlFiles, ExitCodes) {
    const QString from = dir("from");
    sql("a.sqlite",
        QStringLiteral("INSERT INTO Products (PLU, RVTName, Price) VALUES (3, 'Kept', '2.00')"));

    // A truncated goods file is refused whole; the ticket file beside it is still read.
    writeFile(from + QStringLiteral("/Products.dat"), golden("goods_plu1_ab.dat").left(54));
    writeFile(from + QStringLiteral("/RVT.dat"), golden("rvt_empty.dat"));
    DmctlRun r =
        dmctl("a.sqlite", {QStringLiteral("import-files"), QStringLiteral("--from"), from});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(
        QStringLiteral("Products.dat: the file ends inside a record (record at byte 0)")))
        << r.err.toStdString();
    // The pre-existing product PLU 3 is still there, so refusing the goods file left the goods
    // untouched.
    EXPECT_EQ(sql("a.sqlite", QStringLiteral("SELECT PLU FROM Products")),
              QStringList{QStringLiteral("3")});
    // The test expects eight TicketLines rows with empty Data after RVT.dat from rvt_empty.dat was
    // read, even though the goods file beside it failed.
    EXPECT_EQ(sql("a.sqlite", QStringLiteral("SELECT COUNT(*) FROM TicketLines WHERE Data = ''")),
              QStringList{QStringLiteral("8")});

    // A row refused by the checks: its message, exit 1, the other row stored.
    writeFile(from + QStringLiteral("/Products.dat"),
              golden("goods_plu1_ab.dat") + golden("goods_plu1_ab.dat"));
    // RVT.dat is removed so this run reads only the doubled goods file.
    QFile::remove(from + QStringLiteral("/RVT.dat"));
    r = dmctl("a.sqlite", {QStringLiteral("import-files"), QStringLiteral("--from"), from});
    EXPECT_EQ(r.exitCode, 1);
    // Two copies of the same record: the first is stored and the second is refused for its PLU,
    // and that message is the whole of stderr.
    EXPECT_EQ(r.err, QStringLiteral("dmctl import-files: PLU exists: 1\n"));
    // The import replaces the goods, so PLU 3 from before is gone and only the stored record
    // remains.
    EXPECT_EQ(sql("a.sqlite", QStringLiteral("SELECT PLU, Price FROM Products")),
              QStringList{QStringLiteral("1|12.34")});

    // Totals: a whole file is appended, a 27-byte one adds nothing.
    const QString totals = from + QStringLiteral("/Totals.dat");
    // totals_examples.dat holds two records; the first import adds both.
    writeFile(totals, golden("totals_examples.dat"));
    r = dmctl("a.sqlite", {QStringLiteral("import-totals"), totals});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The same file again adds nothing and says so.
    r = dmctl("a.sqlite", {QStringLiteral("import-totals"), totals});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Totals.dat: 0 rows added\n"
                                    "Totals records already stored, not added again: 2\n"));
    // A 27-byte prefix of the same file is too short for one record, so the run fails at byte 0.
    writeFile(totals, golden("totals_examples.dat").left(27));
    r = dmctl("a.sqlite", {QStringLiteral("import-totals"), totals, QStringLiteral("--source"),
                           QStringLiteral("10.0.0.5")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("record at byte 0"))) << r.err.toStdString();
    // After all three runs only the first run's two rows exist, with "miniSD" in both Scales and
    // IP, even though the failed run was given a source.
    EXPECT_EQ(sql("a.sqlite", QStringLiteral("SELECT Scales, IP, PLU FROM Totals ORDER BY ID")),
              (QStringList{QStringLiteral("miniSD|miniSD|7"), QStringLiteral("miniSD|miniSD|8")}));

    // Each entry is a wrong argument list: a missing option, an option without its value, an extra
    // word or an unknown option, and each must give exit 2.
    const QStringList usage[] = {
        {QStringLiteral("make-files")},
        {QStringLiteral("import-files"), QStringLiteral("--from")},
        {QStringLiteral("import-files"), QStringLiteral("--from"), from, QStringLiteral("extra")},
        {QStringLiteral("import-totals")},
        {QStringLiteral("make-files"), QStringLiteral("--out"), from, QStringLiteral("--bogus")},
    };
    for (const QStringList& args : usage)
        EXPECT_EQ(dmctl("a.sqlite", args).exitCode, 2) << args.join(u' ').toStdString();
    // A keypad name missing from the database is a failed run, exit 1, not a usage error.
    EXPECT_EQ(dmctl("a.sqlite", {QStringLiteral("make-files"), QStringLiteral("--out"), from,
                                 QStringLiteral("--keypad"), QStringLiteral("Nope")})
                  .exitCode,
              1);
}

// card save writes salesmen.dat in lower case, where make-files writes Salesmen.dat, so the sorted
// list orders them differently.
TEST_F(DmctlFiles, CardSaveLoadAndTotalsThroughAFolderStandingForTheCard) {
    sql("a.sqlite", QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price) "
                                   "VALUES (1, 'AB', 'weight', '12.34')"));
    const QString card = dir("card");
    DmctlRun r = dmctl("a.sqlite", {QStringLiteral("card"), QStringLiteral("save"),
                                    QStringLiteral("--root"), card});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Goods file making...\nTicket file making...\n"
                                    "Keypad file making...\nSaving in progress...\n"
                                    "Saving completed successfully\n"));
    EXPECT_EQ(QDir(card).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("RVT.dat"), QStringLiteral("keyboard.dat"),
                           QStringLiteral("products.dat"), QStringLiteral("salesmen.dat")}));

    // A card with only the goods: they are read, the other three are named, exit 1.
    const QString goodsOnly = dir("goodsonly");
    // The copy is named PRODUCTS.DAT, and the test expects load to read it in spite of the
    // upper-case name.
    ASSERT_TRUE(QFile::copy(card + QStringLiteral("/products.dat"),
                            goodsOnly + QStringLiteral("/PRODUCTS.DAT")));
    r = dmctl("b.sqlite", {QStringLiteral("card"), QStringLiteral("load"), QStringLiteral("--root"),
                           goodsOnly});
    EXPECT_EQ(r.exitCode, 1);
    // One "Reading failed" line in stdout for each of the three missing files, and the stderr
    // lines name them in the order RVT, salesmen, keyboard.
    EXPECT_EQ(r.out.count(QStringLiteral("Reading failed")), 3) << r.out.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("dmctl card load: RVT.dat: not on the card\n"
                                    "dmctl card load: salesmen.dat: not on the card\n"
                                    "dmctl card load: keyboard.dat: not on the card\n"));
    EXPECT_EQ(sql("b.sqlite", QStringLiteral("SELECT PLU, RVTName, Price FROM Products")),
              QStringList{QStringLiteral("1|AB|12.34")});

    // The whole card loads with exit 0.
    r = dmctl("b.sqlite",
              {QStringLiteral("card"), QStringLiteral("load"), QStringLiteral("--root"), card});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    // Totals: none on the card is a failure; then the card's summary.dat as miniSD.
    r = dmctl("b.sqlite",
              {QStringLiteral("card"), QStringLiteral("totals"), QStringLiteral("--root"), card});
    // The card has no summary.dat yet, so totals fails with exit 1.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Reading failed"))) << r.out.toStdString();
    writeFile(card + QStringLiteral("/summary.dat"), golden("totals_examples.dat"));
    r = dmctl("b.sqlite",
              {QStringLiteral("card"), QStringLiteral("totals"), QStringLiteral("--root"), card});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(sql("b.sqlite", QStringLiteral("SELECT Scales, IP, PLU FROM Totals ORDER BY ID")),
              (QStringList{QStringLiteral("miniSD|miniSD|7"), QStringLiteral("miniSD|miniSD|8")}));

    // card save without --root is a usage error; a --keypad given to totals is rejected the same
    // way.
    EXPECT_EQ(dmctl("a.sqlite", {QStringLiteral("card"), QStringLiteral("save")}).exitCode, 2);
    EXPECT_EQ(dmctl("a.sqlite",
                    {QStringLiteral("card"), QStringLiteral("totals"), QStringLiteral("--root"),
                     card, QStringLiteral("--keypad"), QStringLiteral("x")})
                  .exitCode,
              2);
    // A root folder that does not exist is a failed run, exit 1; dir() was never called for it, so
    // nothing creates it.
    EXPECT_EQ(dmctl("a.sqlite", {QStringLiteral("card"), QStringLiteral("save"),
                                 QStringLiteral("--root"), card + QStringLiteral("/missing")})
                  .exitCode,
              1);
}

// Goods saved under one language, their goods file made under the other: each type word
// keeps its meaning, whichever language gave it (a word no language has is by count).
TEST_F(DmctlFiles, GoodsFileMadeUnderAnotherLanguageKeepsTheTypes) {
    // The rows mix Russian and English type words with "kg", which neither language has.
    sql("a.sqlite", QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price) VALUES "
                                   "(1, 'AB', 'весовой', '12.34'), (2, 'CD', 'штучный', '1.00'), "
                                   "(3, 'EF', 'weight', '5.00'), (4, 'GH', 'count', '0.05'), "
                                   "(5, 'IJ', 'kg', '0.05')"));
    // Each record: PLU, payload length, type byte, fixed bytes and price; the fixed
    // middle (20 zero bytes, four spaces, 4 zero bytes); name, empty second text, no
    // barcode and checksum.
    const auto record = [](const char* head, const char* tail) {
        // Builds one record as hex text; the spaces are only for reading.
        return QByteArray(head) + QByteArray(40, '0') + "20202020 00000000" + tail;
    };
    const QByteArray hex =
        record("01000000 3100 00 01010114 d2040000", "0002 4142 0d 00000d 00000d 4b") +
        record("02000000 3100 02 01010114 64000000", "0002 4344 0d 00000d 00000d e0") +
        record("03000000 3100 00 01010114 f4010000", "0002 4546 0d 00000d 00000d 74") +
        record("04000000 3100 02 01010114 05000000", "0002 4748 0d 00000d 00000d 8b") +
        record("05000000 3100 02 01010114 05000000", "0002 494a 0d 00000d 00000d 90");
    // QByteArray::fromHex skips the spaces, and toHex(' ') then prints one spaced pair per byte,
    // so a mismatch prints two byte lists that line up.
    const std::string expected = QByteArray::fromHex(hex).toHex(' ').toStdString();

    for (const char* name : {"ENG", "RUS"}) {
        // Every dmctl() call after this runs under the new language.
        language = QString::fromLatin1(name);
        const QString out = dir(name);
        const DmctlRun made =
            dmctl("a.sqlite", {QStringLiteral("make-files"), QStringLiteral("--out"), out});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        EXPECT_EQ(readFile(out + QStringLiteral("/products.dat")).toHex(' ').toStdString(),
                  expected)
            << name;
    }
    // Making the files under either language leaves each stored type word exactly as inserted.
    EXPECT_EQ(
        sql("a.sqlite", QStringLiteral("SELECT \"Type\" FROM Products ORDER BY PLU")),
        (QStringList{QStringLiteral("весовой"), QStringLiteral("штучный"), QStringLiteral("weight"),
                     QStringLiteral("count"), QStringLiteral("kg")}));
}
