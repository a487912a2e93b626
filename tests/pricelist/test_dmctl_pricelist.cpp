// dmctl import-goods and export-goods through the real executable on a real database file.
#include "../lang/qstringprint.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dm;

namespace {

using test::DmctlRun;

// Each test gets its own scratch program folder, with a copy of the default database under Data
// holding two goods, and a separate temporary folder for price lists and exports.
class DmctlPriceList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        // QFile::copy does not create missing folders, so Data must exist first; Data/Backups is
        // later looked for next to the database.
        QDir().mkpath(scratch.path(QStringLiteral("Data")));
        dbPath = scratch.path(QStringLiteral("Data/Shop.sqlite"));
        // QFile::copy fails if the target exists, so each test starts from a fresh copy of the
        // default database.
        ASSERT_TRUE(QFile::copy(scratch.path(QStringLiteral("System/Default.sqlite")), dbPath));
        // Owner read and write are set so the copied database can be written even when the source
        // file was read-only.
        QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
        // Bread's barcode is NULL; query turns it into an empty fifth cell, which is how it
        // appears in stored.
        query(QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price, Barcode) "
                             "VALUES (1, 'Milk', 'weight', '1.00', '4600000000017'), "
                             "(2, 'Bread', 'count', '2.50', NULL)"));
    }

    // An empty db means the fixture's own database; ExportByExtensionAndBack passes another file.
    DmctlRun dmctl(const QStringList& args, const QString& db = QString()) {
        return test::runDmctl(scratch, db.isEmpty() ? dbPath : db, args);
    }

    // A connection named "check" is opened afresh for each call, and the first five columns of
    // each result row are joined with '|'. A statement that returns no rows, such as the INSERT in
    // SetUp, yields an empty list. Both NULL and a column past the end of the result read as an
    // empty string.
    QStringList query(const QString& sql, const QString& db = QString()) {
        QStringList rows;
        {
            QSqlDatabase c =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            c.setDatabaseName(db.isEmpty() ? dbPath : db);
            // These are EXPECTs rather than ASSERTs because gtest's ASSERT macros only compile in
            // functions returning void.
            EXPECT_TRUE(c.open());
            QSqlQuery q(c);
            EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            while (q.next()) {
                QStringList cells;
                // Five cells are always read, matching the five columns that goods selects.
                for (int i = 0; i < 5; ++i)
                    cells << q.value(i).toString();
                rows << cells.join(u'|');
            }
        }
        // The inner block has already destroyed the connection and query objects, so the name can
        // be removed without Qt warning that it is still in use. The next call can then add
        // "check" again.
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return rows;
    }
    // Ordering by PLU keeps the comparisons independent of the order the rows are stored in.
    QStringList goods(const QString& db = QString()) {
        return query(QStringLiteral("SELECT PLU, RVTName, \"Type\", Price, Barcode FROM Products "
                                    "ORDER BY PLU"),
                     db);
    }

    // The bytes are written exactly as given, so a test controls the line endings, the encoding
    // and any header.
    QString list(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(files.path()).filePath(name);
        test::writeFile(path, bytes);
        return path;
    }

    test::ScratchProgramFolder scratch;
    QTemporaryDir files;
    QString dbPath;
    const QStringList stored{QStringLiteral("1|Milk|weight|1.00|4600000000017"),
                             QStringLiteral("2|Bread|count|2.50|")};
};

const QString kImport = QStringLiteral("import-goods");

} // namespace

// The list has no Type or Barcode column. The merge therefore keeps Milk's type and barcode, while
// its name and price change ("1,20" becomes 1.20). PLU 7 is new and gets the weight type and price
// 5.00.
TEST_F(DmctlPriceList, ImportMergesByDefaultAndReplacesWhenAsked) {
    const QString file =
        list(QStringLiteral("prices.csv"), "PLU;Name;Price\r\n1;Milk 3%;1,20\r\n7;Tea;5\r\n");
    DmctlRun r = dmctl({kImport, file});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Goods added: 1, changed: 1, removed: 0\n"));
    EXPECT_EQ(r.err, QString());
    EXPECT_EQ(goods(), (QStringList{QStringLiteral("1|Milk 3%|weight|1.20|4600000000017"),
                                    QStringLiteral("2|Bread|count|2.50|"),
                                    QStringLiteral("7|Tea|weight|5.00|")}));

    // Replacing with the same file counts Milk as changed, since the list has no barcode and a
    // replace leaves none. Bread, absent from the list, is removed and Tea is unchanged, giving 0,
    // 1 and 1.
    r = dmctl({kImport, file, QStringLiteral("--mode"), QStringLiteral("replace")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only the replace makes a copy, so exactly one file is expected after one merge and one
    // replace.
    const QStringList backups =
        QDir(scratch.path(QStringLiteral("Data/Backups"))).entryList(QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(r.out, QStringLiteral("Goods added: 0, changed: 1, removed: 1\n"
                                    "A copy of the database before the import is kept in ") +
                         QDir::toNativeSeparators(scratch.path(QStringLiteral("Data/Backups/")) +
                                                  backups.first()) +
                         u'\n');
    EXPECT_EQ(goods(), (QStringList{QStringLiteral("1|Milk 3%|weight|1.20|"),
                                    QStringLiteral("7|Tea|weight|5.00|")}));
}

// A refused row is named on standard error; nothing is written unless --skip-refused,
// and never with --dry-run.
TEST_F(DmctlPriceList, RefusedRowsAndTheExitStatus) {
    // The header is row 1, so Jam's bad price is on row 3. Rye changes Bread (PLU 2) and Tea (PLU
    // 8) is new.
    const QString file = list(QStringLiteral("prices.csv"),
                              "PLU;Name;Price\r\n2;Rye;3\r\n9;Jam;12,5x\r\n8;Tea;5\r\n");
    const QString refused = QStringLiteral("row 3: 12,5x: Incorrect price\n");
    struct Case {
        QStringList options;
        int exitCode;
        const char* out;
        QString err;
        QStringList goods;
    };
    // Bread keeps its count type because the list has no Type column; the new Tea gets weight.
    const QStringList written{QStringLiteral("1|Milk|weight|1.00|4600000000017"),
                              QStringLiteral("2|Rye|count|3.00|"),
                              QStringLiteral("8|Tea|weight|5.00|")};
    // The counts are the same in every case, since refused rows are reported apart. Only
    // --skip-refused without --dry-run writes and exits 0. It must stay last, because the cases
    // share one database and the earlier ones expect the stored goods.
    const Case cases[] = {
        {{},
         1,
         "Goods added: 1, changed: 1, removed: 0\n",
         refused + QStringLiteral("dmctl import-goods: Nothing was written: rows refused: 1\n"),
         stored},
        {{QStringLiteral("--dry-run")},
         1,
         "Goods added: 1, changed: 1, removed: 0\nDry run: nothing was written\n",
         refused,
         stored},
        {{QStringLiteral("--dry-run"), QStringLiteral("--skip-refused")},
         1,
         "Goods added: 1, changed: 1, removed: 0\nDry run: nothing was written\n",
         refused,
         stored},
        {{QStringLiteral("--skip-refused")},
         0,
         "Goods added: 1, changed: 1, removed: 0\n",
         refused,
         written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const DmctlRun r = dmctl(QStringList{kImport, file} + c.options);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, QString::fromUtf8(c.out));
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(goods(), c.goods);
    }
}

// How the list is read: its separator, encoding and columns, the sheet of a workbook.
TEST_F(DmctlPriceList, ReadingOptions) {
    // "Хлеб" in Windows-1251, a list without a header mapped by --map.
    const QString cp1251 =
        list(QStringLiteral("cp1251.csv"), QByteArray("2,\xD5\xEB\xE5\xE1,3.10\r\n"));
    // The file has no header, so --map supplies the columns and its only row is data: PLU 2 gets
    // the new name and price.
    DmctlRun r =
        dmctl({kImport, cp1251, QStringLiteral("--encoding"), QStringLiteral("windows-1251"),
               QStringLiteral("--separator"), QStringLiteral(","), QStringLiteral("--map"),
               QStringLiteral("PLU=1,Name=2,Price=3")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // value(1) is the second row by PLU, that is PLU 2.
    EXPECT_EQ(goods().value(1), QString::fromUtf8("2|Хлеб|count|3.10|"));

    // A workbook written by export-goods, its sheet chosen by name.
    const QString xlsx = QDir(files.path()).filePath(QStringLiteral("goods.xlsx"));
    r = dmctl({QStringLiteral("export-goods"), xlsx});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The workbook that export-goods wrote is expected to have no sheet of this name, so the run
    // fails with exit status 1 and an error under the command's prefix.
    r = dmctl({kImport, xlsx, QStringLiteral("--sheet"), QStringLiteral("Sheet2")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("dmctl import-goods: "))) << r.err.toStdString();
    // Importing the goods' own export in replace mode counts nothing. startsWith is used because a
    // replace adds a line naming the copy it kept.
    r = dmctl({kImport, xlsx, QStringLiteral("--sheet"), QStringLiteral("Sheet1"),
               QStringLiteral("--mode"), QStringLiteral("replace")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Goods added: 0, changed: 0, removed: 0\n")))
        << r.out.toStdString();
    EXPECT_EQ(goods().value(1), QString::fromUtf8("2|Хлеб|count|3.10|"));

    // A file that is not there: the work failed.
    r = dmctl({kImport, QDir(files.path()).filePath(QStringLiteral("none.csv"))});
    // A file that cannot be read is failed work, status 1, unlike the usage errors' status 2.
    EXPECT_EQ(r.exitCode, 1);
}

// Each bad command line exits with status 2 and prints the usage of its command. None of them
// writes the database or makes a backup folder.
TEST_F(DmctlPriceList, UsageErrorsChangeNothing) {
    const QString file = list(QStringLiteral("prices.csv"), "PLU;Price\r\n5;1\r\n");
    const QStringList cases[] = {
        {kImport},
        {kImport, file, file},
        {kImport, file, QStringLiteral("--mode"), QStringLiteral("sideways")},
        {kImport, file, QStringLiteral("--encoding"), QStringLiteral("koi8-r")},
        {kImport, file, QStringLiteral("--separator"), QStringLiteral("|")},
        {kImport, file, QStringLiteral("--map"), QStringLiteral("Colour=1")},
        {kImport, file, QStringLiteral("--replace")},
        {QStringLiteral("export-goods"), QDir(files.path()).filePath(QStringLiteral("goods.txt"))},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const DmctlRun r = dmctl(args);
        EXPECT_EQ(r.exitCode, 2) << r.out.toStdString() << r.err.toStdString();
        // args.first() is the command name, so each error must print the usage of that command.
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: dmctl ") + args.first()))
            << r.err.toStdString();
    }
    EXPECT_EQ(goods(), stored);
    EXPECT_FALSE(QFileInfo::exists(scratch.path(QStringLiteral("Data/Backups"))));
}

// export-goods writes what the extension says; a CSV it writes comes back as the same
// goods into another database.
TEST_F(DmctlPriceList, ExportByExtensionAndBack) {
    struct Case {
        const char* name;
        QByteArray start;
        const char* part; // an entry of the package
    };
    // The CSV is expected to begin with a UTF-8 byte order mark and a semicolon header. Both
    // packages are ZIP files beginning with "PK", whose entry names appear as plain text in the
    // archive. goods.XLSX shows the extension is matched without regard to case.
    const Case cases[] = {
        {"goods.csv", QByteArray("\xEF\xBB\xBFPLU;Name;Type;Price;Barcode\r\n"), nullptr},
        {"goods.XLSX", QByteArray("PK"), "xl/worksheets/sheet1.xml"},
        {"goods.docx", QByteArray("PK"), "word/document.xml"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QDir(files.path()).filePath(QString::fromLatin1(c.name));
        const DmctlRun r = dmctl({QStringLiteral("export-goods"), file});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // export-goods prints the path it wrote, with native separators.
        EXPECT_EQ(r.out, QDir::toNativeSeparators(file) + u'\n');
        const QByteArray bytes = test::readFile(file);
        EXPECT_TRUE(bytes.startsWith(c.start));
        if (c.part) {
            EXPECT_TRUE(bytes.contains(c.part));
        }
    }

    // A second fresh database, so importing the CSV adds both goods instead of matching stored
    // ones.
    const QString other = scratch.path(QStringLiteral("Data/Other.sqlite"));
    ASSERT_TRUE(QFile::copy(scratch.path(QStringLiteral("System/Default.sqlite")), other));
    QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
    const DmctlRun r =
        dmctl({kImport, QDir(files.path()).filePath(QStringLiteral("goods.csv"))}, other);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Reading back exactly stored shows the CSV carries all five columns of both goods.
    EXPECT_EQ(r.out, QStringLiteral("Goods added: 2, changed: 0, removed: 0\n"));
    EXPECT_EQ(goods(other), stored);
}
