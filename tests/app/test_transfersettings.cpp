// The transfer settings in terminal.ini: what the file says, what a missing or wrong value
// gives, and a write that changes section Transfers alone.
#include "app/errors.h"
#include "app/inifile.h"
#include "app/transfersettings.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using dm::TransferSettings;
using dm::test::readFile;
using dm::test::writeFile;

namespace {

constexpr int DefaultJobs = TransferSettings::DefaultJobs;
constexpr int DefaultDays = TransferSettings::DefaultJournalDays;

class TransferSettingsTest : public ::testing::Test {
protected:
    QString ini() const { return dir.filePath(QStringLiteral("terminal.ini")); }
    QTemporaryDir dir;
};

TEST_F(TransferSettingsTest, ValuesOutOfRangeOrMissingGiveTheDefaults) {
    struct Case {
        const char* file; // the Transfers section's lines; nullptr: no file at all
        int jobs;
        int days;
    };
    const Case cases[] = {
        {nullptr, DefaultJobs, DefaultDays},
        {"", DefaultJobs, DefaultDays},
        {"Jobs=1\r\nJournalDays=1\r\n", 1, 1},
        {"Jobs=64\r\nJournalDays=3650\r\n", 64, 3650},
        {"jobs = 12 \r\njournaldays= 30\r\n", 12, 30},
        {"Jobs=0\r\nJournalDays=0\r\n", DefaultJobs, DefaultDays},
        {"Jobs=65\r\nJournalDays=3651\r\n", DefaultJobs, DefaultDays},
        {"Jobs=-4\r\nJournalDays=-1\r\n", DefaultJobs, DefaultDays},
        {"Jobs=many\r\nJournalDays=\r\n", DefaultJobs, DefaultDays},
        {"Jobs=99999999999\r\n", DefaultJobs, DefaultDays},
        // As the profile functions read a number: its leading digits.
        {"Jobs=4 scales\r\n", 4, DefaultDays},
        // The first of two equal keys wins.
        {"Jobs=3\r\nJobs=5\r\n", 3, DefaultDays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        QFile::remove(ini());
        if (c.file)
            writeFile(ini(), QByteArray("[Global]\r\nLanguage=ENG\r\n[Transfers]\r\n") + c.file);
        const TransferSettings s = dm::ReadTransferSettings(ini());
        EXPECT_EQ(s.jobs, c.jobs);
        EXPECT_EQ(s.journalDays, c.days);
    }
}

// The other sections, comments, line ends and the encoding stay byte for byte; a value
// already there is changed where it stands, a missing one joins its section.
TEST_F(TransferSettingsTest, WritingKeepsTheRestOfTheFileByteForByte) {
    const QByteArray before =
        QByteArray("\xEF\xBB\xBF") +
        "; Настройки\r\n[Global]\r\nLanguage=RUS\r\nBase=/srv/Магазин.sqlite\r\n"
        "[Transfers]\r\nJobs=3\r\nOther=kept\r\n"
        "[Serial]\r\nProbe=Listed\r\nCOM1=/dev/ttyUSB0\r\n";
    const QByteArray after =
        QByteArray("\xEF\xBB\xBF") +
        "; Настройки\r\n[Global]\r\nLanguage=RUS\r\nBase=/srv/Магазин.sqlite\r\n"
        "[Transfers]\r\nJobs=20\r\nOther=kept\r\nJournalDays=365\r\n"
        "[Serial]\r\nProbe=Listed\r\nCOM1=/dev/ttyUSB0\r\n";
    writeFile(ini(), before);
    TransferSettings s;
    s.jobs = 20;
    s.journalDays = 365;
    dm::WriteTransferSettings(ini(), s);
    EXPECT_EQ(readFile(ini()), after);
    const TransferSettings back = dm::ReadTransferSettings(ini());
    EXPECT_EQ(back.jobs, 20);
    EXPECT_EQ(back.journalDays, 365);

    // A UTF-16 file with LF line ends stays one, the section added at its end after a
    // blank line.
    const auto utf16 = [](const QString& text) {
        QByteArray bytes("\xFF\xFE", 2);
        for (QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        return bytes;
    };
    const QString text = QStringLiteral("[Global]\nBase=/srv/Кафе.sqlite\n");
    writeFile(ini(), utf16(text));
    dm::WriteTransferSettings(ini(), s);
    EXPECT_EQ(readFile(ini()),
              utf16(text + QStringLiteral("\n[Transfers]\nJobs=20\nJournalDays=365\n")));
}

TEST_F(TransferSettingsTest, AFailedWriteLeavesTheFileAsItWas) {
    const QByteArray before("[Transfers]\r\nJobs=5\r\nJournalDays=10\r\n");
    writeFile(ini(), before);
    struct Case {
        int jobs;
        int days;
    };
    for (const Case& c : {Case{0, 10}, Case{65, 10}, Case{5, 0}, Case{5, 3651}}) {
        SCOPED_TRACE(testing::Message() << c.jobs << ' ' << c.days);
        TransferSettings s;
        s.jobs = c.jobs;
        s.journalDays = c.days;
        EXPECT_THROW(dm::WriteTransferSettings(ini(), s), dm::UserError);
        EXPECT_EQ(readFile(ini()), before);
    }

    // A folder that is not there: the error names the file.
    const QString nowhere = dir.filePath(QStringLiteral("missing/terminal.ini"));
    try {
        dm::WriteTransferSettings(nowhere, {});
        ADD_FAILURE() << "no error";
    } catch (const dm::FileError& e) {
        EXPECT_TRUE(e.text().contains(nowhere)) << e.what();
    }
}

} // namespace
