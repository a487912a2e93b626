#pragma once

#include <QString>

#include <functional>

namespace dm {

// Hands a local file to the program that shows it; false when nothing could be asked.
using FileOpener = std::function<bool(const QString& path)>;

// Opens the page of a help topic of the language folder through open. Returns the text
// for the user when no browser took the page (naming the page, so that the user can
// open it by hand), and an empty text when it was handed over. A page missing from the
// folder is left for the browser to report, as a help viewer would.
QString openHelpPage(const QString& languageFolder, const QString& topic, const FileOpener& open);

// "No browser was found to open the help page: <page>".
QString helpNotOpenedText(const QString& page);

} // namespace dm
