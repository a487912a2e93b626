/*
 * Table model of the run panel: one row for each scale of a run, with name, address, state,
 * progress and message, plus roles that drive a progress bar. setRun resets all rows when a run
 * begins, and setRow replaces one row and tells views its cells changed. A row takes its colour
 * only once it has left Waiting or holds a result, and only when that colour is not 0. Header
 * texts come from LangText, section RunView.
 */
#include "comm/runtablemodel.h"

#include "app/langtext.h"
#include "app/messagepanelsize.h"

#include <QBrush>
#include <QColor>
#include <QTextDocument>

namespace dm {

QString runTitle(TurnOperation operation) {
    switch (operation) {
    case TurnOperation::Upload:
        return LangText(u"RunView", u"TitleUpload", u"Uploading to the scales");
    case TurnOperation::Totals:
        return LangText(u"RunView", u"TitleTotals", u"Reading totals from the scales");
    case TurnOperation::Download:
        return LangText(u"RunView", u"TitleDownload", u"Downloading from the scales");
    case TurnOperation::Check:
        break;
    }
    // Check, and any value not listed, gets the check title.
    return LangText(u"RunView", u"TitleCheck", u"Checking the scales");
}

RunTableModel::RunTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void RunTableModel::setRun(TurnOperation operation, const QList<FleetRow>& rows) {
    beginResetModel();
    m_operation = operation;
    m_rows = rows;
    endResetModel();
}

void RunTableModel::setRow(int index, const FleetRow& row) {
    // Indexes outside the rows are ignored.
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows[index] = row;
    // The change spans column 0 to the last, so every cell of the row is drawn again.
    emit dataChanged(this->index(index, 0), this->index(index, ColumnCount - 1));
}

int RunTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RunTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Blank lines are dropped and the rest trimmed and joined by spaces; "  Sending ", "" and "goods"
// give "Sending goods".
QString RunTableModel::messageLine(const FleetRow& row) {
    QStringList parts;
    for (const QString& line : row.message)
        if (!line.trimmed().isEmpty())
            parts.append(line.trimmed());
    return parts.join(u' ');
}

QString RunTableModel::messageToolTip(const FleetRow& row) {
    const QString line = messageLine(row);
    // Only a row with visible text gets a tooltip; it keeps the message's own line breaks and, as
    // rich text, wraps.
    return line.isEmpty() ? QString()
                          : Qt::convertFromPlainText(row.message.join(u'\n'), Qt::WhiteSpaceNormal);
}

QVariant RunTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const FleetRow& row = m_rows[index.row()];
    // A row not started yet stays plain; then it takes the colour of its last notice.
    const bool coloured = (row.phase != TurnPhase::Waiting || row.result) && row.colour != 0;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Name:
            return row.name;
        case Address:
            return row.address;
        case State:
            return row.stateText(m_operation);
        case Progress:
            // With done 3 and total 10 this shows "3/10"; with no total the cell is empty.
            return row.total > 0 ? QStringLiteral("%1/%2").arg(row.done).arg(row.total) : QString();
        case Message:
            return messageLine(row);
        }
        break;
    case Qt::ToolTipRole:
        if (index.column() == Message)
            return messageToolTip(row);
        // The State cell's tooltip shows the row's error, when it has one.
        if (index.column() == State && !row.error.isEmpty())
            return Qt::convertFromPlainText(row.error, Qt::WhiteSpaceNormal);
        break;
    case Qt::BackgroundRole:
        if (coloured)
            return QBrush(QColor(row.colour));
        break;
    case Qt::ForegroundRole:
        // Coloured rows take the panel's text colour, so the text keeps to the panel's colours on
        // the background.
        if (coloured)
            return QBrush(QColor(panelcolour::Text));
        break;
    case BarShownRole:
        // The bar shows once a file is named or a total is known; DoneRole and TotalRole give its
        // numbers.
        return !row.file.isEmpty() || row.total > 0;
    case DoneRole:
        return row.done;
    case TotalRole:
        return row.total;
    default:
        break;
    }
    return {};
}

QVariant RunTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Name:
        return LangText(u"RunView", u"Name", u"Name");
    case Address:
        return LangText(u"RunView", u"Address", u"Address");
    case State:
        return LangText(u"RunView", u"State", u"State");
    case Progress:
        return LangText(u"RunView", u"Progress", u"Progress");
    case Message:
        return LangText(u"RunView", u"Message", u"Message");
    }
    return {};
}

Qt::ItemFlags RunTableModel::flags(const QModelIndex& index) const {
    // Cells are enabled but neither selectable nor editable.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace dm
