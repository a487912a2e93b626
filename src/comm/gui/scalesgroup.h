#pragma once

#include "comm/connectioncheck.h"
#include "comm/discovery.h"
#include "comm/scaleslist.h"

#include <QGroupBox>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QToolButton>

#include <functional>
#include <memory>

class QItemSelectionModel;

namespace dm {
class Database;
class ScalesDataSet;
class ScaleUploadColumns;
} // namespace dm

namespace dm::gui {

class JournalDialog;
class KeypadPickDelegate;
class ScaleEditDialog;
class SerialProbeBox;

// The scales group of the settings page: the known scales with their keypads, the
// scales added, edited and removed by hand, and which serial ports discovery probes.
class ScalesGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit ScalesGroupBox(QWidget* parent = nullptr);
    void applyLanguage();
    QStringList columnTitles() const { return m_titles; }

    // What the refresh and the delete work on. db lives as long as the window (its
    // datasets are reopened, not replaced); found gives the last published discovery
    // result; pause is the run's pause (100 ms while discovery is held).
    void attach(Database* db, ScaleDiscovery* discovery, std::function<FoundScales()> found,
                std::function<void(int ms)> pause);

    // The terminal.ini whose section Serial the serial ports choice writes.
    void setTerminalIni(const QString& path);
    // Where the files that tell the pending scales are made, each time in a folder of
    // their own that goes after (the system's temporary folder when empty).
    void setScratchFolder(const QString& path) { m_scratchFolder = path; }

    // The grid shows the scales list (nothing for nullptr) with each scale's last upload
    // and whether it is pending after the list's own columns.
    void setScalesModel(ScalesDataSet* scales);
    ScaleUploadColumns* uploadColumns() const { return m_uploadColumns; }

    // Column widths, the read-only columns and the Keypad pick list, after the grid has
    // its model (again).
    void configureGrid();
    QStringList keypadPickList() const;

    // Asks a Yes/No question (a message box unless replaced, as the tests do).
    std::function<bool(const QString& caption, const QString& text)> ask;
    // Shows a refused edit of the grid or an error of the refresh.
    std::function<void(const QString&)> reportError;
    // The time a scale added by hand gets to accept a connection in the look that
    // follows a refresh.
    int connectionCheckMs = 1500;

    QToolButton* RefreshScalesButton;
    QToolButton* AddScalesButton;
    QToolButton* EditScalesButton;
    QToolButton* DeleteScalesButton;
    QToolButton* JournalButton;
    QTableView* ScalesGrid;
    SerialProbeBox* SerialProbeGroup;
    ScaleEditDialog* editDialog();
    // The transfer journal of the attached database; nullptr before attach.
    JournalDialog* journalDialog();

public slots:
    void RefreshScalesList();
    // Reads again each scale's last upload and which scales are pending (after a run, or
    // when anything an upload sends may have changed). Nothing while a transfer runs, nor
    // while the group is hidden: it reads them when it is shown.
    void refreshUploadStates();
    void RefreshScalesButtonClick();
    void AddScalesButtonClick();
    void EditScalesButtonClick();
    void DeleteScalesButtonClick();
    void JournalButtonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Shows the add or edit dialog over the entry; store keeps what OK gives.
    void editScale(bool adding, const ScaleEntry& entry,
                   const std::function<void(const ScaleEntry&)>& store);
    void showCurrentScale();
    // A quick look at the scales added by hand that discovery did not find: those that
    // accept a connection are Online.
    void checkScalesAddedByHand(const QStringList& found);
    void scaleReached(const QString& address, ScaleReach reach);
    void updateButtons();
    int currentScaleRow() const;
    // The grid shows the attached database's scales list.
    bool showsScales() const;
    // The visible columns as wide as their titles and texts, narrowed where the grid
    // lacks the room, so that all of them are in sight.
    void fitColumns();
    // Reads the upload marks again once control is back in the event loop, unless they
    // were read meanwhile (at most once).
    void scheduleUploadStates();
    void report(const QString& text);

    QStringList m_titles;
    Database* m_db = nullptr;
    ScaleDiscovery* m_discovery = nullptr;
    std::function<FoundScales()> m_found;
    std::function<void(int)> m_pause;
    KeypadPickDelegate* m_keypadDelegate;
    QPointer<QItemSelectionModel> m_followed;
    ScaleEditDialog* m_editDialog = nullptr;
    JournalDialog* m_journalDialog = nullptr;
    std::unique_ptr<ConnectionCheck> m_check;
    ScaleUploadColumns* m_uploadColumns;
    QString m_scratchFolder;
    bool m_uploadStatesDue = false;
};

} // namespace dm::gui
