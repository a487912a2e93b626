/*
 * Shows a run of several scales in a modeless dialog over a RunTableModel, with the Progress
 * column painted by a delegate. The owner calls start with the rows, then updateRow and setSummary
 * while the run goes, and finish at its end. A three-state machine (Running, Cancelling, Finished)
 * decides what the single button says and does. It sends cancelRequested, stays disabled until
 * finish, then closes the panel and sends closed. Escape and the close box are refused until
 * Finished. The table is sized to between four and ShownRows rows, and the panel is centred over
 * the parent's window or a screen.
 */
#include "comm/gui/runpanel.h"

#include "app/langtext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::gui {

namespace {

// The Progress column: a bar of the blocks done of the file going now, painted, not a
// widget per row, so that a step repaints one cell.
class ProgressBarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The background role is filled first so the row's colour shows behind the bar and in cells
    // that have no bar.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.canConvert<QBrush>())
            painter->fillRect(option.rect, background.value<QBrush>());
        if (!index.data(RunTableModel::BarShownRole).toBool())
            return;
        // total is at least 1 so a zero or missing total still gives a valid range, and done is
        // clamped into 0..total; e.g. done 15 of total 10 paints full, and total 0 with done 0
        // paints empty.
        const int total = std::max(index.data(RunTableModel::TotalRole).toInt(), 1);
        QStyleOptionProgressBar bar;
        bar.rect = option.rect.adjusted(3, 3, -3, -3);
        bar.state = option.state | QStyle::State_Horizontal;
        bar.minimum = 0;
        bar.maximum = total;
        bar.progress = std::clamp(index.data(RunTableModel::DoneRole).toInt(), 0, total);
        // The model's display text shows inside the bar only when it is not empty.
        bar.text = index.data(Qt::DisplayRole).toString();
        bar.textVisible = !bar.text.isEmpty();
        bar.textAlignment = Qt::AlignCenter;
        bar.fontMetrics = option.fontMetrics;
        const QWidget* widget = option.widget;
        // The view's own style draws the bar; without a widget the application style is used.
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
    }
};

} // namespace

RunPanel::RunPanel(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RunPanel"));
    setModal(false);
    m_model = new RunTableModel(this);

    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont titleFont = TitleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    TitleLabel->setFont(titleFont);

    RunTable = new QTableView(this);
    RunTable->setObjectName(QStringLiteral("RunTable"));
    RunTable->setModel(m_model);
    // The table is the delegate's parent and so owns it.
    RunTable->setItemDelegateForColumn(RunTableModel::Progress, new ProgressBarDelegate(RunTable));
    RunTable->setSelectionMode(QAbstractItemView::NoSelection);
    RunTable->setFocusPolicy(Qt::NoFocus);
    RunTable->setWordWrap(false);
    RunTable->setTextElideMode(Qt::ElideRight);
    RunTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the vertical bar always on, the columns keep their widths whether or not the rows fit.
    RunTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RunTable->verticalHeader()->hide();
    RunTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is fixed at one text line plus 10 pixels; fitToRows counts heights from this
    // value.
    RunTable->verticalHeader()->setDefaultSectionSize(RunTable->fontMetrics().height() + 10);
    QHeaderView* header = RunTable->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // At the panel's width the message keeps about a third of the row.
    const int widths[] = {140, 110, 160, 100};
    // widths[column] is read for every column before Message, so the array needs one width for
    // each; Message, the last section, stretches over the rest.
    for (int column = 0; column < RunTableModel::Message; ++column)
        RunTable->setColumnWidth(column, widths[column]);

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    CancelButton->setMinimumWidth(110);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(SummaryLabel, 1);
    bottom->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleLabel);
    layout->addWidget(RunTable, 1);
    layout->addLayout(bottom);

    connect(CancelButton, &QPushButton::clicked, this, &RunPanel::CancelButtonClick);
    // m_state starts as Finished, so before start the button reads Close.
    showButton();
}

void RunPanel::start(TurnOperation operation, const QList<FleetRow>& rows) {
    m_state = State::Running;
    m_model->setRun(operation, rows);
    const QString title = runTitle(operation);
    setWindowTitle(title);
    TitleLabel->setText(title);
    SummaryLabel->setText(FleetSummary{}.text());
    showButton();
    // Sizing is done before show so the panel appears at its fitted size and place.
    fitToRows(int(rows.size()));
    show();
    raise();
    activateWindow();
}

void RunPanel::updateRow(int index, const FleetRow& row) {
    m_model->setRow(index, row);
}

void RunPanel::setSummary(const FleetSummary& summary) {
    SummaryLabel->setText(summary.text());
}

void RunPanel::finish() {
    m_state = State::Finished;
    showButton();
}

void RunPanel::CancelButtonClick() {
    switch (m_state) {
    case State::Running:
        m_state = State::Cancelling;
        showButton();
        // The state changes before the signal, so a second click, even one from a slot of
        // cancelRequested, finds Cancelling and does nothing.
        emit cancelRequested();
        break;
    case State::Cancelling:
        break;
    case State::Finished:
        hide();
        emit closed();
        break;
    }
}

void RunPanel::reject() {
    // Escape reaches reject; while the run goes it is ignored, and after it acts as the Close
    // button.
    if (m_state == State::Finished)
        CancelButtonClick();
}

void RunPanel::closeEvent(QCloseEvent* event) {
    // The close box is refused until Finished; after, the dialog closes normally and closed is
    // sent, as with the Close button.
    if (m_state != State::Finished) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    emit closed();
}

void RunPanel::showButton() {
    switch (m_state) {
    case State::Running:
        CancelButton->setText(LangText(u"RunView", u"Cancel", u"Cancel"));
        CancelButton->setEnabled(true);
        break;
    case State::Cancelling:
        CancelButton->setText(LangText(u"RunView", u"Cancelling", u"Cancelling..."));
        CancelButton->setEnabled(false);
        break;
    case State::Finished:
        CancelButton->setText(LangText(u"RunView", u"Close", u"Close"));
        CancelButton->setEnabled(true);
        break;
    }
    // Enter closes the panel after the run, never cancels it.
    CancelButton->setDefault(m_state == State::Finished);
}

void RunPanel::fitToRows(int rows) {
    // Rows are clamped to 4..ShownRows, so 2 rows size the table for 4, and 30 rows size it for 12
    // with the rest scrolled.
    const int shown = std::clamp(rows, 4, ShownRows);
    // Header plus rows times the fixed row height plus the frame on both sides; e.g. a 24-pixel
    // header, 26-pixel rows and 1-pixel frames give 24+5*26+2=156 for five rows.
    const int tableHeight = RunTable->horizontalHeader()->sizeHint().height() +
                            shown * RunTable->verticalHeader()->defaultSectionSize() +
                            2 * RunTable->frameWidth();
    RunTable->setFixedHeight(tableHeight);
    // The fixed height is set and the layout activated first so that sizeHint includes it when the
    // panel is resized.
    layout()->activate();
    resize(PanelWidth, sizeHint().height());
    // The user may make it smaller or larger from here.
    RunTable->setMinimumHeight(RunTable->horizontalHeader()->sizeHint().height() +
                               2 * RunTable->verticalHeader()->defaultSectionSize());
    // Lifts the upper limit that setFixedHeight left, so the table grows with the panel.
    RunTable->setMaximumHeight(QWIDGETSIZE_MAX);

    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area = over ? over->frameGeometry() : QRect();
    // With no parent, or a parent window whose frame is empty, the panel's screen, or else the
    // primary screen, gives the area.
    if (area.isEmpty()) {
        if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
            area = s->availableGeometry();
    }
    move(area.center() - QPoint(width() / 2, height() / 2));
}

} // namespace dm::gui
