// The view of a run of several scales: its rows as given, one row changed alone, the
// summary, Cancel and Close, and its size with fifty scales.
#include "app/langtext.h"
#include "app/messagepanelsize.h"
#include "comm/gui/runpanel.h"
#include "comm/runtablemodel.h"

#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

// Gives googletest a printer for QString, so a failed comparison of texts shows them between
// quotes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

using dm::FleetRow;
using dm::FleetSummary;
using dm::TurnOperation;
using dm::TurnPhase;
using dm::TurnResult;
using dm::gui::RunPanel;
using Model = dm::RunTableModel;

// Only the name and address are set; every other field keeps FleetRow's defaults, which the panel
// shows as "Waiting" with no background, as the first test checks.
FleetRow waiting(const QString& name, const QString& address) {
    FleetRow row;
    row.name = name;
    row.address = address;
    return row;
}

// The row is taken by value, so the caller's row is left as it was. For done 5 and total 10 the
// panel shows "Sending products.dat" and "5/10". The message is one line naming the scale and its
// address in angle brackets, on SkyBlue.
FleetRow sending(FleetRow row, int done, int total) {
    row.phase = TurnPhase::Transferring;
    row.file = QStringLiteral("products.dat");
    row.done = done;
    row.total = total;
    row.message = {QStringLiteral("Uploading data (") + row.name + QStringLiteral(" <") +
                   row.address + QStringLiteral(">)")};
    row.colour = dm::panelcolour::SkyBlue;
    return row;
}

// Marks the turn Finished with the given result, message and colour; done, total and file stay as
// they were, so a row passed through sending keeps its counts.
FleetRow ended(FleetRow row, TurnResult result, const QStringList& message, QRgb colour) {
    row.phase = TurnPhase::Finished;
    row.result = result;
    row.message = message;
    row.colour = colour;
    return row;
}

// Three scales half way through an upload: one sending, one done, one not reached.
QList<FleetRow> midRun() {
    // Deli goes through sending to 2 of 2 before it ends; Bakery ends without sending. The Cancel
    // and Screenshot tests start runs with these rows.
    return {
        sending(waiting(QStringLiteral("Counter 1"), QStringLiteral("192.168.0.21")), 6, 12),
        ended(sending(waiting(QStringLiteral("Deli"), QStringLiteral("192.168.0.22")), 2, 2),
              TurnResult::Completed, {QStringLiteral("Uploading completed (Deli <192.168.0.22>)")},
              dm::panelcolour::MoneyGreen),
        ended(waiting(QStringLiteral("Bakery"), QStringLiteral("COM3")),
              TurnResult::ConnectionFailed,
              {QStringLiteral("Connection failed to scales Bakery(COM3)")}, dm::panelcolour::Pink)};
}

// Reads any role of one cell through the panel's model as text; an invalid QVariant gives an empty
// string, so "no value" and "empty" compare alike.
QString cell(const RunPanel& panel, int row, int column, int role = Qt::DisplayRole) {
    return panel.model()->index(row, column).data(role).toString();
}

// An invalid QColor means the Message cell has no background brush, which is what a waiting row
// must show.
QColor background(const RunPanel& panel, int row) {
    const QVariant v = panel.model()->index(row, Model::Message).data(Qt::BackgroundRole);
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

class RunPanelTest : public ::testing::Test {
protected:
    // Clears the language file so every label is the built-in English text that the tests compare
    // against.
    void SetUp() override { dm::currentLanguageFile().clear(); }
    RunPanel panel;
};

TEST_F(RunPanelTest, ShowsTheRowsAsGivenAndChangesOneAlone) {
    const QList<FleetRow> rows = {waiting(QStringLiteral("Counter 1"), QStringLiteral("10.0.0.1")),
                                  waiting(QStringLiteral("Deli"), QStringLiteral("10.0.0.2")),
                                  waiting(QString(), QStringLiteral("COM2"))};
    // start shows the panel without making it modal; the title label and the window title carry
    // the same operation text.
    panel.start(TurnOperation::Upload, rows);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(panel.isModal());
    EXPECT_EQ(panel.TitleLabel->text(), QStringLiteral("Uploading to the scales"));
    EXPECT_EQ(panel.windowTitle(), panel.TitleLabel->text());
    ASSERT_EQ(panel.model()->rowCount(), 3);
    QStringList titles;
    for (int c = 0; c < Model::ColumnCount; ++c)
        titles << panel.model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Name"), QStringLiteral("Address"),
                                   QStringLiteral("State"), QStringLiteral("Progress"),
                                   QStringLiteral("Message")}));
    // Each row shows the name and address it was given, an empty name included, and begins as
    // Waiting with no colour.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(cell(panel, r, Model::Name), rows[r].name);
        EXPECT_EQ(cell(panel, r, Model::Address), rows[r].address);
        EXPECT_EQ(cell(panel, r, Model::State), QStringLiteral("Waiting"));
        EXPECT_FALSE(background(panel, r).isValid());
    }

    // A row takes what it is given: its state, bar, notice in one line, the notice's
    // colour; the other rows are not touched.
    QSignalSpy changed(panel.model(), &QAbstractItemModel::dataChanged);
    // Based on the Deli row given to start, with a three-line message whose middle line is empty.
    FleetRow row = sending(rows[1], 5, 10);
    row.message = {QStringLiteral("Uploading data"), QString(),
                   QStringLiteral("(Deli <10.0.0.2>)")};
    // One update must give exactly one dataChanged, with both corners in row 1, so the other rows
    // are neither changed nor repainted.
    panel.updateRow(1, row);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
    EXPECT_EQ(cell(panel, 1, Model::State), QStringLiteral("Sending products.dat"));
    EXPECT_EQ(cell(panel, 1, Model::Progress), QStringLiteral("5/10"));
    EXPECT_TRUE(panel.model()->index(1, Model::Progress).data(Model::BarShownRole).toBool());
    EXPECT_EQ(cell(panel, 1, Model::Message), QStringLiteral("Uploading data (Deli <10.0.0.2>)"));
    // The tool tip keeps the lines and shows the address, not a tag.
    const QString tip = cell(panel, 1, Model::Message, Qt::ToolTipRole);
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;10.0.0.2&gt;"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("<p>Uploading data</p>"))) << tip.toStdString();
    EXPECT_EQ(background(panel, 1), QColor(dm::panelcolour::SkyBlue));
    EXPECT_EQ(cell(panel, 0, Model::State), QStringLiteral("Waiting"));
    EXPECT_FALSE(background(panel, 0).isValid());

    // Out of range: nothing.
    panel.updateRow(3, row);
    // Row 3 is one past the last of three rows and -1 is before the first; neither is changed, so
    // the spy still holds one signal.
    panel.updateRow(-1, row);
    EXPECT_EQ(changed.size(), 1);

    // The ends of turns on their colours; the reason of a failed one as the state's tip.
    FleetRow failed =
        ended(rows[2], TurnResult::ConnectionFailed,
              {QStringLiteral("Connection failed to scales (COM2)")}, dm::panelcolour::Pink);
    // Angle brackets in the error check that the State tip escapes them as the Message tip does.
    failed.error = QStringLiteral("No such port <COM2>");
    panel.updateRow(2, failed);
    EXPECT_EQ(cell(panel, 2, Model::State), QStringLiteral("Connection failed"));
    EXPECT_EQ(background(panel, 2), QColor(dm::panelcolour::Pink));
    EXPECT_TRUE(cell(panel, 2, Model::State, Qt::ToolTipRole)
                    .contains(QStringLiteral("No such port &lt;COM2&gt;")));
    // A finished row shows neither a progress text nor a bar.
    EXPECT_TRUE(cell(panel, 2, Model::Progress).isEmpty());
    EXPECT_FALSE(panel.model()->index(2, Model::Progress).data(Model::BarShownRole).toBool());

    // The waiting count is set but does not appear: the label shows completed, failed and
    // cancelled only.
    FleetSummary summary;
    summary.completed = 1;
    summary.failed = 1;
    summary.waiting = 1;
    panel.setSummary(summary);
    EXPECT_EQ(panel.SummaryLabel->text(), QStringLiteral("Completed: 1, failed: 1, cancelled: 0"));
}

// The bar is painted in its cell: the part done shows as the bar grows.
TEST_F(RunPanelTest, TheProgressCellPaintsItsBar) {
    const FleetRow row = waiting(QStringLiteral("Deli"), QStringLiteral("10.0.0.2"));
    panel.start(TurnOperation::Totals, {row});
    EXPECT_EQ(panel.TitleLabel->text(), QStringLiteral("Reading totals from the scales"));
    // Grabs only the Progress cell's rectangle of the viewport, so the images differ only if that
    // cell's painting differs.
    const auto paintedCell = [this] {
        const QRect r = panel.RunTable->visualRect(panel.model()->index(0, Model::Progress));
        return panel.RunTable->viewport()->grab(r).toImage();
    };
    const QImage none = paintedCell();
    panel.updateRow(0, sending(row, 0, 8));
    const QImage empty = paintedCell();
    panel.updateRow(0, sending(row, 8, 8));
    const QImage full = paintedCell();
    // Waiting (no bar), 0 of 8 (an empty bar) and 8 of 8 (a full bar) must each paint differently.
    EXPECT_NE(none, empty);
    EXPECT_NE(empty, full);
}

TEST_F(RunPanelTest, CancelOnceThenCloseAfterTheRun) {
    QSignalSpy cancels(&panel, &RunPanel::cancelRequested);
    QSignalSpy closes(&panel, &RunPanel::closed);
    panel.start(TurnOperation::Upload, midRun());
    EXPECT_EQ(panel.CancelButton->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(panel.CancelButton->isEnabled());

    // Neither Escape nor the close box ends a run.
    QTest::keyClick(&panel, Qt::Key_Escape);
    // During a run close() is refused like Escape: the panel stays up and no cancel is asked for.
    panel.close();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(cancels.size(), 0);

    // The first press asks for cancelling once, disables the button and relabels it while the
    // turns end.
    QTest::mouseClick(panel.CancelButton, Qt::LeftButton);
    EXPECT_EQ(cancels.size(), 1);
    EXPECT_FALSE(panel.CancelButton->isEnabled());
    EXPECT_EQ(panel.CancelButton->text(), QStringLiteral("Cancelling..."));
    // The slot is called directly, past the disabled button; there is still only one signal, so a
    // second press is refused by the handler too.
    panel.CancelButtonClick(); // a second press while the turns end
    EXPECT_EQ(cancels.size(), 1);
    EXPECT_TRUE(panel.isVisible());

    FleetSummary summary;
    summary.completed = 1;
    summary.cancelled = 2;
    panel.setSummary(summary);
    // After finish the same button becomes an enabled Close; the panel stays up and nothing is
    // closed until it is pressed.
    panel.finish();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.CancelButton->isEnabled());
    EXPECT_EQ(panel.CancelButton->text(), QStringLiteral("Close"));
    EXPECT_EQ(panel.SummaryLabel->text(), QStringLiteral("Completed: 1, failed: 0, cancelled: 2"));
    EXPECT_EQ(closes.size(), 0);
    // Close hides the panel and emits closed once; it asks for no further cancel.
    QTest::mouseClick(panel.CancelButton, Qt::LeftButton);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(closes.size(), 1);
    EXPECT_EQ(cancels.size(), 1);

    // The next run starts afresh; Escape closes it once it has ended.
    panel.start(TurnOperation::Upload, midRun());
    // A new start puts the button back to an enabled Cancel after the Close of the previous run.
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.CancelButton->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(panel.CancelButton->isEnabled());
    panel.finish();
    // Once the run has finished, Escape closes the panel, unlike during the run.
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(closes.size(), 2);
    EXPECT_EQ(cancels.size(), 1);
}

// Fifty scales: about twelve rows show over the main window at its first size, the rest
// scroll, and the columns fit the table's width.
TEST_F(RunPanelTest, FiftyRowsScrollInsideTheMainWindow) {
    QWidget window;
    // 894 by 562 is the main window size the test fits the panel into.
    window.resize(894, 562);
    window.show();
    RunPanel over(&window);
    QList<FleetRow> rows;
    for (int i = 0; i < 50; ++i)
        rows << waiting(QStringLiteral("Scale %1").arg(i + 1),
                        QStringLiteral("192.168.10.%1").arg(i + 1));
    // The panel is sized and placed inside its parent window's frame.
    over.start(TurnOperation::Upload, rows);
    EXPECT_LE(over.width(), window.width());
    EXPECT_LE(over.height(), window.height());
    EXPECT_TRUE(window.frameGeometry().contains(over.frameGeometry()));

    QTableView* table = over.RunTable;
    const int rowHeight = table->rowHeight(0);
    // The viewport holds exactly ShownRows whole rows; fifty rows are more, so the vertical scroll
    // bar has a range.
    EXPECT_EQ(table->viewport()->height() / rowHeight, RunPanel::ShownRows);
    EXPECT_GT(table->verticalScrollBar()->maximum(), 0);
    // All the columns together fit the viewport, the Message column keeps at least 200 pixels, and
    // there is no horizontal scrolling.
    int widths = 0;
    for (int c = 0; c < Model::ColumnCount; ++c)
        widths += table->columnWidth(c);
    EXPECT_LE(widths, table->viewport()->width());
    EXPECT_GE(table->columnWidth(Model::Message), 200);
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);

    // A few scales: a smaller table, no scrolling.
    over.finish();
    // The run is finished before the next start; with three rows, fewer than ShownRows, the table
    // shrinks and nothing scrolls.
    over.start(TurnOperation::Upload, rows.mid(0, 3));
    EXPECT_LT(table->viewport()->height() / rowHeight, RunPanel::ShownRows);
    EXPECT_EQ(table->verticalScrollBar()->maximum(), 0);
}

TEST_F(RunPanelTest, Screenshot) {
    // An empty or unset DM_SCREENSHOT_DIR still grabs and checks the image, but saves nothing.
    QString dir =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("DM_SCREENSHOT_DIR"));
    panel.start(TurnOperation::Upload, midRun());
    FleetSummary summary;
    summary.completed = 1;
    summary.failed = 1;
    summary.waiting = 1;
    panel.setSummary(summary);
    const QImage shot = panel.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    if (dir.isEmpty())
        return;
    // mkpath creates the folder and any missing parents before the picture is saved.
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/runpanel.png")));
}

} // namespace
