#pragma once

#include "comm/journalmodel.h"
#include "db/transferjournal.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace dm {
class Database;
}

namespace dm::gui {

// The transfer journal: every turn of every scale, newest first, narrowed to one scale
// and to one result. It reads the journal of the database it is given whenever it is
// refreshed; a journal that cannot be read says why under the list.
class JournalDialog : public QDialog {
    Q_OBJECT
public:
    explicit JournalDialog(Database& db, QWidget* parent = nullptr);

    // Texts in the chosen language, the scales of the journal, and the turns that pass
    // the filters. The filters keep their choice where it still exists.
    void refresh();
    // What the filters choose, as the journal takes it.
    JournalFilter filter() const;
    const JournalTableModel& model() const { return *m_model; }

    QComboBox* ScaleFilter;
    QComboBox* ResultFilter;
    QTableView* JournalGrid;
    QLabel* ErrorLabel;
    QPushButton* RefreshButton;
    QPushButton* CloseButton;

public slots:
    void RefreshButtonClick();

private:
    void applyLanguage();
    void fillScales();
    void fillResults();
    void showTurns();
    void showError(const QString& text);

    Database& m_db;
    JournalTableModel* m_model;
    QLabel* m_scaleLabel;
    QLabel* m_resultLabel;
};

} // namespace dm::gui
