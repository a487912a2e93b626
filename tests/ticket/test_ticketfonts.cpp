/*
 * Tests the ticket font generator, both as the external program and in-process, and checks the
 * font folders staged for ENG and RUS. The program tests start the executable and judge it only by
 * exit code, merged output and the files it leaves. For each ticket font spec, the generator's
 * strip holds 256 cells side by side, one per byte value, on a 1-bit bitmap. The in-process test
 * renders strips for four code pages and checks every letter cell. The staged-folder tests load
 * fonts through TicketFonts, the same reader the ticket drawing uses.
 */
#include "ticketimage.h"

#include "editors/ticketfonts.h"
#include "fontgenerator.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dm;
using namespace dm::test;

namespace {

// Gives an empty array when the file cannot be opened, so a missing output fails the emptiness
// check instead of throwing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns -1 when the process exceeds 60 seconds or does not exit normally, otherwise its exit
// code; output is filled only when it finishes in time.
int runFontgen(const QStringList& args, QByteArray* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(DM_FONTGEN_EXE), args);
    if (!p.waitForFinished(60000))
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The spec's file name is stored as UTF-16 and joined to the folder with a slash.
QString fontFile(const QString& folder, const TicketFontSpec& cell) {
    return folder + u'/' + QString::fromUtf16(cell.fileName);
}

TEST(TicketFontGenerator, TwoRunsGiveTheSameBytesInStripsOf256Cells) {
    QTemporaryDir a, b;
    const QString id = QStringLiteral("1049");
    ASSERT_EQ(runFontgen({QStringLiteral("--out"), a.path(), QStringLiteral("--language-id"), id}),
              0);
    ASSERT_EQ(runFontgen({QStringLiteral("--out"), b.path(), QStringLiteral("--language-id"), id}),
              0);
    for (const TicketFontSpec& cell : ticketFontSpecs()) {
        const QByteArray first = readAll(fontFile(a.path(), cell));
        ASSERT_FALSE(first.isEmpty()) << cell.number;
        // Two runs into separate folders must agree byte for byte, so the output may not depend on
        // the time or the run.
        EXPECT_EQ(first, readAll(fontFile(b.path(), cell))) << cell.number;
        const QImage img = QImage::fromData(first, "BMP");
        // A strip is 256 cells wide, so a cell 12 wide gives an image 3072 pixels wide and one
        // cell tall.
        EXPECT_EQ(img.size(), QSize(256 * cell.cellWidth, cell.cellHeight)) << cell.number;
        EXPECT_EQ(img.depth(), 1) << cell.number;
    }
    // A run over files that are already right leaves them alone.
    QByteArray out;
    ASSERT_EQ(
        runFontgen({QStringLiteral("--out"), a.path(), QStringLiteral("--language-id"), id}, &out),
        0);
    // The third run writes into folder a again, whose files already match, so the summary must
    // report none of the ten written.
    EXPECT_TRUE(out.contains(" 0 of 10 files written")) << out.constData();
}

TEST(TicketFontGenerator, RefusesWhatItCannotUse) {
    QTemporaryDir dir;
    QByteArray out;
    // A missing outline font must exit with 1 and name the file; --out without a value must exit
    // with 2.
    EXPECT_EQ(runFontgen({QStringLiteral("--font"), dir.path() + QStringLiteral("/none.ttf"),
                          QStringLiteral("--out"), dir.path()},
                         &out),
              1);
    EXPECT_TRUE(out.contains("none.ttf")) << out.constData();
    EXPECT_EQ(runFontgen({QStringLiteral("--out")}), 2);
    // Neither failed run may leave any file in the output folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// Every letter of every code page gets a glyph, and the glyph keeps inside its cell with
// the cell's last column blank: a glyph too wide is drawn narrower, never cut off or run
// into its neighbour. The languages stand for the four code pages.
TEST(TicketFontGenerator, EveryLetterOfEveryCodePageFitsItsCell) {
    fontgen::FontGenerator generator(QStringLiteral(DM_TICKET_OUTLINE_FONT));
    for (int languageId : {1049, 1036, 1062, 1068}) {
        ScaleCodePage page;
        page.select(languageId);
        for (int n = 1; n <= 5; ++n) { // the doubled faces are these pixel for pixel
            const QImage strip = generator.renderStrip(n, page);
            const int w = ticketFontSpec(n).cellWidth;
            const int h = ticketFontSpec(n).cellHeight;
            int letters = 0;
            // Bytes below 0x21 are skipped; a byte counts as a letter only when its code-page
            // character is a Unicode letter.
            for (int b = 0x21; b < 0x100; ++b) {
                const QChar c(page.toChar(static_cast<uint8_t>(b)));
                if (!c.isLetter())
                    continue;
                ++letters;
                const std::string where = "language " + std::to_string(languageId) + " font " +
                                          std::to_string(n) + " " + QString(c).toStdString();
                // With cells 8 wide, byte 0x41 spans x = 520 to 527: ink must lie in 520 to 526
                // and column 527 must stay blank.
                EXPECT_TRUE(hasInk(strip, QRect(b * w, 0, w - 1, h))) << where;
                EXPECT_FALSE(hasInk(strip, QRect(b * w + w - 1, 0, 1, h))) << where;
            }
            // More than 100 letters per code page shows that the page was really selected.
            EXPECT_GT(letters, 100) << languageId;
        }
    }
}

class StagedFontsTest : public ::testing::TestWithParam<const char*> {
protected:
    QString folder() const {
        return stagedProgramFolder() + QStringLiteral("/Languages/") +
               QString::fromLatin1(GetParam());
    }
};

// The doubled faces are the small ones at twice the size, pixel for pixel.
TEST_P(StagedFontsTest, DoubledFacesAreTheSmallOnesScaled) {
    TicketFonts fonts(folder());
    for (int n = 1; n <= 5; ++n) {
        const QImage& small = fonts.font(n).strip;
        const QImage& big = fonts.font(n + 5).strip;
        // Fast scaling copies each pixel into a 2 by 2 block, so equality rules out any smoothing
        // in the large faces.
        EXPECT_EQ(small.scaled(small.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation),
                  big)
            << n;
    }
}

// Glyphs where the code page has characters, blank cells where it has none.
TEST_P(StagedFontsTest, GlyphsFollowTheCodePage) {
    TicketFonts fonts(folder());
    struct Cell {
        int byte;
        bool ink;
    };
    // Each entry gives a byte and whether its cell must hold ink; the last three must be blank.
    const Cell cells[] = {{'A', true},  {'0', true},  {'#', true},   {0xC6, true}, // Zhe
                          {0xFF, true}, {' ', false}, {0x0A, false}, {0x98, false}};
    for (int n : {1, 5, 10}) {
        const TicketFont& f = fonts.font(n);
        for (const Cell& c : cells)
            EXPECT_EQ(hasInk(f.strip, QRect(c.byte * f.cellWidth, 0, f.cellWidth, f.cellHeight)),
                      c.ink)
                << "font " << n << " byte " << c.byte;
        // Distinct characters look distinct.
        EXPECT_NE(f.strip.copy('O' * f.cellWidth, 0, f.cellWidth, f.cellHeight),
                  f.strip.copy('0' * f.cellWidth, 0, f.cellWidth, f.cellHeight));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, StagedFontsTest, ::testing::Values("ENG", "RUS"));

} // namespace
