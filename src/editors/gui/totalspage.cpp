/*
 * Runs the totals page: a period made of two date-and-time pairs, a search text with the column to
 * search in, and a grid over the database's totals. Every change of the dates, times, search text
 * or column goes through RebuildTotalsFilter, which puts the period in order and hands a row
 * filter to the totals dataset. Column widths are refitted when the dataset resets, changes
 * layout, gains or loses rows or changes titles, and when the grid's width changes. Title clicks
 * sort through TotalsSortAfterClick, and Delete asks before deleting. The date edits are filtered
 * so an empty date shows blank and is started at today by typing or clicking.
 */
#include "editors/gui/totalspage.h"

#include "app/errors.h"
#include "app/gui/titledheaderview.h"
#include "app/gui/toolbar.h"
#include "app/langtext.h"
#include "db/database.h"
#include "editors/totalsview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

namespace dm::gui {

namespace {

// The earliest date of the edits stands for "no date": it is shown blank.
const QDate kNoDate(1752, 9, 14);

// QDateEdit shows its special value text at its minimum date, so an edit at kNoDate shows a single
// space. Starting there makes both dates begin empty.
void makeClearable(QDateEdit* edit) {
    edit->setMinimumDate(kNoDate);
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(kNoDate);
}

// The search edit's key rule, which also holds for pasted and dropped text.
class SearchRules : public QValidator {
public:
    SearchRules(QLineEdit* edit, const QComboBox* combo) : QValidator(edit), m_combo(combo) {}
    // With no column chosen any text goes; otherwise TotalsSearchTakesText decides. Answering
    // Invalid makes the edit refuse the change and keep its text.
    State validate(QString& input, int&) const override {
        const int i = m_combo->currentIndex();
        if (i < 0)
            return Acceptable;
        return TotalsSearchTakesText(static_cast<TotalsSearchColumn>(i), input) ? Acceptable
                                                                                : Invalid;
    }

private:
    const QComboBox* m_combo;
};

// Whether a key pressed in an empty date edit puts a date there: a key that types a
// character, or one that steps the date. Modifiers alone, moves between the sections,
// Tab, Escape, Enter and function keys leave the date empty.
bool startsADate(const QKeyEvent& key) {
    // The stepping keys start a date even when modifiers are held.
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        break;
    }
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false; // shortcuts, not typing
    const QString text = key.text();
    // A key with no text, such as Shift alone or F5, does not start a date. Neither does a control
    // character such as Tab, Escape or Enter, since it is not printable.
    return !text.isEmpty() && text.front().isPrint();
}

// The grid's cells: dates and times short enough for one line of a narrow column.
class TotalsItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        // Only date-times get the short text; every other value shows as usual.
        if (value.metaType().id() == QMetaType::QDateTime)
            return TotalsDateTimeText(value.toDateTime());
        return QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace

// The minimum date reads back as a null QDate, so callers see no date rather than kNoDate.
QDate TotalsPage::dateOf(const QDateEdit* edit) {
    return edit->date() == edit->minimumDate() ? QDate() : edit->date();
}

void TotalsPage::setDateOf(QDateEdit* edit, const QDate& date) {
    // An invalid date puts the edit at its minimum, which shows blank.
    edit->setDate(date.isValid() ? date : edit->minimumDate());
}

TotalsPage::TotalsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TotalsSheet"));
    auto* bar = makePageToolBar(this, QStringLiteral("TotalsToolBar"));
    DownloadTotalsButton =
        addToolButton(bar, QStringLiteral("DownloadTotalsButton"), Picture::Download);
    LoadTotalsButton = addToolButton(bar, QStringLiteral("LoadTotalsButton"), Picture::LoadCard);
    bar->addSeparator();
    ExportTotalsButton = addToolButton(bar, QStringLiteral("ExportTotalsButton"), Picture::Export);
    DeleteTotalsButton = addToolButton(bar, QStringLiteral("DeleteTotalsButton"), Picture::Delete);

    const auto label = [this](const QString& name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    TotalsRangeLabel = label(QStringLiteral("TotalsRangeLabel"));
    TotalsDate1 = new QDateEdit(this);
    TotalsDate1->setObjectName(QStringLiteral("TotalsDate1"));
    TotalsDate1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    TotalsDate1->setCalendarPopup(true);
    TotalsTime1 = new QTimeEdit(this);
    TotalsTime1->setObjectName(QStringLiteral("TotalsTime1"));
    TotalsTime1->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    TotalsDate2 = new QDateEdit(this);
    TotalsDate2->setObjectName(QStringLiteral("TotalsDate2"));
    TotalsDate2->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    TotalsDate2->setCalendarPopup(true);
    TotalsTime2 = new QTimeEdit(this);
    TotalsTime2->setObjectName(QStringLiteral("TotalsTime2"));
    TotalsTime2->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    TotalsFindLabel1 = label(QStringLiteral("TotalsFindLabel1"));
    TotalsSearchEdit = new QLineEdit(this);
    TotalsSearchEdit->setObjectName(QStringLiteral("TotalsSearchEdit"));
    TotalsFindLabel2 = label(QStringLiteral("TotalsFindLabel2"));
    TotalsSearchCombo = new QComboBox(this);
    TotalsSearchCombo->setObjectName(QStringLiteral("TotalsSearchCombo"));
    TotalsGrid = new QTableView(this);
    TotalsGrid->setObjectName(QStringLiteral("TotalsGrid"));
    // Whole rows are selected, and several at once with Shift or Ctrl, which
    // DeleteTotalsButtonClick relies on.
    TotalsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TotalsGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TotalsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Titles on two lines where that makes them narrower; the columns are fitted to
    // their titles and values, the name column taking the room left.
    auto* titles = new TitledHeaderView(Qt::Horizontal, TotalsGrid);
    titles->setObjectName(QStringLiteral("TotalsGridHeader"));
    // Takes over the old header's settings before it is replaced.
    titles->copySettingsOf(TotalsGrid->horizontalHeader());
    titles->setTwoLineTitles(true);
    // Stretching the last section is off because fitColumns sets every width itself.
    titles->setStretchLastSection(false);
    titles->setSectionsClickable(true);
    TotalsGrid->setHorizontalHeader(titles);
    TotalsGrid->setItemDelegate(new TotalsItemDelegate(TotalsGrid));
    TotalsGrid->setWordWrap(false);
    // Resizes of the viewport reach eventFilter, which refits the columns.
    TotalsGrid->viewport()->installEventFilter(this);
    TotalsGrid->setSortingEnabled(false); // a title click sorts through the page's own rule

    for (QDateEdit* d : {TotalsDate1, TotalsDate2}) {
        makeClearable(d);
        d->installEventFilter(this);
        connect(d, &QDateEdit::dateChanged, this, &TotalsPage::RebuildTotalsFilter);
    }
    for (QTimeEdit* t : {TotalsTime1, TotalsTime2})
        connect(t, &QTimeEdit::timeChanged, this, &TotalsPage::RebuildTotalsFilter);
    // The rules read the combo's current column on every check, so a new column changes the rule
    // without a new validator.
    TotalsSearchEdit->setValidator(new SearchRules(TotalsSearchEdit, TotalsSearchCombo));
    connect(TotalsSearchEdit, &QLineEdit::textChanged, this, &TotalsPage::RebuildTotalsFilter);
    // Refilling the choice at a reload keeps what fits; only the user's choice empties.
    connect(TotalsSearchCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        // currentIndexChanged also fires when a reload refills the combo. setUpSearchEdit then
        // clears only a text the new column refuses.
        setUpSearchEdit(index);
        RebuildTotalsFilter();
    });
    // activated comes only from the user's choice, and that choice clears the search text
    // outright.
    connect(TotalsSearchCombo, &QComboBox::activated, this, &TotalsPage::TotalsSearchComboChange);
    connect(TotalsGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TotalsPage::TotalsGridTitleClick);
    // Key presses in the grid reach eventFilter, which takes Delete.
    TotalsGrid->installEventFilter(this);
    connect(DeleteTotalsButton, &QToolButton::clicked, this, &TotalsPage::DeleteTotalsButtonClick);
    // ask is replaceable. This default shows a Yes/No warning and answers true only for Yes.
    ask = [this](const QString& caption, const QString& text) {
        return QMessageBox::warning(this, caption, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };

    auto* filter = new QHBoxLayout;
    filter->addWidget(TotalsRangeLabel);
    filter->addWidget(TotalsDate1);
    filter->addWidget(TotalsTime1);
    filter->addWidget(TotalsDate2);
    filter->addWidget(TotalsTime2);
    filter->addSpacing(16);
    filter->addWidget(TotalsFindLabel1);
    filter->addWidget(TotalsSearchEdit, 1);
    filter->addWidget(TotalsFindLabel2);
    filter->addWidget(TotalsSearchCombo);
    auto* top = new QVBoxLayout(this);
    top->addWidget(bar);
    top->addLayout(filter);
    top->addWidget(TotalsGrid, 1);
}

// Returns without connecting while the database is closed. UniqueConnection keeps repeated binds
// of the same dataset from doubling the connections.
void TotalsPage::bind(Database* db) {
    m_db = db;
    if (!m_db || !m_db->isOpen())
        return;
    TotalsDataSet& totals = m_db->totals();
    // The values shown change with every reload, filter, sort and deletion; the titles
    // with the language.
    connect(&totals, &QAbstractItemModel::modelReset, this, &TotalsPage::fitColumns,
            Qt::UniqueConnection);
    connect(&totals, &QAbstractItemModel::layoutChanged, this, &TotalsPage::fitColumns,
            Qt::UniqueConnection);
    connect(&totals, &QAbstractItemModel::rowsInserted, this, &TotalsPage::fitColumns,
            Qt::UniqueConnection);
    connect(&totals, &QAbstractItemModel::rowsRemoved, this, &TotalsPage::fitColumns,
            Qt::UniqueConnection);
    connect(&totals, &QAbstractItemModel::headerDataChanged, this, &TotalsPage::fitColumns,
            Qt::UniqueConnection);
    // The grid's current row is the dataset's current row.
    if (QItemSelectionModel* sel = TotalsGrid->selectionModel())
        connect(sel, &QItemSelectionModel::currentRowChanged, this,
                &TotalsPage::TotalsGridCurrentChanged, Qt::UniqueConnection);
    // The current filter is applied to the newly bound data before the first fit.
    RebuildTotalsFilter();
    fitColumns();
}

// For each shown column, gathers the width its title asks for and the width its contents ask for,
// and marks Name and Scales as the columns that give way. FitTotalsColumns then shares out the
// viewport's width. Hidden columns keep their widths.
void TotalsPage::fitColumns() {
    const QAbstractItemModel* model = TotalsGrid->model();
    if (!model)
        return;
    const QHeaderView* header = TotalsGrid->horizontalHeader();
    const QAbstractItemView* cells = TotalsGrid; // where the size hint of a column is public
    QList<int> columns;
    QList<TotalsColumnNeed> needs;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (TotalsGrid->isColumnHidden(c))
            continue;
        TotalsColumnNeed need;
        need.title = header->sectionSizeHint(c);
        need.contents = cells->sizeHintForColumn(c);
        need.yields = c == TotalsDataSet::Name || c == TotalsDataSet::Scales;
        columns.append(c);
        needs.append(need);
    }
    const QList<int> widths = FitTotalsColumns(needs, TotalsGrid->viewport()->width());
    // widths[i] belongs to columns[i], not to model column i, because hidden columns were skipped.
    for (qsizetype i = 0; i < columns.size(); ++i)
        TotalsGrid->setColumnWidth(columns[i], widths[i]);
}

// Keeps the dataset's current row in step with the grid. An invalid index leaves it alone.
void TotalsPage::TotalsGridCurrentChanged(const QModelIndex& current) {
    if (m_db && m_db->isOpen() && current.isValid())
        m_db->totals().setCurrentRow(current.row());
}

// A negative index, as from an empty combo, changes nothing. A text the new column refuses is
// cleared. A limit of 0 or less gives QLineEdit's widest length, 32767.
void TotalsPage::setUpSearchEdit(int index) {
    if (index < 0)
        return;
    const auto column = static_cast<TotalsSearchColumn>(index);
    const int limit = TotalsSearchLimit(column);
    if (!TotalsSearchTakesText(column, TotalsSearchEdit->text()))
        TotalsSearchEdit->clear();
    TotalsSearchEdit->setMaxLength(limit > 0 ? limit : 32767);
}

// The user's own choice always starts the search afresh.
void TotalsPage::TotalsSearchComboChange(int index) {
    TotalsSearchEdit->clear();
    setUpSearchEdit(index);
    RebuildTotalsFilter();
}

// Each setter that changes a value reaches RebuildTotalsFilter through the connections made in the
// constructor.
void TotalsPage::ClearTotalsFilter() {
    TotalsSearchEdit->clear();
    setDateOf(TotalsDate1, QDate());
    setDateOf(TotalsDate2, QDate());
    TotalsTime1->setTime(QTime(0, 0));
    TotalsTime2->setTime(QTime(0, 0));
}

void TotalsPage::RebuildTotalsFilter() {
    // m_rebuilding stops the re-entry that happens when ordering the period writes TotalsDate2 or
    // TotalsTime2, whose signals call back here.
    if (m_rebuilding)
        return;
    m_rebuilding = true;
    TotalsPeriod period{dateOf(TotalsDate1), TotalsTime1->time(), dateOf(TotalsDate2),
                        TotalsTime2->time()};
    // When OrderTotalsPeriod reports a change, the end edits take the adjusted end, so they show
    // the period actually used.
    if (OrderTotalsPeriod(period)) {
        setDateOf(TotalsDate2, period.endDate);
        TotalsTime2->setTime(period.endTime);
    }
    m_rebuilding = false;
    // Without an open database the period is still put in order, but no filter is set.
    if (!m_db || !m_db->isOpen())
        return;
    TotalsFilter filter;
    // With no column chosen (index -1), the search uses column 0.
    filter.column = static_cast<TotalsSearchColumn>(std::max(0, TotalsSearchCombo->currentIndex()));
    filter.search = TotalsSearchEdit->text();
    filter.period = period;
    TotalsDataSet& totals = m_db->totals();
    totals.setFilter(TotalsRowFilter(filter));
    // Delete is enabled only while the filter leaves rows.
    DeleteTotalsButton->setEnabled(!totals.isEmpty());
}

void TotalsPage::TotalsGridTitleClick(int column) {
    if (!m_db || !m_db->isOpen())
        return;
    TotalsDataSet& totals = m_db->totals();
    // A title beyond the dataset's fields is ignored.
    if (column < 0 || column >= totals.fields().size())
        return;
    // TotalsSortAfterClick gives the next sort field from the current one and the clicked one. An
    // empty field means no sorting, which hides the sort mark.
    const QString field = TotalsSortAfterClick(totals.sortField(), totals.fields()[column]);
    try {
        // A refused sort is reported and leaves the mark and the widths as they were.
        totals.setSortField(field);
    } catch (const UserError& e) {
        report(e.text());
        return;
    }
    QHeaderView* header = TotalsGrid->horizontalHeader();
    header->setSortIndicatorShown(!field.isEmpty());
    // The mark always shows ascending order on the clicked column.
    if (!field.isEmpty())
        header->setSortIndicator(column, Qt::AscendingOrder);
    fitColumns(); // the titles make room for the sort mark, or give it back
}

// Prefers the grid's current row, then the dataset's. The fallback reads m_db->totals() directly,
// so callers must have an open database.
int TotalsPage::currentRow() const {
    const QModelIndex current = TotalsGrid->currentIndex();
    if (current.isValid())
        return current.row();
    return m_db->totals().currentRow();
}

void TotalsPage::DeleteTotalsButtonClick() {
    if (!m_db || !m_db->isOpen())
        return;
    TotalsDataSet& totals = m_db->totals();
    if (totals.isEmpty())
        return;
    QList<int> selected;
    if (const QItemSelectionModel* sel = TotalsGrid->selectionModel())
        for (const QModelIndex& i : sel->selectedRows())
            selected.append(i.row());
    // With fewer than two rows selected the question names one row, and that row is the
    // one deleted: the current row may differ from a single selected one (a ctrl-click
    // takes a row out of the selection and leaves it current). Without a current row the
    // single selected row is named.
    int named = currentRow();
    // A current row outside the records falls back to the single selected row, if there is exactly
    // one. For example, with no current row and row 4 alone selected, row 4 is named; with rows 4
    // and 7 selected, named stays -1 and the question counts two rows.
    if (named < 0 || named >= totals.recordCount())
        named = selected.size() == 1 ? selected.front() : -1;
    const bool hasNamed = named >= 0 && named < totals.recordCount();
    const QString question = TotalsDeleteQuestion(
        int(selected.size()), hasNamed ? totals.value(named, TotalsDataSet::PLU) : QVariant(),
        hasNamed ? totals.value(named, TotalsDataSet::Name) : QVariant());
    // With no ask function, or with the answer No, nothing is deleted.
    if (!ask || !ask(TotalsDeleteCaption(), question))
        return;
    try {
        // Checked again after the question, since the data may have changed while it was open.
        if (totals.isEmpty()) {
            // nothing left to delete
        } else if (selected.size() >= 2) {
            // Selected rows past the last record are dropped, and the rest are removed together.
            selected.erase(std::remove_if(selected.begin(), selected.end(),
                                          [&](int r) { return r >= totals.recordCount(); }),
                           selected.end());
            totals.removeRows(selected);
        } else if (hasNamed && named < totals.recordCount()) {
            // With fewer than two rows selected, only the named row is removed, and only if it
            // still exists.
            totals.remove(named);
        }
    } catch (const UserError& e) {
        report(e.text());
    }
    // An empty dataset leaves Delete with nothing to act on.
    if (totals.isEmpty())
        DeleteTotalsButton->setEnabled(false);
}

void TotalsPage::report(const QString& text) {
    if (reportError)
        reportError(text);
    else
        qWarning("%s", qUtf8Printable(text));
}

bool TotalsPage::eventFilter(QObject* watched, QEvent* event) {
    // Only a change of width refits the columns; a change of height does not. The event is always
    // passed on.
    if (watched == TotalsGrid->viewport() && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width())
            fitColumns();
        return QWidget::eventFilter(watched, event);
    }
    // Delete in the grid runs the delete question and is consumed, so the grid does not act on it
    // as well.
    if (watched == TotalsGrid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteTotalsButtonClick();
        return true;
    }
    auto* date = qobject_cast<QDateEdit*>(watched);
    if (date && (date == TotalsDate1 || date == TotalsDate2)) {
        // Read before the key is handled, so a date filled in below still counts as a start from
        // empty.
        const bool empty = dateOf(date).isNull();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Delete empties the date at once, whether or not it held one, and is consumed.
            if (key == Qt::Key_Delete) {
                setDateOf(date, QDate());
                return true;
            }
            // Typing into an empty date begins from today; so does stepping it, which
            // would otherwise start from the blank date's hidden value.
            if (empty && startsADate(*static_cast<QKeyEvent*>(event))) {
                setDateOf(date, QDate::currentDate());
                // The key then goes on to the edit and lands in the day section of today's date.
                date->setSelectedSection(QDateTimeEdit::DaySection);
            }
        } else if (empty &&
                   (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel)) {
            // A click or wheel turn on an empty date also starts at today; the event then goes on
            // to the edit.
            setDateOf(date, QDate::currentDate());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TotalsPage::applyLanguage() {
    const auto t = [](const char16_t* key, const char16_t* def) {
        return LangText(u"Totals", key, def);
    };
    DownloadTotalsButton->setText(t(u"Download", u"Download"));
    LoadTotalsButton->setText(t(u"Load", u"Read"));
    ExportTotalsButton->setText(t(u"Export", u"Export"));
    DeleteTotalsButton->setText(t(u"Delete", u"Delete"));
    // The ten column titles are only stored here, in m_titles, in this order.
    m_titles = {t(u"Scales", u"Scales"),
                t(u"PLU", u"PLU"),
                t(u"Name", u"Name"),
                t(u"Type", u"Type"),
                t(u"DayWeight", u"Day qty."),
                t(u"DayNum", u"Day transactions"),
                t(u"MonthWeight", u"Month qty."),
                t(u"MonthNum", u"Month transactions"),
                t(u"Last", u"Last transaction"),
                t(u"Read", u"Read at")};
    TotalsRangeLabel->setText(t(u"Range", u"Period"));
    TotalsFindLabel1->setText(t(u"Find", u"Find"));
    TotalsFindLabel2->setText(t(u"In", u"in"));
}

} // namespace dm::gui
