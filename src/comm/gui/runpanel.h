#pragma once

#include "comm/fleetevents.h"
#include "comm/runtablemodel.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTableView;

namespace dm::gui {

// The window over the main window that shows a run of several scales side by side: a row
// per scale with its state, a progress bar of its own and its last notice on the notice's
// colour, the summary of the turns ended, and Cancel. It shows what it is given and stays
// up after the run until the user closes it. While the run goes, the window's close box
// and Escape do nothing: Cancel is the one way to stop it.
class RunPanel : public QDialog {
    Q_OBJECT
public:
    explicit RunPanel(QWidget* parent = nullptr);

    // Shows the panel (again) for a new run over these rows, sized to show up to twelve
    // of them and centred over the main window.
    void start(TurnOperation operation, const QList<FleetRow>& rows);
    // One scale's row changed; cheap enough for every progress step.
    void updateRow(int index, const FleetRow& row);
    void setSummary(const FleetSummary& summary);
    // The run ended: Cancel becomes Close, the rows and the summary stay.
    void finish();
    bool isRunning() const { return m_state != State::Finished; }

    RunTableModel* model() const { return m_model; }

    QLabel* TitleLabel;
    QTableView* RunTable;
    QLabel* SummaryLabel;
    QPushButton* CancelButton;

    // How many rows the panel shows at most without scrolling, and its width.
    static constexpr int ShownRows = 12;
    static constexpr int PanelWidth = 860;

signals:
    // Cancel was pressed while the run goes (once per run).
    void cancelRequested();
    // The user closed the panel after the run.
    void closed();

public slots:
    void CancelButtonClick();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class State { Running, Cancelling, Finished };
    void showButton();
    void fitToRows(int rows);

    RunTableModel* m_model;
    State m_state = State::Finished;
};

} // namespace dm::gui
