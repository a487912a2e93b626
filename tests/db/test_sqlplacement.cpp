// Where the SQL of the program is written: only in the data layer, and there in a form
// every engine reads alike.
#include "testsupport.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

using namespace dm::test;

namespace {

struct Literal {
    QString file; // relative to the source folder
    int line = 0;
    QString text;
};

std::string where(const Literal& l) {
    return (l.file + u':' + QString::number(l.line) + QStringLiteral(": \"") + l.text + u'"')
        .toStdString();
}

// The source files under folders (relative to the source folder), in a stable order.
QStringList sourceFiles(const QStringList& folders) {
    QStringList files;
    for (const QString& folder : folders) {
        QDirIterator it(sourceDir() + u'/' + folder,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(sourceDir().size() + 1);
    }
    files.sort();
    return files;
}

QStringList linesOf(const QString& file) {
    QFile f(sourceDir() + u'/' + file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return QString::fromUtf8(f.readAll()).split(u'\n');
}

// The string literals of a file, line by line (a literal does not span lines here).
QList<Literal> literalsOf(const QString& file) {
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    QList<Literal> out;
    const QStringList lines = linesOf(file);
    for (int i = 0; i < lines.size(); ++i) {
        const QString code =
            lines[i].section(QStringLiteral("//"), 0, 0).trimmed().isEmpty() ? QString() : lines[i];
        for (auto m = literal.globalMatch(code); m.hasNext();)
            out.append({file, i + 1, m.next().captured(1)});
    }
    return out;
}

bool inDataLayer(const QString& file) {
    return file.startsWith(QStringLiteral("src/db/"));
}

// The start of a statement, as it is written (keywords in capitals).
const QRegularExpression& statementWords() {
    static const QRegularExpression re(QStringLiteral(
        R"(\b(SELECT|INSERT\s+INTO|UPDATE|DELETE\s+FROM|CREATE\s+(TABLE|INDEX)|DROP\s+(TABLE|INDEX)|ALTER\s+TABLE|PRAGMA)\b)"));
    return re;
}

TEST(SqlPlacement, NoStatementOutsideTheDataLayer) {
    const QStringList files = sourceFiles({QStringLiteral("src"), QStringLiteral("tools")});
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        if (inDataLayer(file))
            continue;
        const QStringList lines = linesOf(file);
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_FALSE(lines[i].contains(QStringLiteral("QSqlQuery")))
                << file.toStdString() << ':' << i + 1 << ": queries belong in src/db/";
        for (const Literal& l : literalsOf(file))
            EXPECT_FALSE(statementWords().match(l.text).hasMatch())
                << where(l) << ": SQL belongs in src/db/";
    }
}

TEST(SqlPlacement, NoEngineOnlySyntax) {
    static const QRegularExpression engineOnly(
        QStringLiteral(R"(\b(INSERT\s+OR|REPLACE\s+INTO|rowid|_rowid_|oid)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& file : sourceFiles({QStringLiteral("src"), QStringLiteral("tools")})) {
        // The files that speak to one engine alone: the SQLite file's own, and the
        // dialects.
        if (file.startsWith(QStringLiteral("src/db/sqlitefile.")) ||
            file.startsWith(QStringLiteral("src/db/sqldialect.")))
            continue;
        for (const Literal& l : literalsOf(file))
            EXPECT_FALSE(engineOnly.match(l.text).hasMatch()) << where(l);
    }
}

// In the query files every table and column name comes through the quoting, so that an
// engine that folds bare names to lower case finds them: what an SQL literal holds besides
// keywords, numbers, placeholders and punctuation is a bare name.
TEST(SqlPlacement, QueryFilesQuoteEveryName) {
    static const QRegularExpression sqlWords(QStringLiteral(
        R"(\b(SELECT|INSERT|INTO|UPDATE|DELETE|FROM|WHERE|SET|AND|OR|NOT|NULL|IS|ORDER|BY|ASC|DESC|VALUES|LIMIT|COUNT|MAX|MIN|AS)\b)"));
    static const QRegularExpression keywordsAndSigns(QStringLiteral(
        R"(\b(SELECT|INSERT|INTO|UPDATE|DELETE|FROM|WHERE|SET|AND|OR|NOT|NULL|IS|ORDER|BY|ASC|DESC|VALUES|LIMIT|COUNT|MAX|MIN|AS|\d+)\b|[\s?(),=<>*])"));
    QStringList files;
    for (const QString& file : sourceFiles({QStringLiteral("src/db")}))
        if (file.endsWith(QStringLiteral("queries.cpp")))
            files << file;
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files)
        for (const Literal& l : literalsOf(file)) {
            if (!sqlWords.match(l.text).hasMatch())
                continue;
            QString rest = l.text;
            rest.remove(keywordsAndSigns);
            EXPECT_TRUE(rest.isEmpty()) << where(l) << ": bare \"" << rest.toStdString() << '"';
        }
}

} // namespace
