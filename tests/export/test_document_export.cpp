/*
 * Checks the export helpers that need no office suite. They write document bytes to a path and
 * report a failure with that path. They also propose file names, dialog filters and titles for the
 * goods and totals exports and add the extension of the chosen filter. They remember the folder of
 * the last export in the terminal ini file. currentLanguageFile is global state: tests clear it
 * before they compare the built-in English texts, and clear it again after loading their own file.
 */
#include "export/documentexport.h"

#include "app/errors.h"
#include "app/inifile.h"
#include "app/langtext.h"

#include "officereader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dm {
namespace {

TEST(SaveDocument, WritesTheBytesAndReportsAFailureWithThePath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("goods.docx"));
    saveDocument(path, QByteArray("old"));
    // The second save replaces the first file whole, so only "new bytes" remains.
    saveDocument(path, QByteArray("new bytes"));
    EXPECT_EQ(test::contentsOf(path), QByteArray("new bytes"));

    const QString missing = dir.filePath(QStringLiteral("no such folder/goods.docx"));
    try {
        saveDocument(missing, QByteArray("x"));
        // Reached only when saving into a missing folder threw nothing.
        FAIL() << "no error";
    } catch (const FileError& e) {
        // The message carries the path in the platform's separators, so a user sees the file that
        // could not be written.
        EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(missing))) << e.text().toStdString();
    }
}

TEST(ExportTarget, ProposesThePageNameAndTheDateWithTheExtension) {
    currentLanguageFile().clear();
    const QDate day(2016, 1, 27);
    // The name is the page name, a blank, the ISO date and the extension of the first format
    // offered.
    const ExportTarget goods = goodsExportTarget(day);
    EXPECT_EQ(goods.fileName, QStringLiteral("Products 2016-01-27.docx"));
    EXPECT_EQ(goods.suffix, QStringLiteral("docx"));
    EXPECT_EQ(goods.filters(), (QStringList{QStringLiteral("Word processor documents (*.docx)"),
                                            QStringLiteral("CSV files (*.csv)"),
                                            QStringLiteral("Spreadsheets (*.xlsx)")}));
    EXPECT_EQ(goods.title, QStringLiteral("Export goods to..."));
    const ExportTarget totals = totalsExportTarget(day);
    EXPECT_EQ(totals.fileName, QStringLiteral("Totals 2016-01-27.xlsx"));
    // The totals export offers only the spreadsheet filter, so its name ends in xlsx.
    EXPECT_EQ(totals.filter, QStringLiteral("Spreadsheets (*.xlsx)"));

    // A page name from a language file cannot lead the file into another folder.
    QTemporaryDir lang;
    ASSERT_TRUE(lang.isValid());
    ASSERT_TRUE(writeIniValue(lang.filePath(QStringLiteral("Lang.dat")), QStringLiteral("Main"),
                              QStringLiteral("Totals"), QStringLiteral("../Sums: A/B")));
    currentLanguageFile().open(lang.path());
    // Each slash and colon becomes an underscore, so "../Sums: A/B" gives ".._Sums_ A_B": the dots
    // remain, but without a slash the name cannot leave the chosen folder.
    EXPECT_EQ(totalsExportTarget(day).fileName, QStringLiteral(".._Sums_ A_B 2016-01-27.xlsx"));
    currentLanguageFile().clear();
}

// A name typed with the extension of one of the formats keeps it; any other name gets the
// extension of the type chosen in the dialog.
TEST(ExportTarget, TheChosenFileTakesTheExtensionOfTheTypeChosenUnlessItHasOne) {
    currentLanguageFile().clear();
    const ExportTarget goods = goodsExportTarget(QDate(2016, 1, 27));
    const QString csv = QStringLiteral("CSV files (*.csv)");
    const struct {
        const char* chosen;
        const char* expected;
    } cases[] = {
        {"/data/goods.csv", "/data/goods.csv"},     {"/data/goods.XLSX", "/data/goods.XLSX"},
        {"/data/goods.docx", "/data/goods.docx"},   {"/data/goods", "/data/goods.csv"},
        {"/data/goods.txt", "/data/goods.txt.csv"}, {"/data/v1.2", "/data/v1.2.csv"},
    };
    // XLSX in capitals still counts as a format extension and is kept. The .txt ending and the
    // ".2" in v1.2 are not format extensions, so .csv is appended after them.
    for (const auto& c : cases)
        EXPECT_EQ(exportPathWithSuffix(QString::fromUtf8(c.chosen), csv, goods),
                  QString::fromUtf8(c.expected));
    EXPECT_EQ(filterSuffix(QStringLiteral("Spreadsheets (*.xlsx)")), QStringLiteral("xlsx"));
    // A filter without a "(*.ext)" pattern has no suffix.
    EXPECT_EQ(filterSuffix(QStringLiteral("All files")), QString());
}

TEST(ExportFolder, TheDialogStartsWhereTheLastExportWentWhileThatFolderExists) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("System/terminal.ini"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("System"))));
    // A second key in the ini file shows whether remembering the export folder leaves the other
    // settings alone.
    ASSERT_TRUE(writeIniValue(ini, QStringLiteral("Global"), QStringLiteral("Base"),
                              QStringLiteral("/data/shop.sqlite")));

    // Nothing exported yet: the documents folder where there is one, else home.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fallback = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    EXPECT_EQ(exportDialogFolder(ini), fallback);

    const QString reports = dir.filePath(QStringLiteral("reports"));
    ASSERT_TRUE(QDir().mkpath(reports));
    // Given a file path, only its folder is remembered, under Global/ExportFolder.
    ASSERT_TRUE(rememberExportFolder(ini, reports + QStringLiteral("/Totals 2016-01-27.xlsx")));
    EXPECT_EQ(exportDialogFolder(ini), reports);
    EXPECT_EQ(readIniValue(ini, QStringLiteral("Global"), QStringLiteral("ExportFolder")), reports);
    // The rest of the settings stay.
    EXPECT_EQ(readIniValue(ini, QStringLiteral("Global"), QStringLiteral("Base")),
              QStringLiteral("/data/shop.sqlite"));

    ASSERT_TRUE(QDir(reports).removeRecursively());
    // Once the remembered folder is removed, the dialog falls back to documents or home again.
    EXPECT_EQ(exportDialogFolder(ini), fallback) << "a folder that is gone is not offered";
}

} // namespace
} // namespace dm
