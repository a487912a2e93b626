#pragma once

#include <QString>

#include <memory>

class QTranslator;

namespace dm {

class LanguageFile;

// The locale name ("ru", "en", ...) of a Windows language identifier (1049 is Russian),
// from its primary language; empty for one this program does not know.
QString LocaleNameOfLanguageId(int languageId);
// The locale of a language file: that of its Global/LanguageID; empty when the file names
// none, as its texts then fall back to the built-in English ones.
QString LocaleNameOfLanguageFile(const LanguageFile& file);

// Qt's own texts (the standard buttons of message boxes, the file dialog) in the
// language of the language file, from the translations that the system's Qt installs
// (qtbase_<locale>.qm). One translation is installed at a time; switching replaces it.
class QtTranslations {
public:
    QtTranslations();
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Installs the translation for the locale (empty: none, Qt's built-in English) from
    // folder, by default Qt's translations folder. Returns false when there is none to
    // load; Qt's English is shown then.
    bool switchTo(const QString& localeName, const QString& folder = QString());
    // The locale whose translation is installed; empty when none is.
    QString installed() const { return m_installed; }

private:
    void remove();

    std::unique_ptr<QTranslator> m_translator;
    QString m_installed;
};

} // namespace dm
