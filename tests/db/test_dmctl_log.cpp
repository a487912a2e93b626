// dmctl log through the real executable, reading turns the core recorded into a
// database file.
#include "db/database.h"
#include "journalturns.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace dm;
using namespace dm::test;

namespace {

class DmctlLog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        QDir().mkpath(scratch.path(QStringLiteral("Data")));
        dbPath = scratch.path(QStringLiteral("Data/Base.sqlite"));
        ASSERT_TRUE(QFile::copy(scratch.path(QStringLiteral("System/Default.sqlite")), dbPath));
        // Owner read and write are set on the copy whatever permissions the template file carries,
        // so the journal below can record into it.
        QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);

        // Judging by the output below, the numbers are bytes, blocks sent and total blocks, so
        // this file reads "products.dat 2/2" when complete.
        const JournalFile products{QStringLiteral("products.dat"), 2048, 2, 2,
                                   QStringLiteral("aa01")};
        const JournalFile ticket{QStringLiteral("RVT.dat"), 300, 1, 1, QStringLiteral("bb01")};
        Database db;
        db.open(dbPath);
        TransferJournal journal(db);
        // Recorded newest first; dmctl prints oldest first.
        journal.record(turnAt("2", "127.0.0.3", TurnOperation::Totals, TurnResult::NoReply,
                              "2026-12-14 08:30:00", {}, QStringLiteral("No reply from scales"),
                              QString()));
        // blocks(products, 1, 2) gives the same file with only 1 of its 2 blocks taken, which
        // prints as "products.dat 1/2" and, in JSON, as blocks 1 and total_blocks 2.
        journal.record(turnAt("1", "127.0.0.2", TurnOperation::Upload, TurnResult::Stopped,
                              "2026-12-13 10:00:05", {blocks(products, 1, 2), ticket},
                              QStringLiteral("The scales took 1 of 2 goods blocks"),
                              QString::fromUtf8("Кухня")));
        journal.record(turnAt("1", "127.0.0.2", TurnOperation::Upload, TurnResult::Completed,
                              "2026-12-13 10:00:01", {products, ticket}, QString(),
                              QString::fromUtf8("Кухня")));
        db.close();
    }

    // Puts the "log" subcommand before the given options and runs the program against this
    // fixture's database.
    DmctlRun log(const QStringList& args) {
        return runDmctl(scratch, dbPath, QStringList{QStringLiteral("log")} + args);
    }

    ScratchProgramFolder scratch;
    QString dbPath;
};

// Each expected line holds time, address, name, operation, result and files, each file as "name
// taken/total", parted by two spaces; the error follows only when there is one, and an empty name
// or file list prints as "-".
const char* const kFirst =
    "2026-12-13 10:00:01  127.0.0.2  Кухня  upload  completed  products.dat 2/2, RVT.dat 1/1\n";
const char* const kSecond = "2026-12-13 10:00:05  127.0.0.2  Кухня  upload  stopped  "
                            "products.dat 1/2, RVT.dat 1/1  The scales took 1 of 2 goods blocks\n";
const char* const kThird =
    "2026-12-14 08:30:00  127.0.0.3  -  totals  no-reply  -  No reply from scales\n";

} // namespace

// Without options all three turns come out; --scale keeps one address; --since 2026-12-14 keeps
// the turn of that very day, so the date counts from its start; a filter that matches nothing
// prints nothing and still exits 0.
TEST_F(DmctlLog, PrintsTheTurnsOldestFirst) {
    struct Case {
        QStringList args;
        QString expected;
    };
    const auto lines = [](std::initializer_list<const char*> list) {
        QString s;
        for (const char* l : list)
            s += QString::fromUtf8(l);
        return s;
    };
    const Case cases[] = {
        {{}, lines({kFirst, kSecond, kThird})},
        {{QStringLiteral("--scale"), QStringLiteral("127.0.0.2")}, lines({kFirst, kSecond})},
        {{QStringLiteral("--since"), QStringLiteral("2026-12-14")}, lines({kThird})},
        {{QStringLiteral("--scale"), QStringLiteral("127.0.0.3"), QStringLiteral("--since"),
          QStringLiteral("2026-12-15")},
         QString()},
    };
    for (const Case& c : cases) {
        // Labels any failure inside the loop with the arguments of its case.
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const DmctlRun run = log(c.args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, c.expected);
    }
}

// With --json each turn is one line, oldest first, so lines[1] is the stopped upload; the objects
// are compared parsed, so key order and spacing do not matter, and times use the ISO "T" form
// rather than the text form.
TEST_F(DmctlLog, PrintsOneJsonObjectPerLine) {
    const DmctlRun run =
        log({QStringLiteral("--json"), QStringLiteral("--scale"), QStringLiteral("127.0.0.2")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject stopped = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    const QJsonObject expected = QJsonDocument::fromJson(QStringLiteral(R"({
        "time": "2026-12-13T10:00:05", "ended": "2026-12-13T10:00:07",
        "address": "127.0.0.2", "name": "Кухня", "operation": "upload", "result": "stopped",
        "error": "The scales took 1 of 2 goods blocks",
        "files": [
            {"name": "products.dat", "bytes": 2048, "blocks": 1, "total_blocks": 2,
             "digest": "aa01"},
            {"name": "RVT.dat", "bytes": 300, "blocks": 1, "total_blocks": 1, "digest": "bb01"}
        ]})")
                                                             .toUtf8())
                                     .object();
    // A typo in the raw string parses to an empty object, and an equally empty parse of the output
    // would then match it, so the comparison would pass without checking anything.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(stopped, expected) << lines[1].toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(lines[0].toUtf8()).object().value(u"result").toString(),
              QStringLiteral("completed"));
}

// The arguments include "log" themselves because they go straight to runDmctl; every bad option
// exits 2 with nothing on stdout, while a database file that is not there exits 1.
TEST_F(DmctlLog, RefusesABadDateAndReportsAMissingDatabase) {
    struct Case {
        QStringList args;
        int exitCode;
        const char* words; // part of the error
    };
    const Case cases[] = {
        {{QStringLiteral("log"), QStringLiteral("--since"), QStringLiteral("2026-13-01")},
         2,
         "YYYY-MM-DD"},
        {{QStringLiteral("log"), QStringLiteral("--since"), QStringLiteral("13.12.2026")},
         2,
         "YYYY-MM-DD"},
        {{QStringLiteral("log"), QStringLiteral("--since")}, 2, "needs a value"},
        {{QStringLiteral("log"), QStringLiteral("--scales"), QStringLiteral("127.0.0.2")},
         2,
         "unknown option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const DmctlRun run = runDmctl(scratch, dbPath, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.words))) << run.err.toStdString();
    }
    // Data/None.sqlite is never created, so this run has no database to read.
    const DmctlRun missing = runDmctl(scratch, scratch.path(QStringLiteral("Data/None.sqlite")),
                                      {QStringLiteral("log")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("does not exist")))
        << missing.err.toStdString();
}
