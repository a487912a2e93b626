// The exported documents opened by a real office suite: LibreOffice converts the goods
// document to PDF and the workbook to CSV, and the texts are read back from those.
// Needs libreoffice and poppler-utils (scripts/deps.sh); label "libreoffice".
// With DM_EXPORT_KEEP=DIR the documents and their conversions are copied to DIR.
#include "export/goodsdocx.h"
#include "export/totalsxlsx.h"

#include "officereader.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace dm {
namespace {

// finished is false when the run timed out; the remaining fields are read either way.
struct ProcessRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The default limit is three minutes.
ProcessRun run(const QString& program, const QStringList& args, int timeoutMs = 180000) {
    QProcess p;
    p.start(program, args);
    ProcessRun r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished)
        p.kill();
    // After a kill, this second wait lets the process end before its exit code and output are
    // read; after a normal finish it returns at once.
    p.waitForFinished();
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

class OfficeSuite : public ::testing::Test {
protected:
    void SetUp() override {
        // The workbook test sets a Russian default locale, so both SetUp and TearDown put back the
        // C locale.
        QLocale::setDefault(QLocale::c());
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
        pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        pdffonts = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
        // A missing tool goes to test::skipOrFail, and SetUp returns before the scratch folder
        // check.
        if (office.isEmpty())
            return test::skipOrFail("libreoffice is not installed (scripts/deps.sh installs "
                                    "libreoffice-writer-nogui and libreoffice-calc-nogui)");
        if (pdftotext.isEmpty() || pdffonts.isEmpty())
            return test::skipOrFail("pdftotext/pdffonts are not installed (poppler-utils)");
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Converts file in the scratch folder; returns the converted file's path.
    QString convert(const QString& file, const QString& filter, const QString& extension) {
        // UserInstallation takes a URL. A profile inside the scratch folder keeps each run apart
        // from any profile of the user's own.
        const QString profile =
            QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
        const ProcessRun r = run(office, {QStringLiteral("--headless"),
                                          QStringLiteral("-env:UserInstallation=") + profile,
                                          QStringLiteral("--convert-to"), filter,
                                          QStringLiteral("--outdir"), dir.path(), file});
        EXPECT_TRUE(r.finished) << "libreoffice did not finish";
        // The converted file keeps the source's complete base name, so goods.docx becomes
        // goods.pdf.
        const QString out = dir.filePath(QFileInfo(file).completeBaseName() + u'.' + extension);
        // Checked with EXPECT rather than ASSERT so the path is still returned; the office output
        // goes into the message.
        EXPECT_TRUE(QFileInfo::exists(out))
            << "no " << out.toStdString() << ": " << r.out.toStdString() << r.err.toStdString();
        keep(file);
        keep(out);
        return out;
    }

    void keep(const QString& file) {
        const QString target = qEnvironmentVariable("DM_EXPORT_KEEP");
        if (target.isEmpty())
            return;
        QDir().mkpath(target);
        const QString to = QDir(target).filePath(QFileInfo(file).fileName());
        // QFile::copy does not overwrite, so an earlier copy with the same name is removed first.
        QFile::remove(to);
        QFile::copy(file, to);
    }

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        // The whole buffer must be written, not just opened.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return path;
    }

    QString office, pdftotext, pdffonts;
    QTemporaryDir dir;
};

// A table as the PDF shows it, rebuilt from the word boxes: the header words give the
// columns' left edges, the name column (wide enough never to wrap here) the rows' tops,
// and every word joins the cell it lies in. A narrow column wraps a word over two lines,
// so cell texts are compared without blanks.
struct PdfWord {
    double x = 0;
    double y = 0;
    QString text;
};

struct PdfTable {
    std::vector<double> columns; // left edges
    std::vector<QStringList> rows;
};

// Reads the xMin and yMin of every word element that pdftotext -bbox-layout writes. It returns no
// rows when the header line does not give exactly columnCount edges, and the caller asserts on the
// edge count.
PdfTable pdfTable(const QByteArray& bboxXhtml, int columnCount) {
    std::vector<PdfWord> words;
    QXmlStreamReader x(bboxXhtml);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"word") {
            const auto a = x.attributes();
            words.push_back({a.value(QLatin1StringView("xMin")).toDouble(),
                             a.value(QLatin1StringView("yMin")).toDouble(), x.readElementText()});
        }
    }
    // Words within one point of each other in height count as one line and are ordered left to
    // right; otherwise the higher word comes first.
    std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
        return std::abs(a.y - b.y) > 1 ? a.y < b.y : a.x < b.x;
    });
    PdfTable t;
    if (words.empty())
        return t;
    // After sorting, the first word lies on the topmost line, which is taken as the header.
    const double headerY = words.front().y;
    for (const PdfWord& w : words)
        if (std::abs(w.y - headerY) <= 1)
            t.columns.push_back(w.x);
    if (int(t.columns.size()) != columnCount)
        return t;
    // A word belongs to the last column whose left edge is at most half a point right of it. With
    // edges 0, 60 and 290, a word at 289.7 lands in column 2.
    const auto columnOf = [&](double wx) {
        int c = 0;
        while (c + 1 < columnCount && t.columns[size_t(c) + 1] <= wx + 0.5)
            ++c;
        return c;
    };
    std::vector<double> rowTops;
    // Only name-column words start rows; a word more than one point below the last top opens a new
    // one. The header's Name word makes row 0 the titles.
    for (const PdfWord& w : words)
        if (columnOf(w.x) == 1 && (rowTops.empty() || w.y - rowTops.back() > 1))
            rowTops.push_back(w.y);
    t.rows.assign(rowTops.size(), QStringList(columnCount, QString()));
    for (const PdfWord& w : words) {
        size_t r = 0;
        // A word joins the last row whose top lies at most one point below it, so wrapped second
        // lines stay in their row.
        while (r + 1 < rowTops.size() && rowTops[r + 1] <= w.y + 1)
            ++r;
        // Word texts are joined without a separator, which is why expected cells drop their
        // blanks.
        t.rows[r][columnOf(w.x)] += w.text;
    }
    return t;
}

QString withoutBlanks(QString s) {
    // Removes every whitespace character, so "Milk 3.2%" becomes "Milk3.2%".
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

TEST_F(OfficeSuite, GoodsDocumentPrintsTheTable) {
    // The rows include Cyrillic text, an ampersand, angle brackets, double quotes, an empty
    // barcode and an eight-digit PLU. Each must come through the document as plain text.
    const GoodsExportTable table{
        {QStringLiteral("PLU"), QStringLiteral("Name"), QStringLiteral("Type"),
         QStringLiteral("Price"), QStringLiteral("Barcode")},
        {{1, QStringLiteral("Milk 3.2%"), QStringLiteral("count"), QStringLiteral("1.20"),
          QStringLiteral("4600000000000")},
         {25, QString::fromUtf8("Хлеб ржаной"), QStringLiteral("weight"), QStringLiteral("45.00"),
          QString()},
         {300, QStringLiteral("Fish & <chips>"), QStringLiteral("count"), QStringLiteral("3.75"),
          QStringLiteral("2000000000008")},
         {99999999, QStringLiteral("Cheese \"Gouda\""), QStringLiteral("weight"),
          QStringLiteral("12.90"), QStringLiteral("4820000000001")}}};
    const QString docx = write(QStringLiteral("goods.docx"), buildGoodsDocx(table));
    const QString pdf = convert(docx, QStringLiteral("pdf"), QStringLiteral("pdf"));

    const ProcessRun text =
        run(pdftotext, {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const PdfTable shown = pdfTable(text.out, 5);
    ASSERT_EQ(shown.columns.size(), 5u) << text.out.toStdString();
    std::vector<QStringList> expected{table.titles};
    for (const GoodsExportRow& g : table.rows)
        expected.push_back({QString::number(*g.plu), g.name, g.type, g.price, g.barcode});
    for (QStringList& row : expected)
        for (QString& cell : row)
            cell = withoutBlanks(cell);
    EXPECT_EQ(shown.rows, expected) << text.out.toStdString();
    // The columns start 60, 230, 40 and 60 points apart, as the table was laid out.
    const double steps[4] = {60, 230, 40, 60};
    // Within one point of each step.
    for (size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(shown.columns[c + 1] - shown.columns[c], steps[c], 1.0) << "column " << c;

    // The table's text is set in a bold italic face.
    const ProcessRun fonts = run(pdffonts, {pdf});
    ASSERT_EQ(fonts.exitCode, 0) << fonts.err.toStdString();
    // Accepts Bold followed by Italic or Oblique, with an optional hyphen, underscore or blank
    // between them, in any case.
    EXPECT_TRUE(QString::fromUtf8(fonts.out).contains(QRegularExpression(
        QStringLiteral("Bold[-_ ]?(Italic|Oblique)"), QRegularExpression::CaseInsensitiveOption)))
        << fonts.out.toStdString();
}

TEST_F(OfficeSuite, TotalsWorkbookGivesTheValues) {
    const QStringList titles = test::totalsTitles();
    const QDateTime last(QDate(2016, 1, 27), QTime(14, 5, 9));
    const QDateTime read(QDate(2016, 2, 1), QTime(8, 0, 0));
    TotalsExportTable table{titles, {}};
    table.rows.push_back({QStringLiteral("Front"), 123, QString::fromUtf8("Хлеб"),
                          QStringLiteral("weight"), 1.5, 3, 10.25, 7, last, read});
    // The second row has a name with a comma and quotes, whole-number values and an empty read
    // time.
    table.rows.push_back({QStringLiteral("miniSD"),
                          7,
                          QStringLiteral("A, \"B\""),
                          QStringLiteral("count"),
                          2,
                          2,
                          40,
                          40,
                          last,
                          {}});
    // The workbook is built under a Russian default locale; TearDown returns to C.
    QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
    const QString xlsx = write(QStringLiteral("totals.xlsx"), buildTotalsXlsx(table));

    // Comma separated, double quotes, UTF-8.
    const QString csv = convert(xlsx, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                QStringLiteral("csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Empty lines are dropped, and trimmed() below removes any trailing carriage return.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0].trimmed(), titles.join(u','));
    EXPECT_EQ(lines[1].trimmed(), QString::fromUtf8("Front,123,Хлеб,weight,1.5,3,10.25,7,"
                                                    "27.01.2016 14:05:09,01.02.2016 08:00:00"));
    // The name with a comma is quoted and its inner quotes are doubled; the empty read time leaves
    // nothing after the last comma.
    EXPECT_EQ(lines[2].trimmed(), QStringLiteral("miniSD,7,\"A, \"\"B\"\"\",count,2,2,40,40,"
                                                 "27.01.2016 14:05:09,"));
}

} // namespace
} // namespace dm
