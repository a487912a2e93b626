/*
 * Pads a version of one to four all-digit parts with ".0" up to four numbers; any other text,
 * empty included, returns unchanged. ReadFileVersion applies this to the build's DM_VERSION.
 */
#include "app/fileversion.h"

#include <QList>

namespace dm {

QString FileVersionText(QStringView version) {
    constexpr qsizetype kNumbers = 4;
    const QList<QStringView> parts = version.split(u'.');
    if (version.isEmpty() || parts.size() > kNumbers)
        return version.toString();
    for (QStringView part : parts) {
        // An empty part, as in "1..2", is not a number.
        bool number = !part.isEmpty();
        for (QChar c : part)
            number = number && c.isDigit();
        if (!number)
            return version.toString();
    }
    QString text = version.toString();
    for (qsizetype i = parts.size(); i < kNumbers; ++i)
        text += QStringLiteral(".0");
    return text;
}

QString ReadFileVersion() {
    return FileVersionText(QStringLiteral(DM_VERSION));
}

} // namespace dm
