/*
 * Loads Lang.dat as the process-wide language file that LangText and the type-word lookups read. A
 * legacy-encoded file is read twice, the second time through the code page its LanguageID selects.
 * open also gathers the type words of every sibling language folder, so words of any installed
 * language can be recognised.
 */
#include "app/langtext.h"

#include "scalefiles/scalecodepage.h"

#include <QDir>
#include <QFileInfo>

namespace dm {

namespace {

IniFile readLanguageIni(const QString& languageFolder) {
    // A Lang.dat in a legacy 8-bit code page is decoded with the code page its own
    // LanguageID names; the identifier itself is plain ASCII, so a Latin-1 read finds it.
    const QString path = languageFolder + QStringLiteral("/Lang.dat");
    IniFile ini(path);
    if (ini.encoding() == IniFile::Encoding::Legacy) {
        ScaleCodePage page;
        page.select(ini.intValue(QStringLiteral("Global"), QStringLiteral("LanguageID"), 1049));
        // The second read replaces the Latin-1 one, decoding every value through the selected code
        // page.
        ini.load(path, [&page](const QByteArray& b) { return page.fromScaleBytes(b); });
    }
    return ini;
}

TypeWordPair typeWordsOf(const IniFile& ini) {
    const TypeWordPair builtIn = builtInTypeWords();
    // Each word missing from the Products section falls back to its built-in counterpart on its
    // own.
    return {ini.value(QStringLiteral("Products"), QStringLiteral("Weight"), builtIn.weight),
            ini.value(QStringLiteral("Products"), QStringLiteral("Count"), builtIn.count)};
}

} // namespace

QList<TypeWordPair> installedTypeWords(const QString& languagesDir) {
    QList<TypeWordPair> words;
    const QStringList names =
        QDir(languagesDir)
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        words.append(typeWordsOf(readLanguageIni(languagesDir + u'/' + name)));
    return words;
}

void LanguageFile::open(const QString& languageFolder) {
    m_ini = readLanguageIni(languageFolder);
    // cleanPath drops a trailing slash so that the parent is found: "/x/Languages/English/" gives
    // "/x/Languages".
    const QString languagesDir = QFileInfo(QDir::cleanPath(languageFolder)).absolutePath();
    m_typeWords = TypeWords(typeWordsOf(m_ini), installedTypeWords(languagesDir));
}

void LanguageFile::clear() {
    m_ini = IniFile();
    m_typeWords = TypeWords();
}

QString LanguageFile::text(const QString& section, const QString& key, const QString& def) const {
    return m_ini.value(section, key, def);
}

int LanguageFile::languageId() const {
    return m_ini.intValue(QStringLiteral("Global"), QStringLiteral("LanguageID"), 1049);
}

// A function-local static, created on first use and shared by every caller.
LanguageFile& currentLanguageFile() {
    static LanguageFile file;
    return file;
}

QString LangText(const QString& section, const QString& key, const QString& defaultText) {
    return currentLanguageFile().text(section, key, defaultText);
}

const TypeWords& currentTypeWords() {
    return currentLanguageFile().typeWords();
}

} // namespace dm
