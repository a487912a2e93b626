// The Export buttons of the goods and totals pages in the real window: the save dialog
// and the desktop's programs are the window's seams, the files are real.
#include "app/gui/mainwindow.h"
#include "app/inifile.h"
#include "db/database.h"
#include "editors/gui/goodspage.h"
#include "editors/gui/totalspage.h"
#include "export/documentexport.h"
#include "export/gui/exportcommands.h"
#include "guisupport.h"
#include "testsupport.h"

#include "officereader.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QToolButton>

#include <gtest/gtest.h>

namespace dm {
namespace {

// Starts a quiet main window on a scratch program folder and adds two goods and one total. It
// replaces the save dialog and the desktop opener with lambdas that record what they are asked and
// answer from the fixture's fields.
class ExportWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(reports.isValid());
        // The messages the window would show are collected in errors, so tests can compare them as
        // text.
        window = test::startQuietWindow(folder.root(), errors);
        ASSERT_TRUE(window.form->database().isOpen());
        QSqlQuery q(window.form->database().connection());
        ASSERT_TRUE(q.exec(QStringLiteral(
            "INSERT INTO Products (PLU, RVTName, \"Type\", Price) VALUES (12, 'Milk', 'count', "
            "'1.20'), (3, 'Apples', 'weight', '2.50')")));
        ASSERT_TRUE(q.exec(QStringLiteral(
            "INSERT INTO Totals (Scales, IP, PLU, Name, \"Type\", DayWeight, DayNum, "
            "MonthWeight, MonthNum) VALUES ('Front', '10.0.0.5', 12, 'Milk', 'count', 4, 4, 30, "
            "30)")));
        // The rows were inserted through a raw query, so both datasets are refreshed to show them
        // on the pages.
        window.form->database().products().refresh();
        window.form->database().totals().refresh();

        // Each save question is recorded with its target and proposed path. The answer is chosen,
        // and an empty chosen cancels the export.
        exports()->askSavePath = [this](const ExportTarget& target, const QString& proposed) {
            asked.append({target, proposed});
            return chosen;
        };
        // Records each path handed to the desktop; returning false acts as if no program could
        // open the file.
        window.form->setFileOpener([this](const QString& path) {
            opened << path;
            return desktopOpens;
        });
    }
    gui::ExportCommands* exports() const { return window.form->exportCommands(); }
    QToolButton* goodsButton() const { return window.form->goodsPage()->ProductsToWordButton; }
    QToolButton* totalsButton() const { return window.form->totalsPage()->ExportTotalsButton; }
    // Reads the ExportFolder value stored after a successful export; it is empty until then.
    QString rememberedFolder() const {
        return readIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                            QStringLiteral("Global"), QStringLiteral("ExportFolder"));
    }

    struct Question {
        ExportTarget target;
        QString proposed;
    };
    test::ScratchProgramFolder folder;
    QTemporaryDir reports;
    QStringList errors;
    test::StartedWindow window;
    QList<Question> asked;
    QString chosen;
    QStringList opened;
    bool desktopOpens = true;
};

TEST_F(ExportWindow, AsksWhereToSaveWritesThereRemembersTheFolderAndOpensTheFile) {
    // Proposed file names carry today's date, e.g. "Products 2016-01-27.docx" for that day.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // With no remembered folder, the first proposal is in the Documents folder if it exists,
    // otherwise in the home folder.
    const QString firstFolder = QFileInfo(documents).isDir() ? documents : QDir::homePath();

    // Cancelled: nothing is written, opened or remembered.
    goodsButton()->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(
        asked[0].proposed,
        QDir(firstFolder).filePath(QStringLiteral("Products ") + today + QStringLiteral(".docx")));
    EXPECT_EQ(asked[0].target.suffix, QStringLiteral("docx"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(rememberedFolder().isEmpty());
    EXPECT_TRUE(QDir(reports.path()).isEmpty());

    // A chosen path makes the export write the file, open it, and remember its folder.
    chosen = reports.filePath(QStringLiteral("goods.docx"));
    goodsButton()->click();
    EXPECT_EQ(opened, QStringList{chosen});
    EXPECT_EQ(rememberedFolder(), reports.path());
    const test::DocxBody body = test::readDocxBody(
        test::readZip(test::contentsOf(chosen)).entries.value(QStringLiteral("word/document.xml")));
    ASSERT_EQ(body.tables.size(), 1u);
    // One title row plus the two goods.
    ASSERT_EQ(body.tables[0].rows.size(), 3u);
    EXPECT_EQ(body.tables[0].rows[1][1].text, QStringLiteral("Milk"));

    // The next export, of either page, starts in that folder.
    chosen.clear();
    totalsButton()->click();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(
        asked[2].proposed,
        QDir(reports.path()).filePath(QStringLiteral("Totals ") + today + QStringLiteral(".xlsx")));
    // The totals target is a spreadsheet, with the .xlsx filter.
    EXPECT_EQ(asked[2].target.filter, QStringLiteral("Spreadsheets (*.xlsx)"));
    chosen = reports.filePath(QStringLiteral("sums.xlsx"));
    totalsButton()->click();
    EXPECT_EQ(opened.last(), chosen);
    EXPECT_TRUE(test::contentsOf(chosen).startsWith("PK"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// With no office program on the desktop the file is still there, and the window says
// where.
TEST_F(ExportWindow, AFileNoProgramOpensIsNamedInTheWindow) {
    // No desktop program opens the file.
    desktopOpens = false;
    chosen = reports.filePath(QStringLiteral("sums.xlsx"));
    totalsButton()->click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0],
              QStringLiteral("The file is saved, but no program was found to open it: ") +
                  QDir::toNativeSeparators(chosen));
    EXPECT_TRUE(QFileInfo::exists(chosen));
    // The folder is remembered even though opening the file failed, because the file was written.
    EXPECT_EQ(rememberedFolder(), reports.path());
}

// A place that cannot be written is reported with its path; nothing is opened and the
// folder is not remembered.
TEST_F(ExportWindow, AFileThatCannotBeWrittenIsReportedAndNothingIsOpened) {
    // The subfolder does not exist, so writing fails before anything can be opened.
    chosen = reports.filePath(QStringLiteral("missing/goods.docx"));
    goodsButton()->click();
    ASSERT_EQ(errors.size(), 1);
    // The message shows the path with the platform's native separators.
    EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(chosen))) << errors[0].toStdString();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(rememberedFolder().isEmpty());
}

} // namespace
} // namespace dm
