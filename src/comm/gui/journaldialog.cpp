/*
 * Shows journal turns in a table, read through TransferJournal and narrowed by a scale combo and a
 * result combo. refresh sets the texts, refills both combos while keeping earlier choices that
 * still exist, then loads the turns; changing either combo reloads them through showTurns. A
 * UserError from a read shows in a red label under the table instead of leaving the dialog. The
 * combos carry their values as item data: an address string, empty for all scales, and a result
 * number, kAllResults for all.
 */
#include "comm/gui/journaldialog.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "db/database.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::gui {

namespace {

// The order of the result filter's items after All results.
constexpr TurnResult kResults[] = {TurnResult::Completed, TurnResult::Stopped,
                                   TurnResult::NoReply,   TurnResult::ConnectionFailed,
                                   TurnResult::Cancelled, TurnResult::Failed};
// Item data of All results; filter() treats this value as no result filter, so it must differ from
// every TurnResult's int value.
constexpr int kAllResults = -1;

QString journalText(const char16_t* key, const char16_t* english) {
    return LangText(u"Journal", key, english);
}

} // namespace

JournalDialog::JournalDialog(Database& db, QWidget* parent)
    : QDialog(parent), m_db(db), m_model(new JournalTableModel(this)) {
    setObjectName(QStringLiteral("JournalDialog"));
    setModal(true);
    ScaleFilter = new QComboBox(this);
    ScaleFilter->setObjectName(QStringLiteral("ScaleFilter"));
    ScaleFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ResultFilter = new QComboBox(this);
    ResultFilter->setObjectName(QStringLiteral("ResultFilter"));
    ResultFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    JournalGrid = new QTableView(this);
    JournalGrid->setObjectName(QStringLiteral("JournalGrid"));
    JournalGrid->setModel(m_model);
    JournalGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    JournalGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JournalGrid->setSortingEnabled(false);
    JournalGrid->verticalHeader()->hide();
    JournalGrid->horizontalHeader()->setStretchLastSection(true);
    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
    ErrorLabel->setWordWrap(true);
    ErrorLabel->setStyleSheet(QStringLiteral("color: #b00000"));
    ErrorLabel->hide();
    RefreshButton = new QPushButton(this);
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    RefreshButton->setAutoDefault(false);
    CloseButton = new QPushButton(this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    m_scaleLabel = new QLabel(this);
    m_resultLabel = new QLabel(this);

    auto* filters = new QHBoxLayout;
    filters->addWidget(m_scaleLabel);
    filters->addWidget(ScaleFilter);
    filters->addSpacing(16);
    filters->addWidget(m_resultLabel);
    filters->addWidget(ResultFilter);
    filters->addStretch(1);
    filters->addWidget(RefreshButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(JournalGrid, 1);
    layout->addWidget(ErrorLabel);
    layout->addLayout(buttons);
    resize(980, 520);

    // A combo change reloads the turns at once; the fill methods block these signals while they
    // rebuild the lists, so a clear does not reload midway.
    connect(ScaleFilter, &QComboBox::currentIndexChanged, this, &JournalDialog::showTurns);
    connect(ResultFilter, &QComboBox::currentIndexChanged, this, &JournalDialog::showTurns);
    connect(RefreshButton, &QPushButton::clicked, this, &JournalDialog::RefreshButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

void JournalDialog::refresh() {
    applyLanguage();
    fillResults();
    fillScales();
    showTurns();
}

void JournalDialog::RefreshButtonClick() {
    refresh();
}

void JournalDialog::applyLanguage() {
    setWindowTitle(journalText(u"Caption", u"Transfer journal"));
    m_scaleLabel->setText(journalText(u"ScaleFilter", u"Scales:"));
    m_resultLabel->setText(journalText(u"ResultFilter", u"Result:"));
    RefreshButton->setText(journalText(u"Refresh", u"Refresh"));
    CloseButton->setText(journalText(u"Close", u"Close"));
    // The column titles come from the model, in the language of the moment.
    emit m_model->headerDataChanged(Qt::Horizontal, 0, JournalTableModel::ColumnCount - 1);
}

void JournalDialog::fillResults() {
    const QSignalBlocker quiet(ResultFilter);
    // Before the first fill the combo is empty (index -1), so All results is taken as the earlier
    // choice.
    const int chosen =
        ResultFilter->currentIndex() >= 0 ? ResultFilter->currentData().toInt() : kAllResults;
    ResultFilter->clear();
    ResultFilter->addItem(journalText(u"AllResults", u"All results"), kAllResults);
    for (TurnResult r : kResults)
        ResultFilter->addItem(resultText(r), int(r));
    // findData gives -1 when the old result is gone, and max turns that into item 0, All results.
    ResultFilter->setCurrentIndex(std::max(0, ResultFilter->findData(chosen)));
}

void JournalDialog::fillScales() {
    const QSignalBlocker quiet(ScaleFilter);
    // All scales carries an empty address, as does an empty combo, and both lead to index 0 below.
    const QString chosen = ScaleFilter->currentData().toString();
    ScaleFilter->clear();
    ScaleFilter->addItem(journalText(u"AllScales", u"All scales"), QString());
    try {
        // If reading the scales fails, only All scales stays in the list and the error text shows.
        for (const JournalScaleChoice& scale : journalScaleChoices(TransferJournal(m_db)))
            ScaleFilter->addItem(scale.text(), scale.address);
    } catch (const UserError& e) {
        showError(e.text());
    }
    // A scale no longer in the journal falls back to All scales, as the results do.
    ScaleFilter->setCurrentIndex(chosen.isEmpty() ? 0 : std::max(0, ScaleFilter->findData(chosen)));
}

JournalFilter JournalDialog::filter() const {
    JournalFilter f;
    // All scales gives an empty address, and f.result stays unset for All results.
    f.address = ScaleFilter->currentData().toString();
    const int result =
        ResultFilter->currentIndex() >= 0 ? ResultFilter->currentData().toInt() : kAllResults;
    if (result != kAllResults)
        f.result = TurnResult(result);
    return f;
}

void JournalDialog::showTurns() {
    ErrorLabel->hide();
    try {
        m_model->setTurns(TransferJournal(m_db).turns(filter()));
    } catch (const UserError& e) {
        // On failure the table is emptied rather than left with turns of an earlier filter, and
        // the column widths are left as they were.
        m_model->setTurns({});
        showError(e.text());
        return;
    }
    // Columns fit the rows just loaded, so widths follow each filter change.
    JournalGrid->resizeColumnsToContents();
}

void JournalDialog::showError(const QString& text) {
    ErrorLabel->setText(text);
    ErrorLabel->show();
}

} // namespace dm::gui
