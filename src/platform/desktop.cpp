/*
 * Opens a local file, given as a file URL, through the desktop's handler.
 */
#include "platform/desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace dm::platform {

bool openWithDesktop(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace dm::platform
