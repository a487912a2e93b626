/*
 * Builds the help page path and hands it to the opener, returning a user message that names the
 * page when no opener took it.
 */
#include "app/helppage.h"

#include "app/langtext.h"
#include "platform/help.h"

#include <QDir>

namespace dm {

QString openHelpPage(const QString& languageFolder, const QString& topic, const FileOpener& open) {
    const QString page = platform::helpTopicPath(languageFolder, topic);
    // An empty opener counts as a failure.
    if (open && open(page))
        return QString();
    return helpNotOpenedText(page);
}

QString helpNotOpenedText(const QString& page) {
    return LangText(u"Text", u"HelpNotOpened", u"No browser was found to open the help page") +
           QStringLiteral(": ") + QDir::toNativeSeparators(page);
}

} // namespace dm
