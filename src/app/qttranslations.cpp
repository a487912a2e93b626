/*
 * Maps a language file's identifier to a locale name and installs Qt's own qtbase translations for
 * it. QtTranslations owns at most one installed translator. switchTo replaces it, and remove or
 * the destructor uninstalls it before it is deleted.
 */
#include "app/qttranslations.h"

#include "app/langtext.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <array>
#include <utility>

namespace dm {

QString LocaleNameOfLanguageId(int languageId) {
    // Windows language identifiers: the primary language in the low ten bits, the
    // country above them.
    static constexpr std::array<std::pair<int, const char*>, 36> kPrimary{{
        {0x01, "ar"}, {0x02, "bg"}, {0x03, "ca"}, {0x04, "zh"}, {0x05, "cs"}, {0x06, "da"},
        {0x07, "de"}, {0x08, "el"}, {0x09, "en"}, {0x0A, "es"}, {0x0B, "fi"}, {0x0C, "fr"},
        {0x0D, "he"}, {0x0E, "hu"}, {0x10, "it"}, {0x11, "ja"}, {0x12, "ko"}, {0x13, "nl"},
        {0x14, "nb"}, {0x15, "pl"}, {0x16, "pt"}, {0x18, "ro"}, {0x19, "ru"}, {0x1A, "hr"},
        {0x1B, "sk"}, {0x1D, "sv"}, {0x1F, "tr"}, {0x22, "uk"}, {0x23, "be"}, {0x25, "et"},
        {0x26, "lv"}, {0x27, "lt"}, {0x2B, "hy"}, {0x2C, "az"}, {0x37, "ka"}, {0x3F, "kk"},
    }};
    if (languageId <= 0)
        return QString();
    // Example: 0x0C19 & 0x3FF is 0x19, which the table names "ru"; an identifier whose primary
    // part is not listed gives an empty name.
    const int primary = languageId & 0x3FF;
    for (const auto& [id, name] : kPrimary)
        if (id == primary)
            return QString::fromLatin1(name);
    return QString();
}

QString LocaleNameOfLanguageFile(const LanguageFile& file) {
    // Without an explicit LanguageID no locale is given, rather than the locale of languageId's
    // default.
    if (!file.ini().contains(QStringLiteral("Global"), QStringLiteral("LanguageID")))
        return QString();
    return LocaleNameOfLanguageId(file.languageId());
}

QtTranslations::QtTranslations() = default;

QtTranslations::~QtTranslations() {
    remove();
}

void QtTranslations::remove() {
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
    m_installed.clear();
}

bool QtTranslations::switchTo(const QString& localeName, const QString& folder) {
    // Asking again for the installed locale, or for none when none is installed, changes nothing.
    if (localeName == m_installed && (m_translator || localeName.isEmpty()))
        return !localeName.isEmpty();
    // The old translator is removed first, so a failed load leaves none installed and m_installed
    // empty.
    remove();
    if (localeName.isEmpty())
        return false;
    auto translator = std::make_unique<QTranslator>();
    const QString from =
        folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(QStringLiteral("qtbase_") + localeName, from))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    m_translator = std::move(translator);
    m_installed = localeName;
    return true;
}

} // namespace dm
