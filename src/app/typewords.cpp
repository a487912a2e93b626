#include "app/typewords.h"

namespace dm {

namespace {

QString folded(const QString& word) {
    return word.trimmed().normalized(QString::NormalizationForm_C).toCaseFolded();
}

} // namespace

TypeWordPair builtInTypeWords() {
    return {QStringLiteral("weight"), QStringLiteral("count")};
}

TypeWords::TypeWords() : TypeWords(builtInTypeWords(), {}) {}

TypeWords::TypeWords(const TypeWordPair& current, const QList<TypeWordPair>& others)
    : m_weight(current.weight), m_count(current.count) {
    add(current);
    add(builtInTypeWords());
    for (const TypeWordPair& words : others)
        add(words);
}

void TypeWords::add(const TypeWordPair& words) {
    addWord(words.weight, GoodsType::Weight);
    addWord(words.count, GoodsType::Count);
}

void TypeWords::addWord(const QString& word, GoodsType kind) {
    const QString key = folded(word);
    if (key.isEmpty())
        return; // an empty word names nothing
    // The first language to name a word keeps it.
    m_folded.insert(key, m_folded.value(key, kind));
    m_exact.insert(word, m_folded.value(key));
}

GoodsType TypeWords::kindOf(const QString& stored) const {
    // Rows almost always hold a word exactly as a language file gives it; the grid and
    // the search ask for every row, so that case costs no new string.
    if (const auto exact = m_exact.constFind(stored); exact != m_exact.cend())
        return *exact;
    return m_folded.value(folded(stored), GoodsType::Unknown);
}

QString TypeWords::wordOf(GoodsType kind) const {
    switch (kind) {
    case GoodsType::Weight:
        return m_weight;
    case GoodsType::Count:
        return m_count;
    case GoodsType::Unknown:
        break;
    }
    return QString();
}

QString TypeWords::shown(const QString& stored) const {
    const GoodsType kind = kindOf(stored);
    return kind == GoodsType::Unknown ? stored : wordOf(kind);
}

QVariant TypeWords::shown(const QVariant& stored) const {
    if (stored.isNull() || !stored.isValid())
        return stored;
    return shown(stored.toString());
}

} // namespace dm
