#pragma once

#include "db/transferjournal.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

// The transfer journal as its view lists it: the turns in the order given, the scales to
// choose from, and the words of the chosen language.
namespace dm {

// The operation as the user reads it ("Upload", "Totals", "Download", "Check").
QString operationText(TurnOperation operation);

// A scale of the journal: its address and the name of its newest turn.
struct JournalScaleChoice {
    QString address;
    QString name;
    // "Kitchen <127.0.0.2>", or the address alone for a scale without a name.
    QString text() const;
};
// The scales with at least one turn, in the journal's order of addresses. Throws DataError.
QList<JournalScaleChoice> journalScaleChoices(const TransferJournal& journal);

class JournalTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Started, Ended, Name, Address, Operation, Result, Files, Error, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    void setTurns(QList<JournalTurn> turns);
    const QList<JournalTurn>& turns() const { return m_turns; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<JournalTurn> m_turns;
};

} // namespace dm
