// The journal view over a journal recorded into a real database file: the scales and
// results it offers, the rows each filter leaves, and the settings page's button to it.
#include "app/langtext.h"
#include "comm/gui/journaldialog.h"
#include "comm/gui/scalesgroup.h"
#include "db/database.h"
#include "db/sqlitefile.h"
#include "guisupport.h"
#include "journalturns.h"
#include "testsupport.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dm;
using namespace dm::gui;
using namespace dm::test;

namespace {

class JournalView : public ::testing::Test {
protected:
    void SetUp() override {
        currentLanguageFile().clear();
        ASSERT_TRUE(dir.isValid());
        createTemplateDatabase(dir.filePath(QStringLiteral("Base.sqlite")));
        db.open(dir.filePath(QStringLiteral("Base.sqlite")));
        const JournalFile products{QStringLiteral("products.dat"), 2048, 2, 2,
                                   QStringLiteral("aa01")};
        TransferJournal journal(db);
        journal.record(turnAt("1", "127.0.0.2", TurnOperation::Upload, TurnResult::Completed,
                              "2026-12-10 09:00:00", {products}, QString(),
                              QStringLiteral("Kitchen")));
        journal.record(turnAt("1", "127.0.0.10", TurnOperation::Upload, TurnResult::Stopped,
                              "2026-12-10 09:00:01", {blocks(products, 1, 2)},
                              QStringLiteral("The scales took 1 of 2 goods blocks"),
                              QStringLiteral("Bakery")));
        journal.record(turnAt("2", "COM1", TurnOperation::Totals, TurnResult::NoReply,
                              "2026-12-11 10:00:00", {}, QStringLiteral("No reply"), QString()));
        // The scale was renamed since its first turn.
        journal.record(turnAt("3", "127.0.0.2", TurnOperation::Upload, TurnResult::Stopped,
                              "2026-12-12 11:00:00", {blocks(products, 0, 2)},
                              QStringLiteral("Stopped"), QStringLiteral("Kitchen 2")));
    }

    // Each row as the grid shows it: started, name, address, operation, result, files.
    static QStringList rowsShown(const JournalDialog& dialog) {
        const QAbstractItemModel* m = dialog.JournalGrid->model();
        QStringList rows;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c : {JournalTableModel::Started, JournalTableModel::Name,
                          JournalTableModel::Address, JournalTableModel::Operation,
                          JournalTableModel::Result, JournalTableModel::Files})
                cells << m->index(r, c).data().toString();
            rows << cells.join(u'|');
        }
        return rows;
    }
    static QStringList items(const QComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    static void choose(QComboBox* combo, const QVariant& data) {
        const int index = combo->findData(data);
        ASSERT_GE(index, 0) << data.toString().toStdString();
        combo->setCurrentIndex(index);
    }

    QTemporaryDir dir;
    Database db;
};

const QString kKitchen2 = QStringLiteral(
    "12/12/2026 11:00:00|Kitchen 2|127.0.0.2|Upload|Stopped by the scales|products.dat 0/2");
const QString kCom1 = QStringLiteral("11/12/2026 10:00:00||COM1|Totals|No reply|");
const QString kBakery = QStringLiteral(
    "10/12/2026 09:00:01|Bakery|127.0.0.10|Upload|Stopped by the scales|products.dat 1/2");
const QString kKitchen =
    QStringLiteral("10/12/2026 09:00:00|Kitchen|127.0.0.2|Upload|Completed|products.dat 2/2");

} // namespace

TEST_F(JournalView, FiltersByScaleAndByResult) {
    JournalDialog dialog(db);
    QAbstractItemModelTester tester(dialog.JournalGrid->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    dialog.refresh();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Transfer journal"));
    EXPECT_EQ(dialog.JournalGrid->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Started"));
    // Each scale under the name of its newest turn, in the order of their addresses.
    EXPECT_EQ(items(dialog.ScaleFilter),
              QStringList({QStringLiteral("All scales"), QStringLiteral("Kitchen 2 <127.0.0.2>"),
                           QStringLiteral("Bakery <127.0.0.10>"), QStringLiteral("COM1")}));
    EXPECT_EQ(items(dialog.ResultFilter),
              QStringList({QStringLiteral("All results"), QStringLiteral("Completed"),
                           QStringLiteral("Stopped by the scales"), QStringLiteral("No reply"),
                           QStringLiteral("Connection failed"), QStringLiteral("Cancelled"),
                           QStringLiteral("Failed")}));
    EXPECT_EQ(rowsShown(dialog), QStringList({kKitchen2, kCom1, kBakery, kKitchen}));

    choose(dialog.ScaleFilter, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(rowsShown(dialog), QStringList({kKitchen2, kKitchen}));
    choose(dialog.ResultFilter, int(TurnResult::Stopped));
    EXPECT_EQ(rowsShown(dialog), QStringList({kKitchen2}));
    choose(dialog.ScaleFilter, QString());
    EXPECT_EQ(rowsShown(dialog), QStringList({kKitchen2, kBakery}));
    choose(dialog.ResultFilter, int(TurnResult::Cancelled));
    EXPECT_TRUE(rowsShown(dialog).isEmpty());
    EXPECT_TRUE(dialog.ErrorLabel->isHidden());

    // A turn recorded meanwhile shows on a refresh, which keeps the choice of scale.
    choose(dialog.ScaleFilter, QStringLiteral("COM1"));
    choose(dialog.ResultFilter, -1);
    TransferJournal(db).record(turnAt("4", "COM1", TurnOperation::Check,
                                      TurnResult::ConnectionFailed, "2026-12-13 08:00:00", {},
                                      QString(), QStringLiteral("Scale on the port")));
    dialog.RefreshButton->click();
    EXPECT_EQ(dialog.ScaleFilter->currentData().toString(), QStringLiteral("COM1"));
    EXPECT_EQ(dialog.ScaleFilter->currentText(), QStringLiteral("Scale on the port <COM1>"));
    EXPECT_EQ(rowsShown(dialog),
              QStringList({QStringLiteral("13/12/2026 08:00:00|Scale on the port|COM1|Check|"
                                          "Connection failed|"),
                           kCom1}));
}

TEST_F(JournalView, TheScalesGroupOpensIt) {
    ScalesGroupBox group;
    EXPECT_EQ(group.journalDialog(), nullptr) << "no journal before a database";
    group.attach(&db, nullptr, {}, {});
    group.applyLanguage();
    EXPECT_EQ(group.JournalButton->text(), QStringLiteral("Journal"));
    JournalDialog* dialog = group.journalDialog();
    ASSERT_NE(dialog, nullptr);
    QStringList seen;
    whenShown(dialog, [&] {
        seen = rowsShown(*dialog);
        dialog->CloseButton->click();
    });
    group.JournalButton->click();
    EXPECT_EQ(seen, QStringList({kKitchen2, kCom1, kBakery, kKitchen}));
}
