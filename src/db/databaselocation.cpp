/*
 * Turns a database text into a DatabaseLocation and back. Texts that begin with a PostgreSQL
 * scheme are read as a server URL and checked, and anything else is kept as a file path.
 * ParseDatabaseLocation rejects a bad URL by throwing UserError through refuse, whose message
 * shows the text with any password cut out. DatabaseLocation::text rebuilds the plain URL form,
 * and connectOptions joins the query parameters for the driver.
 */
#include "db/databaselocation.h"

#include "app/errors.h"
#include "app/langtext.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace dm {

namespace {

// The URL as a message may show it: a password in it is left out.
QString withoutPassword(const QString& text) {
    static const QRegularExpression password(QStringLiteral("^([A-Za-z]+://[^:@/]*):[^@/]*@"));
    return QString(text).replace(password, QStringLiteral("\\1@"));
}

// Never returns. Every failed check in ParseDatabaseLocation ends here, with the reason appended
// in parentheses after the masked text.
[[noreturn]] void refuse(const QString& text, const QString& why) {
    throw UserError(LangText(u"Database", u"BadServerUrl", u"Not a database address") +
                    QStringLiteral(": ") + withoutPassword(text) + QStringLiteral(" (") + why +
                    u')');
}

} // namespace

bool IsServerUrl(const QString& text) {
    const QString t = text.trimmed();
    return t.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
           t.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive);
}

DatabaseLocation ParseDatabaseLocation(const QString& text) {
    DatabaseLocation l;
    // Anything that does not start with a server scheme is a file path, kept exactly as given and
    // untrimmed.
    if (!IsServerUrl(text)) {
        l.path = text;
        return l;
    }
    const QString t = text.trimmed();
    const QUrl url(t, QUrl::StrictMode);
    const auto badPort = [] {
        return LangText(u"Database", u"UrlPort", u"the port is no number from 1 to 65535");
    };
    // Qt's own reason repeats the text, password and all: it is not shown.
    if (!url.isValid())
        refuse(t, url.errorString().contains(QStringLiteral("port"), Qt::CaseInsensitive)
                      ? badPort()
                      : LangText(u"Database", u"UrlUnreadable", u"it cannot be read"));
    if (!url.password().isEmpty())
        refuse(t, LangText(u"Database", u"UrlPassword",
                           u"a password does not belong in it: use ~/.pgpass or PGPASSWORD"));
    l.kind = DatabaseLocation::Kind::Server;
    l.user = url.userName(QUrl::FullyDecoded);
    l.host = url.host(QUrl::FullyDecoded);
    // The path is "/DBNAME", so mid(1) drops the leading slash. A bare "/" or no path gives an
    // empty name, and "/a/b" keeps a slash; the next checks refuse both.
    l.database = url.path(QUrl::FullyDecoded).mid(1);
    if (l.user.isEmpty())
        refuse(t, LangText(u"Database", u"UrlUser", u"no user name"));
    if (l.host.isEmpty())
        refuse(t, LangText(u"Database", u"UrlHost", u"no server"));
    if (l.database.isEmpty() || l.database.contains(u'/'))
        refuse(t, LangText(u"Database", u"UrlDatabase", u"no database name"));
    // QUrl takes a port beyond 65535 as invalid and gives -1, as for no port at all.
    const QString authority = url.authority(QUrl::FullyEncoded);
    const qsizetype colon = authority.lastIndexOf(u':');
    // A colon separates a port only when it comes after the last ']' (the closing bracket of an
    // IPv6 host) and after the '@' of the user part. So [::1] alone has no port, and the default
    // 5432 stays.
    if (colon > authority.lastIndexOf(u']') && colon > authority.indexOf(u'@')) {
        bool ok = false;
        const int port = authority.mid(colon + 1).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            refuse(t, badPort());
        l.port = port;
    }
    const QUrlQuery query(url);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        // A parameter with an empty name or value, as in "?sslmode" or "?=x", is refused.
        if (name.isEmpty() || value.isEmpty())
            refuse(t, LangText(u"Database", u"UrlParameter", u"a parameter without a value"));
        l.parameters.append({name, value});
    }
    return l;
}

QString DatabaseLocation::text() const {
    if (!isServer())
        return path;
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    url.setHost(host);
    // The default port is left out, so a URL read without a port is written back without one.
    if (port != 5432)
        url.setPort(port);
    url.setPath(u'/' + database);
    if (!parameters.isEmpty()) {
        QUrlQuery query;
        for (const auto& [name, value] : parameters)
            query.addQueryItem(name, value);
        url.setQuery(query);
    }
    return url.toString(QUrl::FullyEncoded);
}

QString DatabaseLocation::connectOptions() const {
    QStringList options;
    for (const auto& [name, value] : parameters)
        options << name + u'=' + value;
    // Example: sslmode=require and connect_timeout=5 give "sslmode=require;connect_timeout=5". No
    // parameters give an empty text.
    return options.join(u';');
}

} // namespace dm
