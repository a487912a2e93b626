/*
 * A proxy over the scales list that passes every source column through unchanged and appends two
 * read-only columns, LastUpload and Pending, after them. Their cells are looked up in m_marks by
 * the address in the source row's IP column. Appended cells get indexes made by this proxy, map to
 * no source index, and are cut out of selections passed to the source. New marks, a language
 * change and edits to source rows each re-emit dataChanged over the appended columns. Edits go to
 * the source, and a successful Keypad edit raises keypadChanged.
 */
#include "comm/scaleuploadcolumns.h"

#include "app/langtext.h"

#include <QItemSelection>

namespace dm {

namespace {

// Three cases: an unset pending gives the "cannot tell" tip with the shared error, true gives the
// pending tip, and false gives the up-to-date tip.
QString pendingTip(const ScaleUploadMark& mark, const QString& error) {
    if (!mark.pending)
        return LangText(u"Settings", u"PendingUnknownTip",
                        u"Cannot tell whether an upload is pending: %1")
            .arg(error);
    return *mark.pending ? LangText(u"Settings", u"PendingTip",
                                    u"An upload would send files these scales have not taken yet")
                         : LangText(u"Settings", u"UpToDateTip",
                                    u"These scales hold what an upload would send now");
}

} // namespace

// Replaces all marks at once. Only the appended columns are repainted, because the source columns
// do not depend on marks.
void ScaleUploadColumns::setMarks(ScaleUploadMarks marks) {
    m_marks = std::move(marks);
    appendedColumnsChanged();
}

// Both the cell texts and the column titles come from LangText, so the cells and the header range
// LastUpload..Pending are signalled again.
void ScaleUploadColumns::retranslate() {
    appendedColumnsChanged();
    emit headerDataChanged(Qt::Horizontal, LastUpload, Pending);
}

// With no rows, index(rows - 1, …) would be invalid, so nothing is emitted. One rectangle covers
// row 0 to the last row across both appended columns.
void ScaleUploadColumns::appendedColumnsChanged() {
    const int rows = rowCount();
    if (rows > 0 && sourceModel())
        emit dataChanged(index(0, LastUpload), index(rows - 1, Pending));
}

// The old source's connection is dropped first so it no longer signals into this proxy. The base
// class forwards only the source's own columns, so this extra connection repaints the appended
// cells of the same rows.
void ScaleUploadColumns::setSourceModel(QAbstractItemModel* source) {
    disconnect(m_sourceRows);
    QIdentityProxyModel::setSourceModel(source);
    if (!source)
        return;
    // A row that changed may have another address: its marks are looked up again.
    m_sourceRows = connect(source, &QAbstractItemModel::dataChanged, this,
                           [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                               // For example, an edit to source rows 2..4 refreshes LastUpload and
                               // Pending of rows 2..4, because their address may have changed.
                               emit dataChanged(index(topLeft.row(), LastUpload),
                                                index(bottomRight.row(), Pending));
                           });
}

int ScaleUploadColumns::sourceColumns() const {
    return sourceModel() ? sourceModel()->columnCount() : 0;
}

// The index must belong to this proxy. An index of the source model with a high column never
// counts as appended.
bool ScaleUploadColumns::isAppended(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && index.column() >= sourceColumns();
}

// For a source of N columns this gives N + 2. No index has children.
int ScaleUploadColumns::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !sourceModel())
        return 0;
    return sourceColumns() + 2;
}

// Appended cells are created here with no source counterpart. All other valid positions go through
// the base class, and anything out of range is invalid.
QModelIndex ScaleUploadColumns::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || !sourceModel() || row < 0 || row >= rowCount() || column < 0 ||
        column >= columnCount())
        return QModelIndex();
    if (column >= sourceColumns())
        return createIndex(row, column);
    return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex ScaleUploadColumns::parent(const QModelIndex& child) const {
    // A table: no row has a parent.
    Q_UNUSED(child);
    return QModelIndex();
}

// This goes through this proxy's own index(), so a step from a source column into an appended
// column (or back) lands correctly.
QModelIndex ScaleUploadColumns::sibling(int row, int column, const QModelIndex& index) const {
    return index.isValid() ? this->index(row, column) : QModelIndex();
}

// An invalid source index keeps the base class from ever looking an appended cell up in the
// source.
QModelIndex ScaleUploadColumns::mapToSource(const QModelIndex& proxyIndex) const {
    if (isAppended(proxyIndex))
        return QModelIndex();
    return QIdentityProxyModel::mapToSource(proxyIndex);
}

// With 5 source columns (last = 4), a range over columns 2..6 becomes 2..4. A range over columns
// 5..6 is dropped.
QItemSelection ScaleUploadColumns::mapSelectionToSource(const QItemSelection& selection) const {
    // A selected row reaches only the list's own columns.
    const int last = sourceColumns() - 1;
    QItemSelection out;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.left() > last)
            continue;
        out.select(mapToSource(index(range.top(), range.left())),
                   mapToSource(index(range.bottom(), std::min(range.right(), last))));
    }
    return out;
}

QVariant ScaleUploadColumns::data(const QModelIndex& index, int role) const {
    if (isAppended(index))
        return appendedData(index.row(), index.column(), role);
    return QIdentityProxyModel::data(index, role);
}

// The address is read with EditRole from the source row. An address with no mark gives empty
// cells. Every column other than LastUpload is treated as Pending.
QVariant ScaleUploadColumns::appendedData(int row, int column, int role) const {
    const QString address =
        sourceModel()->index(row, ScalesDataSet::IP).data(Qt::EditRole).toString();
    const auto found = m_marks.byAddress.constFind(address);
    if (found == m_marks.byAddress.constEnd())
        return QVariant();
    const ScaleUploadMark& mark = *found;
    if (column == LastUpload) {
        // The newline separator puts the date and the result on two lines in the cell.
        if (role == Qt::DisplayRole)
            return LastUploadText(mark, u"\n");
        // A tool tip appears only when there is an error text: the one-line summary with the error
        // under it.
        if (role == Qt::ToolTipRole && !mark.lastError.isEmpty())
            return LastUploadText(mark) + u'\n' + mark.lastError;
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
        if (!mark.pending)
            return LangText(u"Settings", u"PendingUnknown", u"?");
        // An up-to-date scale shows an empty cell, so only pending scales stand out.
        return *mark.pending ? LangText(u"Settings", u"PendingMark", u"yes") : QString();
    case Qt::ToolTipRole:
        return pendingTip(mark, m_marks.pendingError);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    default:
        return QVariant();
    }
}

// Appended cells refuse edits. keypadChanged fires only after the source has accepted a Keypad
// edit.
bool ScaleUploadColumns::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (isAppended(index) || !QIdentityProxyModel::setData(index, value, role))
        return false;
    if (index.column() == ScalesDataSet::Keypad)
        emit keypadChanged();
    return true;
}

Qt::ItemFlags ScaleUploadColumns::flags(const QModelIndex& index) const {
    // Appended cells can be selected but not edited.
    if (isAppended(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return QIdentityProxyModel::flags(index);
}

QVariant ScaleUploadColumns::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QIdentityProxyModel::headerData(section, orientation, role);
    // Every title in full as the tool tip, where the column is too narrow for it.
    if (role == Qt::ToolTipRole)
        return headerData(section, orientation, Qt::DisplayRole);
    if (section < sourceColumns())
        return QIdentityProxyModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole)
        return QVariant();
    return section == LastUpload ? LangText(u"Settings", u"LastUpload", u"Last upload")
                                 : LangText(u"Settings", u"Pending", u"Pending");
}

} // namespace dm
