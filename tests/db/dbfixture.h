#pragma once

#include "app/errors.h"
#include "db/database.h"
#include "db/sqlitefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace dm::test {

inline QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

inline QStringList folderEntries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Takes write access away from the file for as long as it lives. Root writes whatever the
// mode says, so as root the process acts as nobody meanwhile.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path) : m_path(path) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        if (::geteuid() == 0) {
            m_folderMode = QFile::permissions(QFileInfo(path).absolutePath());
            QFile::setPermissions(QFileInfo(path).absolutePath(),
                                  m_folderMode | QFile::ExeGroup | QFile::ExeOther);
            m_wasRoot = ::seteuid(65534) == 0;
        }
    }
    ~ReadOnlyFile() {
        if (m_wasRoot) {
            [[maybe_unused]] const int rc = ::seteuid(0);
            QFile::setPermissions(QFileInfo(m_path).absolutePath(), m_folderMode);
        }
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Whether the file can be read but not written now.
    bool holds() const {
        const QByteArray p = QFile::encodeName(m_path);
        // As the effective user: access() would ask for the real one, still root.
        return ::faccessat(AT_FDCWD, p.constData(), R_OK, AT_EACCESS) == 0 &&
               ::faccessat(AT_FDCWD, p.constData(), W_OK, AT_EACCESS) != 0;
    }

private:
    QString m_path;
    QFile::Permissions m_folderMode;
    bool m_wasRoot = false;
};

// A fresh database file from the template code, opened with its seven datasets.
class DbFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Base.sqlite"));
        createTemplateDatabase(path);
        db.open(path);
    }

    // Runs a statement on the open connection, failing the test on an SQL error.
    void exec(const QString& sql, const QVariantList& binds = {}) {
        QSqlQuery q(db.connection());
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : binds)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    QVariant scalar(const QString& sql, const QVariantList& binds = {}) {
        QSqlQuery q(db.connection());
        q.prepare(sql);
        for (const QVariant& v : binds)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return QVariant(QStringLiteral("<query failed: %1>").arg(q.lastError().text()));
        return q.value(0);
    }

    QTemporaryDir dir;
    QString path;
    Database db;
};

} // namespace dm::test
