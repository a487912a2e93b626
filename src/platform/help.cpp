/*
 * Turns a help topic into the path of its page under the language folder's help directory.
 */
#include "platform/help.h"

#include <QRegularExpression>
#include <QStringList>

namespace dm::platform {

QString helpTopicPath(const QString& languageFolder, const QString& topic) {
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    QStringList parts;
    for (const QString& raw : topic.split(separators, Qt::SkipEmptyParts)) {
        const QString part = raw.trimmed();
        if (part.isEmpty() || part == u"." || part == u"..")
            continue;
        parts.append(part);
    }
    if (parts.isEmpty())
        parts.append(QStringLiteral("index"));
    QString& last = parts.last();
    // A topic already ending in .htm or .html, in any case, keeps its ending.
    if (!last.endsWith(u".html", Qt::CaseInsensitive) &&
        !last.endsWith(u".htm", Qt::CaseInsensitive))
        last += QStringLiteral(".html");
    return languageFolder + QStringLiteral("/help/") + parts.join(u'/');
}

} // namespace dm::platform
