// A database named by a file path or a server URL: what is read from the URL, its plain
// form, and the URLs refused (a password never goes in one).
#include "app/errors.h"
#include "db/databaselocation.h"

#include <gtest/gtest.h>

using namespace dm;

namespace {

TEST(DatabaseLocation, FilesAndServerUrls) {
    struct Case {
        const char* text;
        bool server;
        const char* user;
        const char* host;
        int port;
        const char* database;
        const char* options;
        const char* plain;
    };
    const Case cases[] = {
        {"/home/shop/Base.sqlite", false, "", "", 5432, "", "", "/home/shop/Base.sqlite"},
        {"Data/postgresql.sqlite", false, "", "", 5432, "", "", "Data/postgresql.sqlite"},
        {"postgresql://shop@db.example.org/chain", true, "shop", "db.example.org", 5432, "chain",
         "", "postgresql://shop@db.example.org/chain"},
        {"postgres://shop@10.0.0.5:5433/chain?sslmode=require", true, "shop", "10.0.0.5", 5433,
         "chain", "sslmode=require", "postgresql://shop@10.0.0.5:5433/chain?sslmode=require"},
        {" PostgreSQL://a%40b@host:5432/my%20db ", true, "a@b", "host", 5432, "my db", "",
         "postgresql://a%40b@host/my%20db"},
        {"postgresql://shop@[::1]:6000/x?sslmode=disable&connect_timeout=5", true, "shop", "::1",
         6000, "x", "sslmode=disable;connect_timeout=5",
         "postgresql://shop@[::1]:6000/x?sslmode=disable&connect_timeout=5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DatabaseLocation l = ParseDatabaseLocation(QString::fromUtf8(c.text));
        EXPECT_EQ(l.isServer(), c.server);
        EXPECT_EQ(IsServerUrl(QString::fromUtf8(c.text)), c.server);
        EXPECT_EQ(l.user, QString::fromUtf8(c.user));
        EXPECT_EQ(l.host, QString::fromUtf8(c.host));
        EXPECT_EQ(l.port, c.port);
        EXPECT_EQ(l.database, QString::fromUtf8(c.database));
        EXPECT_EQ(l.connectOptions(), QString::fromUtf8(c.options));
        EXPECT_EQ(l.text(), QString::fromUtf8(c.plain));
        // The plain form reads back to the same place.
        EXPECT_EQ(ParseDatabaseLocation(l.text()).text(), l.text());
    }
}

TEST(DatabaseLocation, RefusedUrlsSayWhy) {
    struct Case {
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {"postgresql://shop:secret@host/chain", "a password does not belong in it"},
        {"postgresql://host/chain", "no user name"},
        {"postgresql://shop@/chain", "no server"},
        {"postgresql://shop@host/", "no database name"},
        {"postgresql://shop@host", "no database name"},
        {"postgresql://shop@host/a/b", "no database name"},
        {"postgresql://shop@host:0/chain", "the port is no number from 1 to 65535"},
        {"postgresql://shop@host:70000/chain", "the port is no number from 1 to 65535"},
        {"postgresql://shop@host/chain?sslmode", "a parameter without a value"},
        {"postgresql://shop:secret@ho st:99999/chain", "the port is no number"},
        {"postgresql://shop:secret@[::1/chain", "it cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseDatabaseLocation(QString::fromUtf8(c.text));
            ADD_FAILURE() << "accepted";
        } catch (const UserError& e) {
            const std::string text = e.text().toStdString();
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Not a database address: "))) << text;
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.why))) << text;
            EXPECT_FALSE(e.text().contains(QStringLiteral("secret"))) << text;
        }
    }
}

} // namespace
