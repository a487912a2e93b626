// The goods price lists opened by a real office suite: LibreOffice reads the CSV and the
// workbook and writes each back as CSV, in which the goods are found.
// Needs libreoffice (scripts/deps.sh); label "libreoffice".
#include "../db/dbfixture.h"
#include "../lang/qstringprint.h"
#include "app/langtext.h"
#include "export/goodspricelist.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

using namespace dm;

namespace {

class PriceListOffice : public test::DbFixture {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        currentLanguageFile().clear();
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
        if (office.isEmpty())
            return test::skipOrFail("libreoffice is not installed (scripts/deps.sh installs "
                                    "libreoffice-calc-nogui)");
        DbFixture::SetUp();
        exec(QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price, Barcode) VALUES "
                            "(12, 'Milk; 3%', 'weight', '1.20', '0460000000017'), "
                            "(7, ?, 'count', '1234.50', NULL)"),
             {QString::fromUtf8("Хлеб «Бородинский»")});
        db.products().refresh();
    }

    // The file as LibreOffice reads it (with the given import filter), written back as
    // comma separated UTF-8; its lines.
    QStringList asCsv(const QString& file, const QString& infilter) {
        const QString out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        QStringList args{
            QStringLiteral("--headless"),
            QStringLiteral("-env:UserInstallation=") +
                QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString()};
        if (!infilter.isEmpty())
            args << QStringLiteral("--infilter=") + infilter;
        args << QStringLiteral("--convert-to")
             << QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76")
             << QStringLiteral("--outdir") << out << file;
        QProcess p;
        p.start(office, args);
        EXPECT_TRUE(p.waitForFinished(180000)) << "libreoffice did not finish";
        const QString converted =
            QDir(out).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".csv"));
        const QByteArray bytes = test::readFile(converted);
        EXPECT_FALSE(bytes.isEmpty()) << p.readAllStandardError().toStdString();
        QFile::remove(converted);
        QStringList lines = QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.trimmed();
        return lines;
    }

    QString office;
};

} // namespace

TEST_F(PriceListOffice, CsvAndWorkbookShowTheGoods) {
    const QString csv = dir.filePath(QStringLiteral("goods.csv"));
    WriteGoodsCsv(db.products(), csv);
    // Semicolons, double quotes, UTF-8, from the first line.
    QStringList lines = asCsv(csv, QStringLiteral("CSV:59,34,76,1"));
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("PLU,Name,Type,Price,Barcode"));
    // Read as a spreadsheet reads numbers: the price 1.2, the barcode a number.
    EXPECT_EQ(lines[1], QStringLiteral("12,Milk; 3%,weight,1.2,460000000017"));
    EXPECT_EQ(lines[2], QString::fromUtf8("7,Хлеб «Бородинский»,count,1234.5,"));

    const QString xlsx = dir.filePath(QStringLiteral("goods.xlsx"));
    WriteGoodsXlsx(db.products(), xlsx);
    // The workbook keeps the barcode as text and shows prices with two decimals.
    lines = asCsv(xlsx, QString());
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("PLU,Name,Type,Price,Barcode"));
    EXPECT_EQ(lines[1], QStringLiteral("12,Milk; 3%,weight,1.20,0460000000017"));
    EXPECT_EQ(lines[2], QString::fromUtf8("7,Хлеб «Бородинский»,count,1234.50,"));
}
