#pragma once

#include "comm/fleetevents.h"

#include <QAbstractTableModel>
#include <QList>

namespace dm {

// The title of the view of a run, naming its operation ("Uploading to the scales").
QString runTitle(TurnOperation operation);

// The rows of a run of several scales as the run view shows them: one row per scale with
// its name, address, state, the progress of the file going now and its last notice on the
// notice's colour. It shows what it is given; changing one row repaints that row alone.
class RunTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Address, State, Progress, Message, ColumnCount };
    // The Progress column's bar: whether a file is going (or went), and its blocks done
    // of total.
    enum Role { BarShownRole = Qt::UserRole, DoneRole, TotalRole };

    explicit RunTableModel(QObject* parent = nullptr);

    void setRun(TurnOperation operation, const QList<FleetRow>& rows);
    // A row out of range changes nothing.
    void setRow(int index, const FleetRow& row);
    const QList<FleetRow>& rows() const { return m_rows; }
    TurnOperation operation() const { return m_operation; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The notice in one line, and in full with a line for each of its lines as a tool tip
    // shows it (plain text, never read as markup).
    static QString messageLine(const FleetRow& row);
    static QString messageToolTip(const FleetRow& row);

private:
    TurnOperation m_operation = TurnOperation::Upload;
    QList<FleetRow> m_rows;
};

} // namespace dm
