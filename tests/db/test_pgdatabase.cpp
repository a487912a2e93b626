// A database on the scratch PostgreSQL server opened by its URL as a file is opened by
// its path: its datasets read, write and read back, and the transfer journal keeps a turn;
// a server database that is not there is refused with the URL and the server's reason.
#include "app/errors.h"
#include "db/database.h"
#include "db/schema.h"
#include "db/transferjournal.h"
#include "pgscratch.h"
#include "testsupport.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace dm;

namespace {

class PgDatabase : public test::ScratchPgTest {
protected:
    PgDatabase() : ScratchPgTest(QStringLiteral("dm_open")) {}
    void SetUp() override {
        ScratchPgTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            QSqlDatabase own = connectOwn(QStringLiteral("pgdatabase-own"));
            schema::createSchema(own);
            schema::fillTemplateRows(own);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pgdatabase-own"));
    }
    void TearDown() override {
        db.close();
        ScratchPgTest::TearDown();
    }

    Database db;
};

TEST_F(PgDatabase, OpensByItsUrlAndKeepsWhatIsWritten) {
    db.open(urlOf(name));
    EXPECT_EQ(db.path(), urlOf(name));
    EXPECT_EQ(db.products().recordCount(), 0);
    EXPECT_EQ(db.ticket().recordCount(), 8);
    EXPECT_EQ(db.keypads().recordCount(), 1);
    db.products().append({{QStringLiteral("PLU"), 12},
                          {QStringLiteral("RVTName"), QStringLiteral("Сыр")},
                          {QStringLiteral("Type"), QStringLiteral("weight")},
                          {QStringLiteral("Price"), QStringLiteral("3.10")}});
    JournalTurn turn;
    turn.started = turn.ended = QDateTime(QDate(2026, 12, 13), QTime(2, 0));
    turn.address = QStringLiteral("127.0.0.2");
    turn.files = {{QStringLiteral("products.dat"), 10, 1, 1, QStringLiteral("ab")}};
    TransferJournal(db).record(turn);
    db.close();

    db.open(urlOf(name));
    ASSERT_EQ(db.products().recordCount(), 1);
    EXPECT_EQ(db.products().lookup(QStringLiteral("PLU"), 12, QStringLiteral("RVTName")).toString(),
              QStringLiteral("Сыр"));
    const QList<JournalTurn> turns = TransferJournal(db).turns();
    ASSERT_EQ(turns.size(), 1);
    EXPECT_EQ(turns[0].files, turn.files);
}

TEST_F(PgDatabase, ADatabaseThatIsNotThereIsRefusedByItsUrl) {
    try {
        db.open(urlOf(QStringLiteral("dm_not_there")));
        ADD_FAILURE() << "opened";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.text().contains(urlOf(QStringLiteral("dm_not_there"))))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("dm_not_there\" does not exist")))
            << e.text().toStdString();
    }
    EXPECT_FALSE(db.isOpen());
}

} // namespace
