#pragma once

#include "app/inifile.h"
#include "app/typewords.h"

#include <QString>

namespace dm {

// The current language file. LangText looks every user-visible text up in it, with
// the built-in English default where the file, section or key is missing.
class LanguageFile {
public:
    // Opens <folder>/Lang.dat; a missing file leaves every lookup on its default. The
    // type words of the language folders beside it (the folder's parent holds them all)
    // are read at the same time.
    void open(const QString& languageFolder);
    void clear(); // the built-in texts and type words
    QString text(const QString& section, const QString& key, const QString& def) const;
    int languageId() const; // Global/LanguageID, 1049 when missing
    const IniFile& ini() const { return m_ini; }
    // This language's type words, recognising those of every installed language.
    const TypeWords& typeWords() const { return m_typeWords; }

private:
    IniFile m_ini;
    TypeWords m_typeWords;
};

// The type words of every language folder under languagesDir (Languages/<name>/Lang.dat),
// the folders in name order with case ignored; a folder whose file lacks them gives the
// built-in words.
QList<TypeWordPair> installedTypeWords(const QString& languagesDir);

// The process-wide current language file (user-interface thread; dmctl sets it once).
LanguageFile& currentLanguageFile();

QString LangText(const QString& section, const QString& key, const QString& defaultText);
// The current language file's type words.
const TypeWords& currentTypeWords();
// Convenience for the many call sites that spell their three texts as literals.
inline QString LangText(const char16_t* section, const char16_t* key, const char16_t* def) {
    return LangText(QString::fromUtf16(section), QString::fromUtf16(key), QString::fromUtf16(def));
}

} // namespace dm
