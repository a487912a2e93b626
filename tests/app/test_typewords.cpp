/*
 * Tests how TypeWords maps a goods-type word, as stored in data, to a kind (weight, count or
 * unknown) and to the current language's word for display. A TypeWords is built from the current
 * language's pair, the built-in words and the pairs of other installed languages, searched in that
 * order. Matching ignores case, surrounding blanks and Unicode composition. The later tests go
 * through the process-wide currentLanguageFile: opening a folder reloads the words of every folder
 * beside it and replaces the object that currentTypeWords returns.
 */
#include "app/langtext.h"
#include "app/typewords.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dm;
using dm::test::writeFile;

namespace {

// kEng is the same pair as the built-in words, so a case with kEng as current and no others still
// knows only English.
const TypeWordPair kEng{QStringLiteral("weight"), QStringLiteral("count")};
const TypeWordPair kRus{QStringLiteral("весовой"), QStringLiteral("штучный")};

// current is the language shown; others are the other installed languages in search order; stored
// is the word as found in data; kind and shown are the expected results of kindOf and shown.
struct WordCase {
    const char* what;
    TypeWordPair current;
    QList<TypeWordPair> others;
    QString stored;
    GoodsType kind;
    QString shown;
};

// Kinds are compared as text so that a failing case prints a name rather than a bare enum value.
const char* kindName(GoodsType k) {
    return k == GoodsType::Weight ? "weight" : k == GoodsType::Count ? "count" : "unknown";
}

} // namespace

TEST(TypeWords, RecognisesTheWordsOfEveryLanguage) {
    const QString unknown = QStringLiteral("kg");
    const QList<WordCase> cases{
        {"current weight word",
         kEng,
         {kRus},
         QStringLiteral("weight"),
         GoodsType::Weight,
         QStringLiteral("weight")},
        {"current count word",
         kRus,
         {kEng},
         QStringLiteral("штучный"),
         GoodsType::Count,
         QStringLiteral("штучный")},
        {"weight word of another language",
         kEng,
         {kRus},
         QStringLiteral("весовой"),
         GoodsType::Weight,
         QStringLiteral("weight")},
        {"count word of another language",
         kEng,
         {kRus},
         QStringLiteral("штучный"),
         GoodsType::Count,
         QStringLiteral("count")},
        {"built-in word with no folder giving it",
         kRus,
         {},
         QStringLiteral("count"),
         GoodsType::Count,
         QStringLiteral("штучный")},
        {"case and spaces ignored",
         kEng,
         {kRus},
         QStringLiteral("  ВЕСОВОЙ\t"),
         GoodsType::Weight,
         QStringLiteral("weight")},
        {"no-break space and upper case",
         kRus,
         {},
         QStringLiteral("COUNT\u00A0"),
         GoodsType::Count,
         QStringLiteral("штучный")},
        {"decomposed letter",
         kEng,
         {kRus},
         QStringLiteral("штучны\u0438\u0306"),
         GoodsType::Count,
         QStringLiteral("count")},
        {"word of a language not installed",
         kEng,
         {},
         QStringLiteral("весовой"),
         GoodsType::Unknown,
         QStringLiteral("весовой")},
        {"unknown word", kEng, {kRus}, unknown, GoodsType::Unknown, unknown},
        {"part of a word",
         kEng,
         {kRus},
         QStringLiteral("weigh"),
         GoodsType::Unknown,
         QStringLiteral("weigh")},
        {"empty", kEng, {kRus}, QString(), GoodsType::Unknown, QString()},
        {"blank", kEng, {kRus}, QStringLiteral("  "), GoodsType::Unknown, QStringLiteral("  ")},
        {"an empty word in a file names nothing",
         kEng,
         {{QString(), QStringLiteral("x")}},
         QString(),
         GoodsType::Unknown,
         QString()},
        // Ambiguity: the first language to name a word decides, the current one first.
        {"current language before the built-in words",
         {QStringLiteral("count"), QStringLiteral("weight")},
         {},
         QStringLiteral("weight"),
         GoodsType::Count,
         QStringLiteral("weight")},
        {"built-in words before the other languages",
         kRus,
         {{QStringLiteral("count"), QStringLiteral("weight")}},
         QStringLiteral("count"),
         GoodsType::Count,
         QStringLiteral("штучный")},
        {"other languages in their order",
         kEng,
         {{QStringLiteral("alpha"), QStringLiteral("beta")},
          {QStringLiteral("Beta"), QStringLiteral("alpha")}},
         QStringLiteral("BETA"),
         GoodsType::Count,
         QStringLiteral("count")},
        {"one word for both: weight",
         {QStringLiteral("one"), QStringLiteral("one")},
         {},
         QStringLiteral("one"),
         GoodsType::Weight,
         QStringLiteral("one")},
    };
    // Each case builds its own TypeWords, so no words carry over from one case to the next.
    for (const WordCase& c : cases) {
        const TypeWords words(c.current, c.others);
        EXPECT_EQ(kindName(words.kindOf(c.stored)), std::string(kindName(c.kind))) << c.what;
        // A recognised word is shown as the current language's word for its kind, and an
        // unrecognised one comes back unchanged, blanks included.
        EXPECT_EQ(words.shown(c.stored), c.shown) << c.what;
        // The goods file: weight only for a weight word, anything else by count.
        EXPECT_EQ(words.soldByCount(c.stored), c.kind != GoodsType::Weight) << c.what;
    }
    // The current pair gives the words to write, and Unknown has no word.
    const TypeWords words(kRus, {kEng});
    EXPECT_EQ(words.weightWord(), kRus.weight);
    EXPECT_EQ(words.countWord(), kRus.count);
    EXPECT_EQ(words.wordOf(GoodsType::Unknown), QString());
    // shown takes a QVariant here, and a null value stays null.
    EXPECT_TRUE(words.shown(QVariant()).isNull());
    // A default TypeWords holds only the built-in pair.
    const TypeWords builtIn;
    EXPECT_EQ(builtIn.wordOf(GoodsType::Weight), QStringLiteral("weight"));
    EXPECT_EQ(builtIn.wordOf(GoodsType::Count), QStringLiteral("count"));
}

// Opening a language reads the words of every folder beside it, whatever their encoding,
// and a folder without its words adds the built-in ones.
TEST(TypeWords, LanguageFileKnowsEveryInstalledFolder) {
    // ENG, rus, Old and Empty are the language folders. ENG/help only adds a file inside ENG, so
    // it is not a folder beside the others. The rus file shows that section and key names match in
    // any case.
    QTemporaryDir root;
    const QString languages = root.filePath(QStringLiteral("Languages"));
    writeFile(languages + QStringLiteral("/ENG/Lang.dat"),
              "\xEF\xBB\xBF[Products]\r\nWeight=weight\r\nCount=count\r\n");
    writeFile(languages + QStringLiteral("/rus/Lang.dat"),
              "\xEF\xBB\xBF[products]\r\nweight=весовой\r\ncount=штучный\r\n");
    // "вес" and "шт" in the legacy code page that the file's LanguageID names.
    writeFile(languages + QStringLiteral("/Old/Lang.dat"),
              "[Global]\r\nLanguageID=1049\r\n[Products]\r\nWeight=\xE2\xE5\xF1\r\n"
              "Count=\xF8\xF2\r\n");
    writeFile(languages + QStringLiteral("/Empty/Lang.dat"), "");
    writeFile(languages + QStringLiteral("/ENG/help/readme.txt"), "not a language");

    LanguageFile& lang = currentLanguageFile();
    // The Old words are read through the code page its LanguageID names, unlike the BOM-marked
    // UTF-8 files.
    lang.open(languages + QStringLiteral("/Old"));
    const TypeWords& words = currentTypeWords();
    // The current words live in the language file itself, so every open replaces them.
    EXPECT_EQ(&words, &lang.typeWords());
    EXPECT_EQ(words.weightWord(), QStringLiteral("вес"));
    EXPECT_EQ(words.countWord(), QStringLiteral("шт"));
    // A word from another folder, and a built-in word in another case, are both shown in the Old
    // language.
    EXPECT_EQ(words.shown(QStringLiteral("весовой")), QStringLiteral("вес"));
    EXPECT_EQ(words.shown(QStringLiteral("Count")), QStringLiteral("шт"));
    // The readme file's name is not a known word, so it is shown as given.
    EXPECT_EQ(words.shown(QStringLiteral("readme")), QStringLiteral("readme"));

    // A trailing slash on the folder still opens ENG.
    lang.open(languages + QStringLiteral("/ENG/"));
    EXPECT_EQ(currentTypeWords().shown(QStringLiteral("вес")), QStringLiteral("weight"));
    EXPECT_EQ(currentTypeWords().shown(QStringLiteral("штучный")), QStringLiteral("count"));
    // Four folders give four pairs, Empty included, because a folder without words adds the
    // built-in ones.
    EXPECT_EQ(installedTypeWords(languages).size(), 4);

    // Without a language file only the built-in words are known.
    lang.clear();
    // After clear the Russian word is unknown, while the built-in word still matches in any case.
    EXPECT_EQ(currentTypeWords().shown(QStringLiteral("весовой")), QStringLiteral("весовой"));
    EXPECT_EQ(currentTypeWords().shown(QStringLiteral("WEIGHT")), QStringLiteral("weight"));
}

// The shipped language folders know each other's words.
TEST(TypeWords, ShippedLanguagesKnowEachOther) {
    // The language file is shared by the whole process, so this test clears it at the end and
    // leaves later tests with only the built-in words.
    LanguageFile& lang = currentLanguageFile();
    // These are the folders that ship with the program, and their names are upper case here.
    const QString languages = test::stagedProgramFolder() + QStringLiteral("/Languages");
    lang.open(languages + QStringLiteral("/ENG"));
    EXPECT_EQ(currentTypeWords().kindOf(QStringLiteral("весовой")), GoodsType::Weight);
    EXPECT_EQ(currentTypeWords().kindOf(QStringLiteral("штучный")), GoodsType::Count);
    lang.open(languages + QStringLiteral("/RUS"));
    // Built-in English words stored in data are shown in Russian once RUS is open.
    EXPECT_EQ(currentTypeWords().shown(QStringLiteral("weight")), QStringLiteral("весовой"));
    EXPECT_EQ(currentTypeWords().shown(QStringLiteral("count")), QStringLiteral("штучный"));
    lang.clear();
}
