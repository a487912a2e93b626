#include "db/compaction.h"
#include "dbfixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace dm;
using namespace dm::test;

namespace {

// A database with many goods of which most were deleted again, closed.
class Compaction : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        {
            Transaction t(db.connection());
            for (int plu = 1; plu <= 3000; ++plu)
                exec(QStringLiteral("INSERT INTO Products (PLU, RVTName, Price) VALUES (?, ?, ?)"),
                     {plu, QString(30, QChar(u'a' + plu % 26)), QStringLiteral("1,00")});
            exec(QStringLiteral("DELETE FROM Products WHERE PLU % 10 <> 0"));
            t.commit();
        }
        db.close();
        before = folderEntries(dir.path());
        hash = fileHash(path);
    }

    static struct stat statOf(const QString& file) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
        return st;
    }

    QStringList before;
    QByteArray hash;
};

} // namespace

TEST_F(Compaction, KeepsEveryRowAndShrinksTheFile) {
    const qint64 size = QFileInfo(path).size();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QString error;
    ASSERT_TRUE(CompactDatabase(path, &error)) << error.toStdString();
    EXPECT_LT(QFileInfo(path).size(), size);
    EXPECT_EQ(folderEntries(dir.path()), before);
    const QFileDevice::Permissions ownerGroupOther(0x7077);
    EXPECT_EQ(QFileInfo(path).permissions() & ownerGroupOther,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

    db.open(path);
    ProductsDataSet& p = db.products();
    ASSERT_EQ(p.recordCount(), 300);
    for (int r = 0; r < 300; ++r)
        ASSERT_EQ(p.value(r, ProductsDataSet::PLU).toInt(), 10 * (r + 1));
    EXPECT_EQ(p.value(0, ProductsDataSet::RVTName).toString(), QString(30, u'k'));
    EXPECT_EQ(db.keys().recordCount(), 33);
    EXPECT_EQ(db.ticket().recordCount(), 8);
    // The auto numbers go on where they were, not from the rows that are left.
    p.append({{QStringLiteral("PLU"), 5000}});
    EXPECT_EQ(p.value(300, ProductsDataSet::ID).toInt(), 3001);
}

// However the file is reached, compaction rewrites the file itself: a link keeps
// pointing at it, its other names see the compacted data, and it keeps its owner, group
// and mode.
TEST_F(Compaction, KeepsTheFileItsLinksOwnerGroupAndMode) {
    const QString real = dir.filePath(QStringLiteral("real/Base.sqlite"));
    const QString otherName = dir.filePath(QStringLiteral("real/Also.sqlite"));
    QDir().mkpath(QFileInfo(real).absolutePath());
    ASSERT_EQ(::rename(QFile::encodeName(path).constData(), QFile::encodeName(real).constData()),
              0);
    ASSERT_EQ(::symlink("real/Base.sqlite", QFile::encodeName(path).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(real).constData(), QFile::encodeName(otherName).constData()),
              0);
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    // Only root can give a file away; the owner and group then differ from the process's.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(real).constData(), 4321, 5432), 0);
    }
    const struct stat was = statOf(real);
    const QStringList entries = folderEntries(dir.path());
    const QStringList realEntries = folderEntries(QFileInfo(real).absolutePath());

    QString error;
    ASSERT_TRUE(CompactDatabase(path, &error)) << error.toStdString();

    EXPECT_EQ(QFileInfo(path).symLinkTarget(), QFileInfo(real).absoluteFilePath());
    const struct stat is = statOf(real);
    EXPECT_EQ(is.st_ino, was.st_ino);
    EXPECT_EQ(is.st_nlink, 2u);
    EXPECT_EQ(statOf(otherName).st_ino, was.st_ino);
    EXPECT_LT(is.st_size, was.st_size);
    EXPECT_EQ(is.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(is.st_uid, 4321u);
        EXPECT_EQ(is.st_gid, 5432u);
    }
    EXPECT_EQ(folderEntries(dir.path()), entries);
    EXPECT_EQ(folderEntries(QFileInfo(real).absolutePath()), realEntries);
    db.open(otherName);
    EXPECT_EQ(db.products().recordCount(), 300);
}

namespace {

// The compaction runs in a process of its own under strace, which makes the n-th call of
// a system call fail, or kills the process at it, as a full disk or a crash would.
class CompactionFaults : public Compaction {
protected:
    void SetUp() override {
        Compaction::SetUp();
        strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            GTEST_SKIP() << "strace is needed to fail the compaction part way";
        ASSERT_TRUE(QFile::copy(path, pristine.filePath(QStringLiteral("Base.sqlite"))));
    }

    struct Run {
        int exitCode = -1;
        bool crashed = false;
        QString output;
    };
    Run compact(const QString& file, const QStringList& straceOptions) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(strace, QStringList{QStringLiteral("-f"), QStringLiteral("-qq")} + straceOptions +
                            QStringList{QStringLiteral(DM_COMPACT_ONCE), file});
        Run run;
        if (!p.waitForFinished(30000))
            return run;
        run.output = QString::fromLocal8Bit(p.readAll());
        // strace reports a traced process killed by a signal with 128 + the signal.
        run.exitCode = p.exitCode();
        run.crashed = p.exitStatus() == QProcess::CrashExit || p.exitCode() == 128 + SIGKILL;
        return run;
    }
    // How often the compaction of a copy of the file makes the call.
    int callsOf(const QString& call) {
        const QString copy = dir.filePath(QStringLiteral("count/Base.sqlite"));
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(path, copy));
        const QString log = dir.filePath(QStringLiteral("count/calls.txt"));
        const Run run = compact(copy, {QStringLiteral("-e"), QStringLiteral("trace=") + call,
                                       QStringLiteral("-o"), log});
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        const int calls = int(readTextLines(log).size());
        QDir(QFileInfo(copy).absolutePath()).removeRecursively();
        return calls;
    }
    static QStringList readTextLines(const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Calls spread from the first to the last of count, the last ones (the compacted
    // pages going into the file itself) closer together.
    static QList<int> moments(int count) {
        QList<int> at;
        for (int n : {1, count / 4, count / 2, count * 3 / 4, count * 7 / 8, count})
            if (n >= 1 && !at.contains(n))
                at.append(n);
        return at;
    }
    static QList<int> everyOne(int count) {
        QList<int> all;
        for (int i = 1; i <= count; ++i)
            all.append(i);
        return all;
    }
    void restorePristine() {
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(pristine.filePath(QStringLiteral("Base.sqlite")), path));
    }

    QString strace;
    QTemporaryDir pristine;
};

} // namespace

// A compaction that fails leaves the file byte for byte as it was. SQLite may go on past
// a fault that loses nothing (a folder that cannot be synced): the file is then whole and
// compacted.
TEST_F(CompactionFaults, AFailedWriteOrSyncLeavesTheFileExactlyAsItWas) {
    const struct {
        const char* call;
        const char* error;
        bool always; // every such fault fails the compaction
    } faults[] = {{"pwrite64", "ENOSPC", true}, {"fdatasync", "EIO", false}};
    for (const auto& f : faults) {
        const QString call = QString::fromLatin1(f.call);
        const int calls = callsOf(call);
        ASSERT_GT(calls, 0) << f.call;
        int failed = 0;
        for (int when : f.always ? moments(calls) : everyOne(calls)) {
            SCOPED_TRACE(std::string(f.call) + " " + f.error + " at " + std::to_string(when));
            restorePristine();
            const Run run = compact(path, {QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                           QStringLiteral("-e"), QStringLiteral("trace=") + call,
                                           QStringLiteral("-e"),
                                           QStringLiteral("inject=%1:error=%2:when=%3")
                                               .arg(call, QString::fromLatin1(f.error))
                                               .arg(when)});
            EXPECT_EQ(folderEntries(dir.path()), before);
            if (run.exitCode == 0 && !f.always) {
                db.open(path);
                EXPECT_EQ(db.products().recordCount(), 300);
                db.close();
                continue;
            }
            ++failed;
            EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
            EXPECT_TRUE(run.output.contains(QDir::toNativeSeparators(path)))
                << run.output.toStdString();
            EXPECT_EQ(fileHash(path), hash);
        }
        EXPECT_GT(failed, 0) << f.call;
    }
}

TEST_F(CompactionFaults, ACrashAtAnyWriteLeavesAWholeDatabase) {
    const int calls = callsOf(QStringLiteral("pwrite64"));
    ASSERT_GT(calls, 0);
    const qint64 size = QFileInfo(path).size();
    for (int when : moments(calls)) {
        SCOPED_TRACE("killed at write " + std::to_string(when));
        const Run run =
            compact(path, {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                           QStringLiteral("trace=pwrite64"), QStringLiteral("-e"),
                           QStringLiteral("inject=pwrite64:signal=KILL:when=%1").arg(when)});
        EXPECT_TRUE(run.crashed) << run.exitCode << run.output.toStdString();
        // The next opening restores the file from the journal; the next close compacts.
        db.open(path);
        EXPECT_EQ(db.products().recordCount(), 300);
        EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
        db.close();
        QString error;
        ASSERT_TRUE(CompactDatabase(path, &error)) << error.toStdString();
        EXPECT_LT(QFileInfo(path).size(), size);
        EXPECT_EQ(folderEntries(dir.path()), before);
        restorePristine(); // the uncompacted file for the next moment
    }
}

TEST_F(Compaction, RefusesWhatIsNotADatabaseAndCreatesNothing) {
    const QString text = dir.filePath(QStringLiteral("notes.sqlite"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x'));
    }
    const QStringList entries = folderEntries(dir.path());
    const QByteArray textHash = fileHash(text);
    QString error;
    EXPECT_FALSE(CompactDatabase(text, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fileHash(text), textHash);

    error.clear();
    EXPECT_FALSE(CompactDatabase(dir.filePath(QStringLiteral("missing.sqlite")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(folderEntries(dir.path()), entries);
    EXPECT_EQ(fileHash(path), hash);
}

TEST(ReplaceFile, ReplacesAnExistingTarget) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    for (const QString& p : {a, b}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(p.toUtf8());
    }
    QString error;
    ASSERT_TRUE(replaceFile(a, b, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(fileHash(b), QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256));
    EXPECT_FALSE(replaceFile(a, b, &error));
    EXPECT_FALSE(error.isEmpty());
}
