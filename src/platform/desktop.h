#pragma once

#include <QString>

namespace dm::platform {

// Opens a local file with the program the desktop has for its type (the browser for a
// help page, the office program for a document). False when the desktop could not be
// asked: no such program is set up, or there is no desktop at all.
bool openWithDesktop(const QString& path);

} // namespace dm::platform
