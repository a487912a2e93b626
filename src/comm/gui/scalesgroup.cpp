/*
 * Runs the scales group of the settings page: a table showing the database's scales dataset
 * through a ScaleUploadColumns proxy that adds upload columns. attach supplies the database,
 * discovery and callbacks, and each dataset reset re-lays the grid and schedules a new read of the
 * upload marks. A refresh holds discovery, reconciles the stored list with the found addresses,
 * then checks the scales added by hand with a ConnectionCheck and marks the reachable ones Online.
 * Add and edit share one ScaleEditDialog whose apply callback stores the entry, and delete asks
 * first. Upload marks are read after a deferral and skipped while the group is hidden or a command
 * runs.
 */
#include "comm/gui/scalesgroup.h"

#include "app/columnfit.h"
#include "app/errors.h"
#include "app/gui/toolbar.h"
#include "app/langtext.h"
#include "comm/gui/commandguard.h"
#include "comm/gui/journaldialog.h"
#include "comm/gui/scaleeditdialog.h"
#include "comm/gui/serialprobebox.h"
#include "comm/scaleslist.h"
#include "comm/scaleuploadcolumns.h"
#include "db/database.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace dm::gui {

// The Keypad column is chosen from the names of the keypads.
class KeypadPickDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Names the combo offers; configureGrid fills them once and RefreshScalesList replaces them.
    QStringList names;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("KeypadPickList"));
        combo->addItems(names);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        // A value not among the names gives index -1, so the combo shows no choice.
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        const auto* combo = static_cast<QComboBox*>(editor);
        // With nothing picked the cell keeps its old value.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentText(), Qt::EditRole);
    }
};

// The AddedByHand column reads "by hand" or "found".
class AddedByHandDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override {
        // Only 1 reads "by hand"; any other value, including an empty one, reads "found".
        return value.toInt() == 1 ? LangText(u"Settings", u"AddedByHand", u"by hand")
                                  : LangText(u"Settings", u"AddedFound", u"found");
    }
};

ScalesGroupBox::ScalesGroupBox(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("ScalesGroup"));
    auto* bar = makePageToolBar(this, QStringLiteral("ScalesToolBar"));
    RefreshScalesButton =
        addToolButton(bar, QStringLiteral("RefreshScalesButton"), Picture::Refresh);
    AddScalesButton = addToolButton(bar, QStringLiteral("AddScalesButton"), Picture::New);
    EditScalesButton = addToolButton(bar, QStringLiteral("EditScalesButton"), Picture::Export);
    DeleteScalesButton = addToolButton(bar, QStringLiteral("DeleteScalesButton"), Picture::Delete);
    JournalButton = addToolButton(bar, QStringLiteral("JournalButton"), Picture::TicketPage);
    ScalesGrid = new QTableView(this);
    ScalesGrid->setObjectName(QStringLiteral("ScalesGrid"));
    ScalesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ScalesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ScalesGrid->setSortingEnabled(false);
    ScalesGrid->horizontalHeader()->setStretchLastSection(true);
    // A narrowed title shows its first letters (the tool tip gives it whole).
    ScalesGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A title click selects nothing and sorts nothing.
    ScalesGrid->horizontalHeader()->setSectionsClickable(false);
    // Kept so configureGrid, the refresh and keypadPickList can reach its names.
    m_keypadDelegate = new KeypadPickDelegate(ScalesGrid);
    ScalesGrid->setItemDelegateForColumn(ScalesDataSet::Keypad, m_keypadDelegate);
    ScalesGrid->setItemDelegateForColumn(ScalesDataSet::AddedByHand,
                                         new AddedByHandDelegate(ScalesGrid));
    // The grid's filter catches Insert; the viewport's filter catches resizes, which refit the
    // columns.
    ScalesGrid->installEventFilter(this);
    ScalesGrid->viewport()->installEventFilter(this);
    // A row holds two lines: the last upload's time over its result.
    ScalesGrid->verticalHeader()->setDefaultSectionSize(2 * fontMetrics().lineSpacing() + 6);
    m_uploadColumns = new ScaleUploadColumns(this);
    // Another keypad sends another file: read again once the edit has ended.
    connect(m_uploadColumns, &ScaleUploadColumns::keypadChanged, this,
            &ScalesGroupBox::scheduleUploadStates);
    // Titles in another language need other widths.
    connect(m_uploadColumns, &QAbstractItemModel::headerDataChanged, this,
            &ScalesGroupBox::fitColumns);
    SerialProbeGroup = new SerialProbeBox(this);
    // Serial-port errors take the same route as the group's own errors, including reportError when
    // it is set.
    SerialProbeGroup->reportError = [this](const QString& text) { report(text); };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(ScalesGrid, 1);
    layout->addWidget(SerialProbeGroup);

    connect(RefreshScalesButton, &QToolButton::clicked, this,
            &ScalesGroupBox::RefreshScalesButtonClick);
    connect(AddScalesButton, &QToolButton::clicked, this, &ScalesGroupBox::AddScalesButtonClick);
    connect(EditScalesButton, &QToolButton::clicked, this, &ScalesGroupBox::EditScalesButtonClick);
    connect(DeleteScalesButton, &QToolButton::clicked, this,
            &ScalesGroupBox::DeleteScalesButtonClick);
    connect(JournalButton, &QToolButton::clicked, this, &ScalesGroupBox::JournalButtonClick);
}

void ScalesGroupBox::setTerminalIni(const QString& path) {
    SerialProbeGroup->setTerminalIni(path);
}

void ScalesGroupBox::applyLanguage() {
    const auto t = [](const char16_t* key, const char16_t* def) {
        return LangText(u"Settings", key, def);
    };
    setTitle(t(u"Scales", u"Scales settings"));
    RefreshScalesButton->setText(t(u"Refresh", u"Refresh"));
    AddScalesButton->setText(t(u"Add", u"Add"));
    EditScalesButton->setText(t(u"Edit", u"Edit"));
    DeleteScalesButton->setText(t(u"Delete", u"Delete"));
    JournalButton->setText(LangText(u"Journal", u"Button", u"Journal"));
    m_uploadColumns->retranslate();
    // Listed in the grid's column order; columnTitles returns this list.
    m_titles = {t(u"Num", u"#"),       t(u"Name", u"Name"),     t(u"Connection", u"Connection"),
                t(u"State", u"State"), t(u"Keypad", u"Keypad"), t(u"Added", u"Added")};
    SerialProbeGroup->applyLanguage();
}

void ScalesGroupBox::attach(Database* db, ScaleDiscovery* discovery,
                            std::function<FoundScales()> found, std::function<void(int)> pause) {
    m_db = db;
    m_discovery = discovery;
    m_found = std::move(found);
    m_pause = std::move(pause);
    // Without a database only the callbacks are stored and no dataset signals are connected.
    if (!m_db)
        return;
    ScalesDataSet& scales = m_db->scales();
    // A reopened dataset is reset; the grid then lays out its columns anew.
    connect(&scales, &QAbstractItemModel::modelReset, this, &ScalesGroupBox::configureGrid);
    // A list read anew (another database, data taken from a scale) may be of other files.
    connect(&scales, &QAbstractItemModel::modelReset, this, &ScalesGroupBox::scheduleUploadStates);
    connect(&scales, &DataSet::postFailed, this, &ScalesGroupBox::report);
}

void ScalesGroupBox::setScalesModel(ScalesDataSet* scales) {
    // Clears the marks so none from an earlier list show over the new one.
    m_uploadColumns->setMarks({});
    m_uploadColumns->setSourceModel(scales);
    // The grid gets the proxy only when it has a source; nullptr leaves the grid empty.
    ScalesGrid->setModel(scales ? m_uploadColumns : nullptr);
    if (scales)
        scheduleUploadStates();
}

bool ScalesGroupBox::showsScales() const {
    // Guards most methods: the grid may show no model or one that does not wrap this database's
    // scales.
    return m_db && ScalesGrid->model() == m_uploadColumns &&
           m_uploadColumns->sourceModel() == &m_db->scales();
}

void ScalesGroupBox::configureGrid() {
    if (!showsScales())
        return;
    // The address changes through the edit dialog, which checks it.
    m_db->scales().setReadOnlyFields(
        {QStringLiteral("IP"), QStringLiteral("State"), QStringLiteral("AddedByHand")});
    ScalesGrid->setColumnHidden(ScalesDataSet::ID, true);
    // Read from the database only while empty, so the names from a refresh are not read again.
    if (m_keypadDelegate->names.isEmpty())
        m_keypadDelegate->names = KeypadNames(*m_db);
    // The grid's current row is the dataset's current row.
    QItemSelectionModel* selection = ScalesGrid->selectionModel();
    // A new model brings a new selection model; m_followed makes sure each one is connected only
    // once, and being a QPointer it goes null when that model is deleted.
    if (selection && selection != m_followed) {
        m_followed = selection;
        connect(selection, &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) {
                    if (m_db && current.isValid())
                        m_db->scales().setCurrentRow(current.row());
                    updateButtons();
                });
    }
    updateButtons();
    fitColumns();
}

void ScalesGroupBox::fitColumns() {
    // A hidden grid has no meaningful viewport width to fit into.
    if (!showsScales() || !ScalesGrid->isVisible())
        return;
    // Narrowed, a column loses first what its title needs beyond its texts, then the last
    // letters of its texts; the addresses and the time of the last upload stay whole.
    const QFontMetrics metrics = ScalesGrid->fontMetrics();
    // The focus frame margin plus 1 on each side, plus 2; a metric of 2 gives 8 px.
    const int margin =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ScalesGrid) + 1) + 2;
    const int lastUploadLeast =
        metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00")) + margin;
    const int least = metrics.horizontalAdvance(QStringLiteral("Ww")) + margin;
    QHeaderView* header = ScalesGrid->horizontalHeader();
    const QAbstractItemView* cells = ScalesGrid; // where the widest text is public
    QList<int> columns, wanted, forTexts, leastWidths;
    for (int c = 0; c < header->count(); ++c) {
        if (ScalesGrid->isColumnHidden(c))
            continue;
        columns.append(c);
        const int texts = cells->sizeHintForColumn(c);
        // Each column wants its widest text or its title, whichever is wider. For example, texts
        // of 40 px, a title of 90 px and a least of 30 px give wanted 90, least 30 and forTexts
        // 40.
        wanted.append(std::max(texts, header->sectionSizeHint(c)));
        leastWidths.append(
            std::max(header->minimumSectionSize(), c == ScalesDataSet::IP ? texts
                                                   : c == ScaleUploadColumns::LastUpload
                                                       ? lastUploadLeast
                                                       : std::min(texts, least)));
        forTexts.append(std::max(texts, leastWidths.last()));
    }
    const int available = ScalesGrid->viewport()->width();
    // The widths fitted from wanted down to forTexts become the starting widths of a second fit
    // down to leastWidths, so the titles give way before the texts do.
    const QList<int> widths =
        FitColumnWidths(FitColumnWidths(wanted, forTexts, available), leastWidths, available);
    for (qsizetype k = 0; k < columns.size(); ++k)
        ScalesGrid->setColumnWidth(columns[k], widths[k]);
}

QStringList ScalesGroupBox::keypadPickList() const {
    return m_keypadDelegate->names;
}

void ScalesGroupBox::showEvent(QShowEvent* event) {
    QGroupBox::showEvent(event);
    configureGrid();
    // The page shown again (not the window restored): what an upload sends may have
    // changed on another page meanwhile. The refresh of the list that comes with the
    // page reads them too, and then once is enough.
    if (!event->spontaneous())
        scheduleUploadStates();
}

void ScalesGroupBox::scheduleUploadStates() {
    // The flag merges many calls into one read; a hidden group skips, since showEvent schedules
    // the read again.
    if (m_uploadStatesDue || !isVisible())
        return;
    m_uploadStatesDue = true;
    // Runs after the current event; the check skips the read if refreshUploadStates already ran
    // directly and cleared the flag.
    QTimer::singleShot(0, this, [this] {
        if (m_uploadStatesDue)
            refreshUploadStates();
    });
}

void ScalesGroupBox::refreshUploadStates() {
    // Cleared first, so a queued timer does nothing and a later schedule can queue again.
    m_uploadStatesDue = false;
    // Hidden, the group reads them when it is shown; a transfer has the database to itself.
    if (!isVisible() || !showsScales() || !m_db->isOpen() || CommandGuard::isRunning())
        return;
    try {
        m_uploadColumns->setMarks(ReadScaleUploadMarks(*m_db, m_scratchFolder));
    } catch (const UserError& e) {
        // On failure the marks are emptied so no stale marks remain in view.
        m_uploadColumns->setMarks({});
        report(e.text());
    }
    // The marks change the texts of the upload columns, so the widths are fitted again.
    fitColumns();
}

void ScalesGroupBox::RefreshScalesList() {
    if (!m_db || !m_db->isOpen())
        return;
    // Sets the read-only fields, the keypad names and the row tracking before the list changes.
    configureGrid();
    try {
        ScalesRefresh result;
        {
            // The published list must not change while it is walked.
            const DiscoveryHold hold(m_discovery, m_pause);
            // Without a found callback the refresh works from an empty result.
            const FoundScales found = m_found ? m_found() : FoundScales();
            result = dm::RefreshScalesList(*m_db, found.addresses);
            checkScalesAddedByHand(found.addresses);
        }
        DeleteScalesButton->setEnabled(result.deleteEnabled);
        m_keypadDelegate->names = result.keypadNames;
        showCurrentScale();
    } catch (const UserError& e) {
        report(e.text());
    }
    // The upload marks and the serial ports are read again even when the refresh failed.
    refreshUploadStates();
    SerialProbeGroup->load();
}

void ScalesGroupBox::showCurrentScale() {
    const int row = m_db->scales().currentRow();
    if (row >= 0 && showsScales())
        ScalesGrid->setCurrentIndex(
            m_uploadColumns->mapFromSource(m_db->scales().index(row, ScalesDataSet::Name)));
    updateButtons();
}

void ScalesGroupBox::checkScalesAddedByHand(const QStringList& found) {
    QStringList addresses;
    // Collects each address added by hand that discovery missed, once only.
    for (const KnownScale& scale : KnownScales(*m_db))
        if (scale.addedByHand && !found.contains(scale.address) &&
            !addresses.contains(scale.address))
            addresses.append(scale.address);
    // Replacing m_check destroys any earlier check, and with it that check's connection to this
    // group.
    m_check = std::make_unique<ConnectionCheck>(addresses, connectionCheckMs);
    ConnectionCheck* check = m_check.get();
    connect(check, &ConnectionCheck::checked, this, [this, check](int index, ScaleReach reach) {
        // value gives an empty address for an index out of range, which matches no row.
        scaleReached(check->addresses().value(index), reach);
    });
    check->start();
}

void ScalesGroupBox::scaleReached(const QString& address, ScaleReach reach) {
    // A transfer that started meanwhile has the database to itself; the next refresh
    // looks again.
    if (reach != ScaleReach::Reachable || !m_db || !m_db->isOpen() || CommandGuard::isRunning())
        return;
    ScalesDataSet& scales = m_db->scales();
    try {
        // Every row with the address is posted, so duplicate addresses all become Online.
        for (int row = 0; row < scales.recordCount(); ++row)
            if (scales.value(row, ScalesDataSet::IP).toString() == address)
                scales.post(row, {{QStringLiteral("State"), ScaleOnlineText()}});
    } catch (const UserError& e) {
        report(e.text());
    }
}

void ScalesGroupBox::updateButtons() {
    EditScalesButton->setEnabled(currentScaleRow() >= 0);
}

ScaleEditDialog* ScalesGroupBox::editDialog() {
    // Created once on first use and reused; the group owns it as its parent.
    if (!m_editDialog)
        m_editDialog = new ScaleEditDialog(this);
    return m_editDialog;
}

JournalDialog* ScalesGroupBox::journalDialog() {
    // Created only once a database is attached.
    if (!m_journalDialog && m_db)
        m_journalDialog = new JournalDialog(*m_db, this);
    return m_journalDialog;
}

void ScalesGroupBox::JournalButtonClick() {
    JournalDialog* dialog = journalDialog();
    if (!dialog)
        return;
    dialog->refresh();
    dialog->exec();
}

void ScalesGroupBox::editScale(bool adding, const ScaleEntry& entry,
                               const std::function<void(const ScaleEntry&)>& store) {
    if (!m_db || !m_db->isOpen())
        return;
    ScaleEditDialog* dialog = editDialog();
    dialog->prepare(adding, entry, KeypadNames(*m_db));
    // The store callback is set only while the dialog runs and cleared afterwards, so a later
    // showing cannot store through it.
    dialog->apply = store;
    dialog->exec();
    dialog->apply = nullptr;
}

void ScalesGroupBox::AddScalesButtonClick() {
    editScale(true, {}, [this](const ScaleEntry& entry) {
        // Runs inside the dialog's OK; a UserError thrown here skips the steps below and the
        // dialog shows the error.
        AddScaleByHand(*m_db, entry);
        showCurrentScale();
        DeleteScalesButton->setEnabled(true);
        refreshUploadStates();
        // A scale added while the list is shown gets its look at once.
        checkScalesAddedByHand(m_found ? m_found().addresses : QStringList());
    });
}

void ScalesGroupBox::EditScalesButtonClick() {
    const int row = currentScaleRow();
    if (row < 0)
        return;
    ScalesDataSet& scales = m_db->scales();
    // The row identity is kept rather than the row number, which may change before OK is pressed.
    // If the row is gone, nothing is stored.
    const qint64 identity = scales.rowIdentity(row);
    const ScaleEntry entry{scales.value(row, ScalesDataSet::Name).toString(),
                           scales.value(row, ScalesDataSet::IP).toString(),
                           scales.value(row, ScalesDataSet::Keypad).toString()};
    editScale(false, entry, [this, identity](const ScaleEntry& changed) {
        ScalesDataSet& set = m_db->scales();
        const int current = set.rowOfIdentity(identity);
        if (current < 0)
            return;
        EditScale(*m_db, current, changed);
        // Looked up again because EditScale may move the row.
        set.setCurrentRow(set.rowOfIdentity(identity));
        showCurrentScale();
        refreshUploadStates();
    });
}

void ScalesGroupBox::RefreshScalesButtonClick() {
    RefreshScalesList();
}

int ScalesGroupBox::currentScaleRow() const {
    // -1 without an open database, which disables Edit and makes edit and delete do nothing.
    return m_db && m_db->isOpen() ? m_db->scales().currentRow() : -1;
}

void ScalesGroupBox::DeleteScalesButtonClick() {
    const int row = currentScaleRow();
    if (row < 0)
        return;
    ScalesDataSet& scales = m_db->scales();
    const QString name = scales.value(row, ScalesDataSet::Name).toString();
    const QString address = scales.value(row, ScalesDataSet::IP).toString();
    const QString caption = DeleteScaleCaption();
    const QString question = DeleteScaleQuestion(name, address);
    // The question comes without an icon.
    const bool yes = ask ? ask(caption, question)
                         : QMessageBox(QMessageBox::NoIcon, caption, question,
                                       QMessageBox::Yes | QMessageBox::No, this)
                                   .exec() == QMessageBox::Yes;
    if (!yes)
        return;
    try {
        scales.remove(row);
    } catch (const UserError& e) {
        report(e.text());
        return;
    }
    // Add and refresh enable the button again.
    if (scales.isEmpty())
        DeleteScalesButton->setEnabled(false);
}

bool ScalesGroupBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ScalesGrid->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // The Insert key adds a scale as the Add button does: a new row always has an address
    // that a scale can have. The grid never deletes rows by a key.
    if (watched == ScalesGrid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
        AddScalesButtonClick();
        // Consumed so the grid does not act on Insert itself.
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

void ScalesGroupBox::report(const QString& text) {
    // When reportError is set, it replaces the message box.
    if (reportError)
        reportError(text);
    else
        QMessageBox::critical(this, window()->windowTitle(), text);
}

} // namespace dm::gui
