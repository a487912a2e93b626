/*
 * Lets a header show titles of its own in place of the model's, and can break each shown title
 * over two lines to narrow its section. Both the painted text and the measured size go through
 * shownTitle, which prefers a title set here and falls back to the model's header data. Changing
 * the titles or the two-line switch makes the base class redo every section, so size and text stay
 * in step.
 */
#include "app/gui/titledheaderview.h"

#include <algorithm>

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionHeader>

namespace dm::gui {

// Tries each blank as the break and keeps the one whose wider half is narrowest, but only when
// that beats the one-line width. For example, with equal-width letters "Net weight kg" (13) splits
// at the first blank into widths 3 and 9 and at the second into 10 and 2, so it becomes "Net" over
// "weight kg".
QString twoLineTitle(const QString& title, const QFontMetrics& metrics) {
    QString best = title;
    int bestWidth = metrics.horizontalAdvance(title);
    // Starting at i > 0 skips a blank at position 0, and a title without blanks never enters the
    // loop.
    for (qsizetype i = title.indexOf(u' '); i > 0; i = title.indexOf(u' ', i + 1)) {
        const QString first = title.left(i).trimmed();
        const QString second = title.mid(i + 1).trimmed();
        if (first.isEmpty() || second.isEmpty())
            continue;
        const int width =
            std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        // The strict comparison keeps one line on a tie and, among equally wide splits, the
        // earliest.
        if (width < bestWidth) {
            bestWidth = width;
            best = first + u'\n' + second;
        }
    }
    return best;
}

TitledHeaderView::TitledHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {}

void TitledHeaderView::copySettingsOf(const QHeaderView* other) {
    if (!other)
        return;
    setSectionsClickable(other->sectionsClickable());
    setHighlightSections(other->highlightSections());
    setStretchLastSection(other->stretchLastSection());
    setCascadingSectionResizes(other->cascadingSectionResizes());
    setSortIndicatorShown(other->isSortIndicatorShown());
    setDefaultAlignment(other->defaultAlignment());
    setDefaultSectionSize(other->defaultSectionSize());
    setMinimumSectionSize(other->minimumSectionSize());
    setVisible(!other->isHidden());
}

void TitledHeaderView::setTitles(const QStringList& titles) {
    if (titles == m_titles)
        return;
    m_titles = titles;
    // Sizes and the painted texts follow the new titles.
    if (model() && count() > 0)
        headerDataChanged(orientation(), 0, count() - 1);
    viewport()->update();
}

QString TitledHeaderView::ownTitle(int logicalIndex) const {
    return logicalIndex >= 0 && logicalIndex < m_titles.size() ? m_titles[logicalIndex] : QString();
}

QString TitledHeaderView::sectionTitle(int logicalIndex) const {
    const QString own = ownTitle(logicalIndex);
    if (!own.isEmpty() || !model())
        return own;
    return model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
}

void TitledHeaderView::setTwoLineTitles(bool on) {
    if (on == m_twoLines)
        return;
    m_twoLines = on;
    if (model() && count() > 0)
        headerDataChanged(orientation(), 0, count() - 1);
    viewport()->update();
}

QString TitledHeaderView::shownTitle(int logicalIndex) const {
    const QString title = sectionTitle(logicalIndex);
    return m_twoLines ? twoLineTitle(title, fontMetrics()) : title;
}

void TitledHeaderView::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // Only sections this class changes get new text; otherwise the model text set by the base
    // class stands.
    if (m_twoLines || !ownTitle(logicalIndex).isEmpty())
        option->text = shownTitle(logicalIndex);
}

QSize TitledHeaderView::sectionSizeFromContents(int logicalIndex) const {
    const QSize base = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (!m_twoLines && ownTitle(logicalIndex).isEmpty())
        return base;
    // The model's text was measured; measure ours the same way. A title of its own keeps
    // the larger of the two; a two-line title is narrower than the model's one line.
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.section = logicalIndex;
    opt.text = shownTitle(logicalIndex);
    if (isSortIndicatorShown())
        opt.sortIndicator = QStyleOptionHeader::SortDown; // room for it, as the base has
    const QSize ours = style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
    // With two lines the width comes from our measure and the height is at least the base's. For
    // an own title on one line, each direction takes the larger of the two.
    return m_twoLines ? ours.expandedTo(QSize(0, base.height())) : base.expandedTo(ours);
}

} // namespace dm::gui
