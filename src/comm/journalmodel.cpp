/*
 * Gives the transfer journal the texts its view shows: operation names, labels of the scales to
 * choose from, and a table model over a list of journal turns with eight columns. All words come
 * from LangText, section Journal, with English defaults. The model holds the turns in the order
 * given and resets fully on each setTurns.
 */
#include "comm/journalmodel.h"

#include "app/langtext.h"
#include "db/journalfiles.h"
#include "export/localedatetime.h"

namespace dm {

QString operationText(TurnOperation operation) {
    switch (operation) {
    case TurnOperation::Upload:
        return LangText(u"Journal", u"Upload", u"Upload");
    case TurnOperation::Totals:
        return LangText(u"Journal", u"Totals", u"Totals");
    case TurnOperation::Download:
        return LangText(u"Journal", u"Download", u"Download");
    // Check leaves the switch, so it and any value not listed get the Check text.
    case TurnOperation::Check:
        break;
    }
    return LangText(u"Journal", u"Check", u"Check");
}

QString JournalScaleChoice::text() const {
    return name.isEmpty() ? address : QStringLiteral("%1 <%2>").arg(name, address);
}

QList<JournalScaleChoice> journalScaleChoices(const TransferJournal& journal) {
    QList<JournalScaleChoice> out;
    // Each address is asked for its newest turn only (limit 1), and that turn's name labels the
    // scale; without a turn the name stays empty.
    for (const QString& address : journal.addresses()) {
        JournalFilter newest;
        newest.address = address;
        newest.limit = 1;
        const QList<JournalTurn> turns = journal.turns(newest);
        out.append({address, turns.isEmpty() ? QString() : turns.first().name});
    }
    return out;
}

void JournalTableModel::setTurns(QList<JournalTurn> turns) {
    // The whole list is replaced, so views are reset rather than told of single rows.
    beginResetModel();
    m_turns = std::move(turns);
    endResetModel();
}

int JournalTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no rows or columns.
    return parent.isValid() ? 0 : int(m_turns.size());
}

int JournalTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JournalTableModel::data(const QModelIndex& index, int role) const {
    // Display and tooltip give the same text, so a cell's tooltip repeats it; other roles and rows
    // past the end give nothing.
    if (!index.isValid() || index.row() >= m_turns.size() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const JournalTurn& t = m_turns[index.row()];
    switch (index.column()) {
    case Started:
        return dayMonthYearTimeText(t.started);
    case Ended:
        return dayMonthYearTimeText(t.ended);
    case Name:
        return t.name;
    case Address:
        return t.address;
    case Operation:
        return operationText(t.operation);
    case Result:
        return resultText(t.result);
    case Files:
        return journalFilesText(t.files);
    case Error:
        return t.error;
    default:
        return QVariant();
    }
}

QVariant JournalTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and roles other than display are left to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Started:
        return LangText(u"Journal", u"Started", u"Started");
    case Ended:
        return LangText(u"Journal", u"Ended", u"Ended");
    case Name:
        // The Name column is headed "Scales" by default.
        return LangText(u"Journal", u"Name", u"Scales");
    case Address:
        return LangText(u"Journal", u"Address", u"Address");
    case Operation:
        return LangText(u"Journal", u"Operation", u"Operation");
    case Result:
        return LangText(u"Journal", u"Result", u"Result");
    case Files:
        return LangText(u"Journal", u"Files", u"Files");
    case Error:
        return LangText(u"Journal", u"Error", u"Error");
    default:
        return QVariant();
    }
}

} // namespace dm
