#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace dm {

// How goods are sold, as a stored type word says it.
enum class GoodsType { Weight, Count, Unknown };

// One language's two type words (section Products, keys Weight and Count).
struct TypeWordPair {
    QString weight;
    QString count;
};

// The built-in words, "weight" and "count": what a language file without them gives.
TypeWordPair builtInTypeWords();

// The type words the program recognises in Products.Type and Totals.Type. A stored word
// is the weight or count word of whichever language was active when the row was saved,
// so a word of any installed language, or a built-in one, keeps its meaning after a
// change of language. Words match with surrounding spaces and case ignored.
//
// A word that two languages give different meanings (the weight word of one, the count
// word of the other) takes the meaning of the first language that names it, in this
// order: the current language, the built-in words, then the other languages in the order
// given (the language folders by name). Within one language the weight word wins when
// both words are the same.
class TypeWords {
public:
    TypeWords(); // the built-in words only
    TypeWords(const TypeWordPair& current, const QList<TypeWordPair>& others);

    GoodsType kindOf(const QString& stored) const;

    // The current language's words: the pick list's items 0 and 1.
    const QString& weightWord() const { return m_weight; }
    const QString& countWord() const { return m_count; }
    // The current word of a kind; empty for Unknown.
    QString wordOf(GoodsType kind) const;

    // What the grids, the ticket and the exports show for a stored word: the current
    // language's word of its kind, or the stored text itself when it is no known word
    // (null stays null).
    QString shown(const QString& stored) const;
    QVariant shown(const QVariant& stored) const;

    // The goods file's rule: weight only for a known weight word; any other text, an
    // empty one included, is sold by count.
    bool soldByCount(const QString& stored) const { return kindOf(stored) != GoodsType::Weight; }

private:
    void add(const TypeWordPair& words);
    void addWord(const QString& word, GoodsType kind);

    QString m_weight;
    QString m_count;
    QHash<QString, GoodsType> m_exact;  // the words as the language files give them
    QHash<QString, GoodsType> m_folded; // trimmed, case-folded, composed
};

} // namespace dm
