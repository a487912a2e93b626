/*
 * Builds and runs the goods page: a toolbar, a search line with a column choice, the goods grid
 * and a ticket preview. bind() links the grid to the database's ProductsDataSet. The toolbar and
 * header slots then call the widget-free goods functions; most of them first save any open cell
 * editor through the delegate and stop if that save is refused. The search line's validator and
 * applySearch turn typed text into a GoodsSearch row filter, and header clicks step the sort
 * cycle. An event filter maps the Delete, Insert and Down keys to goods actions and makes
 * Shift-clicks select without editing. When set, the ask, reportError, redrawTicket and
 * showRepriceReport callbacks replace the default message boxes and the preview redraw.
 */
#include "editors/gui/goodspage.h"

#include "app/errors.h"
#include "app/gui/toolbar.h"
#include "app/langtext.h"
#include "db/database.h"
#include "editors/goodschecks.h"
#include "editors/goodseditor.h"
#include "editors/gui/goodsdelegate.h"
#include "editors/gui/goodsgridlink.h"
#include "editors/gui/repricedialog.h"
#include "editors/reprice.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QValidator>

#include <functional>

namespace dm::gui {

namespace {

// The search text's typing rules for the chosen column, on typed and pasted text alike,
// and its length limit. The limit works like a field's: typing stops at it, while a
// longer text typed for another column stays as it is until the user shortens it (the
// window also passes through other columns when it fills the choice on a reload).
class GoodsSearchValidator : public QValidator {
public:
    GoodsSearchValidator(std::function<int()> column, QObject* parent)
        : QValidator(parent), m_column(std::move(column)) {}
    State validate(QString& input, int& pos) const override {
        // The column is read on every call, so a change of choice applies to the next edit.
        const int column = m_column();
        QString kept = goodsSearchInput(column, input);
        // The cursor is mapped by filtering the text before it. For example, "1a2" before the
        // cursor in "1a23" filters to "12", so the cursor moves to 2.
        qsizetype cursor = goodsSearchInput(column, input.left(pos)).size();
        const int limit = goodsSearchLimit(column);
        // Trims only when the text has grown beyond the limit since the last accepted text. A text
        // that was already too long, for example after switching to a column with a shorter limit,
        // is left as it is.
        if (limit > 0 && kept.size() > limit && kept.size() > m_last.size()) {
            // What was just put in at the cursor goes beyond the limit: drop the excess.
            const qsizetype excess = kept.size() - std::max<qsizetype>(limit, m_last.size());
            const qsizetype from = std::max<qsizetype>(cursor - excess, 0);
            kept.remove(from, excess);
            cursor = from;
        }
        input = kept;
        // Clamped in case the cursor lies past the shortened text.
        pos = int(std::min(cursor, kept.size()));
        m_last = kept;
        // Always Acceptable, because the input has already been rewritten to follow the rules.
        return Acceptable;
    }

private:
    std::function<int()> m_column;
    mutable QString m_last; // the text as last accepted
};

// Grid columns are dataset fields; the search choice and the sort cycle count from PLU.
int gridColumnOfSection(int section) {
    // Section 0 gives -1, which nextGoodsSort ignores.
    return section - 1;
}

} // namespace

GoodsPage::GoodsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BaseSheet"));
    auto* bar = makePageToolBar(this, QStringLiteral("ProductsToolBar"));
    AddProductButton = addToolButton(bar, QStringLiteral("AddProductButton"), Picture::New);
    DeleteProductButton =
        addToolButton(bar, QStringLiteral("DeleteProductButton"), Picture::Delete);
    CopyProductButton = addToolButton(bar, QStringLiteral("CopyProductButton"), Picture::Copy);
    RepriceButton = addToolButton(bar, QStringLiteral("RepriceButton"), Picture::Prices);
    bar->addSeparator();
    ImportProductsButton =
        addToolButton(bar, QStringLiteral("ImportProductsButton"), Picture::Import);
    ProductsToWordButton =
        addToolButton(bar, QStringLiteral("ProductsToWordButton"), Picture::Export);
    bar->addSeparator();
    TransmitProductsButton =
        addToolButton(bar, QStringLiteral("TransmitProductsButton"), Picture::Upload);
    ProductsToCardButton =
        addToolButton(bar, QStringLiteral("ProductsToCardButton"), Picture::SaveCard);
    bar->addSeparator();
    ReceiveProductsButton =
        addToolButton(bar, QStringLiteral("ReceiveProductsButton"), Picture::Download);
    ProductsFromCardButton =
        addToolButton(bar, QStringLiteral("ProductsFromCardButton"), Picture::LoadCard);

    FindLabel1 = new QLabel(this);
    FindLabel1->setObjectName(QStringLiteral("FindLabel1"));
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    FindLabel2 = new QLabel(this);
    FindLabel2->setObjectName(QStringLiteral("FindLabel2"));
    SearchCombo = new QComboBox(this);
    SearchCombo->setObjectName(QStringLiteral("SearchCombo"));

    ProductsGrid = new QTableView(this);
    ProductsGrid->setObjectName(QStringLiteral("ProductsGrid"));
    ProductsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProductsGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ProductsGrid->verticalHeader()->setDefaultSectionSize(22);
    ProductsGrid->horizontalHeader()->setStretchLastSection(true);
    ProductsGrid->horizontalHeader()->setSectionsClickable(true);
    ProductsGrid->horizontalHeader()->setSortIndicatorShown(true);
    ProductsGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Kept so that the event filter can restore them after a Shift-click has switched editing off.
    m_editTriggers = QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                     QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;
    ProductsGrid->setEditTriggers(m_editTriggers);
    m_delegate = new GoodsItemDelegate(ProductsGrid);
    // The delegate reads the words through this page each time it creates an editor, so words set
    // later by applyLanguage are picked up.
    m_delegate->typeWords = [this] { return m_typeWords; };
    m_delegate->reportError = [this](const QString& text) { report(text); };
    ProductsGrid->setItemDelegate(m_delegate);
    ProductsGrid->installEventFilter(this);
    // Key presses are watched on the grid and mouse presses on its viewport, where they arrive.
    ProductsGrid->viewport()->installEventFilter(this);

    // The choice's index is passed to goodsSearchInput as a GoodsColumn, so the choice's items
    // must follow GoodsColumn order.
    SearchEdit->setValidator(
        new GoodsSearchValidator([this] { return SearchCombo->currentIndex(); }, SearchEdit));

    TicketImage = new QLabel(this);
    TicketImage->setObjectName(QStringLiteral("TicketImage"));
    TicketImage->setFixedWidth(216);
    TicketImage->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    TicketImage->setStyleSheet(QStringLiteral("background: white;"));

    auto* search = new QHBoxLayout;
    search->addWidget(FindLabel1);
    search->addWidget(SearchEdit, 1);
    search->addWidget(FindLabel2);
    search->addWidget(SearchCombo);
    auto* left = new QVBoxLayout;
    left->addLayout(search);
    left->addWidget(ProductsGrid, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(TicketImage);
    auto* top = new QVBoxLayout(this);
    top->addWidget(bar);
    top->addLayout(body, 1);

    connect(AddProductButton, &QToolButton::clicked, this, &GoodsPage::AddProductButtonClick);
    connect(CopyProductButton, &QToolButton::clicked, this, &GoodsPage::CopyProductButtonClick);
    connect(DeleteProductButton, &QToolButton::clicked, this, &GoodsPage::DeleteProductButtonClick);
    connect(RepriceButton, &QToolButton::clicked, this, &GoodsPage::RepriceButtonClick);
    connect(ProductsGrid, &QTableView::clicked, this, &GoodsPage::ProductsGridCellClick);
    connect(ProductsGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &GoodsPage::ProductsGridTitleClick);
    connect(SearchCombo, &QComboBox::currentIndexChanged, this, &GoodsPage::SearchComboChange);
    connect(SearchEdit, &QLineEdit::textChanged, this, &GoodsPage::SearchEditChange);
    // A stored cell edit refreshes the preview.
    connect(m_delegate, &GoodsItemDelegate::saved, this, [this] { redraw(); });
}

void GoodsPage::bind(Database* db) {
    m_db = db;
    // Without an open database the grid stays unlinked; the slots below check m_db the same way.
    if (!m_db || !m_db->isOpen())
        return;
    ProductsDataSet& goods = m_db->products();
    linkGridToDataSet(ProductsGrid, &goods, false);
    // The preview shows the current goods; it follows the current row on this page.
    connect(&goods, &DataSet::currentRowChanged, this, &GoodsPage::redraw, Qt::UniqueConnection);
    // Barcode gets no width of its own; it is the last section, which stretches.
    ProductsGrid->setColumnWidth(ProductsDataSet::PLU, 80);
    ProductsGrid->setColumnWidth(ProductsDataSet::RVTName, 240);
    ProductsGrid->setColumnWidth(ProductsDataSet::Type, 80);
    ProductsGrid->setColumnWidth(ProductsDataSet::Price, 90);
    // The indicator is read from the dataset's sort, which may already be set.
    showSortIndicator();
}

bool GoodsPage::postPendingEdit() {
    // False means a refused cell edit is waiting to be corrected; callers then abandon their
    // action.
    return m_delegate->commitOpenEditor();
}

void GoodsPage::redraw() {
    // Skipped while the page is hidden or when no redrawTicket callback is set.
    if (redrawTicket && isVisible())
        redrawTicket();
}

bool GoodsPage::askUser(const QString& caption, const QString& text) {
    // When set, the ask callback replaces the message box; in the box, No is the default button.
    if (ask)
        return ask(caption, text);
    return QMessageBox::warning(this, caption, text, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

void GoodsPage::report(const QString& text) {
    if (reportError)
        reportError(text);
    else
        QMessageBox::critical(this, LangText(u"Text", u"ErrorData", u"Error"), text);
}

void GoodsPage::enableGoods(bool enabled) {
    // Only Delete and the grid are toggled, so New stays usable with an empty table.
    DeleteProductButton->setEnabled(enabled);
    ProductsGrid->setEnabled(enabled);
}

void GoodsPage::selectCurrentRow() {
    if (m_db && m_db->isOpen())
        showDataSetRow(ProductsGrid, &m_db->products(), true);
}

void GoodsPage::AddProductButtonClick() {
    addProduct();
}

bool GoodsPage::addProduct() {
    // Returns false when nothing was added, and ProductsGridInsertRow then leaves the cursor
    // alone.
    if (!m_db || !m_db->isOpen() || !postPendingEdit())
        return false;
    SearchEdit->clear(); // which switches the filter off
    try {
        addGoods(m_db->products(), m_db->connection());
    } catch (const GoodsRefused&) {
        return false; // the checks have shown why
    } catch (const UserError& e) {
        report(e.text());
        return false;
    }
    redraw();
    // The table now has at least one row, so Delete and the grid are turned back on.
    enableGoods(true);
    ProductsGrid->clearSelection();
    selectCurrentRow();
    return true;
}

void GoodsPage::ProductsGridInsertRow() {
    // The cursor's column is remembered so it can be restored on the new row; PLU is used when
    // there is no current cell.
    const int column = ProductsGrid->currentIndex().isValid()
                           ? ProductsGrid->currentIndex().column()
                           : int(ProductsDataSet::PLU);
    if (!addProduct())
        return;
    const QModelIndex current = ProductsGrid->currentIndex();
    if (current.isValid() && current.column() != column)
        ProductsGrid->setCurrentIndex(current.siblingAtColumn(column));
}

void GoodsPage::CopyProductButtonClick() {
    if (!m_db || !m_db->isOpen() || !postPendingEdit())
        return;
    ProductsDataSet& goods = m_db->products();
    try {
        // Copies the dataset's current row, not the grid selection.
        copyGoods(goods, m_db->connection(), goods.currentRow());
    } catch (const GoodsRefused&) {
        return;
    } catch (const UserError& e) {
        report(e.text());
        return;
    }
    ProductsGrid->clearSelection();
    selectCurrentRow();
    redraw();
}

void GoodsPage::DeleteProductButtonClick() {
    if (!m_db || !m_db->isOpen())
        return;
    ProductsDataSet& goods = m_db->products();
    QList<int> selected;
    for (const QModelIndex& i : ProductsGrid->selectionModel()->selectedRows())
        selected.append(i.row());
    // With fewer than two rows selected, the current row is the one deleted, so there must be one.
    if (selected.size() < 2 && goods.currentRow() < 0)
        return; // no row to ask about
    const int row = goods.currentRow();
    // The current row's PLU and name are read even when several rows are selected; the question
    // ignores them in that case.
    const QString question =
        goodsDeleteQuestion(int(selected.size()), goods.value(row, ProductsDataSet::PLU),
                            goods.value(row, ProductsDataSet::RVTName));
    if (!askUser(goodsDeleteCaption(), question))
        return;
    try {
        deleteGoods(goods, selected);
        redraw();
        // The count comes from the database, so goods that a filter hides keep the page enabled.
        if (goodsCount(m_db->connection()) == 0)
            enableGoods(false);
    } catch (const UserError& e) {
        report(e.text());
    }
}

void GoodsPage::RepriceButtonClick() {
    if (!m_db || !m_db->isOpen() || !postPendingEdit())
        return;
    ProductsDataSet& goods = m_db->products();
    QList<int> selected;
    for (const QModelIndex& i : ProductsGrid->selectionModel()->selectedRows())
        selected.append(i.row());
    // Both lists are built before the dialog opens, and the dialog's counts come from them.
    const QList<qint64> shownIds = shownRowIds(goods);
    const QList<qint64> selectedIds = rowIds(goods, selected);
    if (shownIds.isEmpty())
        return;
    RepriceDialog dialog(int(shownIds.size()), int(selectedIds.size()), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<PriceChange> change = dialog.change();
    if (!change)
        return;
    try {
        // selectedOnly chooses between the selected rows' IDs and all shown IDs.
        const RepriceResult result =
            repriceGoods(*m_db, dialog.selectedOnly() ? selectedIds : shownIds, *change);
        selectCurrentRow();
        redraw();
        reportReprice(result.report());
    } catch (const UserError& e) {
        report(e.text());
    }
}

void GoodsPage::reportReprice(const QStringList& lines) {
    // When set, this callback takes the report instead of the message box.
    if (showRepriceReport) {
        showRepriceReport(lines);
        return;
    }
    // A long list of refused rows goes to the details, so the box stays on the screen.
    constexpr qsizetype kShownRefusals = 15;
    // The first line is the summary; any further lines are refusals and make the box a warning.
    QMessageBox box(lines.size() > 1 ? QMessageBox::Warning : QMessageBox::Information,
                    LangText(u"Products", u"RepriceTitle", u"Change prices"), lines.first(),
                    QMessageBox::Ok, this);
    const QStringList refused = lines.mid(1);
    if (!refused.isEmpty()) {
        // For example, with 20 refusals, the first 15 are shown followed by "...", and all 20 go
        // to the detailed text.
        QString shown = refused.mid(0, kShownRefusals).join(u'\n');
        if (refused.size() > kShownRefusals)
            shown += QStringLiteral("\n...");
        box.setInformativeText(shown);
        if (refused.size() > kShownRefusals)
            box.setDetailedText(refused.join(u'\n'));
    }
    box.exec();
}

void GoodsPage::ProductsGridCellClick(const QModelIndex&) {
    redraw();
}

void GoodsPage::ProductsGridTitleClick(int section) {
    if (!m_db || !m_db->isOpen() || !postPendingEdit())
        return;
    ProductsDataSet& goods = m_db->products();
    // Reads the dataset's current sort, steps the cycle for the clicked column and writes it back;
    // for example, a second click on Price turns ascending into descending.
    applyGoodsSort(goods, nextGoodsSort(goodsSortOf(goods), gridColumnOfSection(section)));
    showSortIndicator();
}

void GoodsPage::showSortIndicator() {
    const GoodsSort sort = m_db && m_db->isOpen() ? goodsSortOf(m_db->products()) : GoodsSort{};
    // The grid column is turned back into a header section (a field); -1 hides the indicator.
    ProductsGrid->horizontalHeader()->setSortIndicator(
        sort.column < 0 ? -1 : goodsFieldOfColumn(sort.column), sort.order);
}

void GoodsPage::SearchComboChange(int index) {
    if (index < 0)
        return;    // the choice is being filled
    applySearch(); // the same text in the chosen column
}

void GoodsPage::SearchEditChange(const QString&) {
    applySearch();
}

void GoodsPage::applySearch() {
    if (!m_db || !m_db->isOpen())
        return;
    ProductsDataSet& goods = m_db->products();
    const QString text = SearchEdit->text();
    // Any non-empty text replaces the filter with a new search on the chosen column.
    if (!text.isEmpty()) {
        goods.setFilter(GoodsSearch(SearchCombo->currentIndex(), text).filter());
        return;
    }
    // An empty text removes the filter and brings the selection back to the current row.
    if (goods.isFiltered())
        goods.clearFilter();
    ProductsGrid->clearSelection();
    selectCurrentRow();
}

bool GoodsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ProductsGrid->viewport() && event->type() == QEvent::MouseButtonPress) {
        // With Shift the grid selects whole rows and does not edit in place.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Decided on each press before the view handles it, so a Shift-click extends the selection
        // without opening an editor.
        ProductsGrid->setEditTriggers(mouse->modifiers() & Qt::ShiftModifier
                                          ? QAbstractItemView::NoEditTriggers
                                          : m_editTriggers);
    } else if (watched == ProductsGrid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad keys count as plain, so the keypad's Insert and Delete work too.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // While a cell editor is open, Delete stays with the editor; otherwise it deletes goods
        // after asking.
        if (key->key() == Qt::Key_Delete && plain && !m_delegate->openEditor()) {
            DeleteProductButtonClick();
            return true;
        }
        // Keys that an open cell editor passes on reach the grid too: the cell is saved
        // first, and a refused one keeps the cursor where it is.
        const QModelIndex current = ProductsGrid->currentIndex();
        const bool onLastRow =
            current.isValid() && current.row() == ProductsGrid->model()->rowCount() - 1;
        // Down on the model's last row adds goods, as Insert does on any row.
        if (plain && (key->key() == Qt::Key_Insert || (key->key() == Qt::Key_Down && onLastRow))) {
            ProductsGridInsertRow();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GoodsPage::applyLanguage() {
    // Texts come from the Products language section, with the given defaults as fallbacks.
    const auto t = [](const char16_t* key, const char16_t* def) {
        return LangText(u"Products", key, def);
    };
    AddProductButton->setText(t(u"New", u"New"));
    DeleteProductButton->setText(t(u"Delete", u"Delete"));
    CopyProductButton->setText(t(u"Copy", u"Copy"));
    RepriceButton->setText(t(u"Reprice", u"Prices"));
    ImportProductsButton->setText(t(u"Import", u"Import"));
    ProductsToWordButton->setText(t(u"Export", u"Export"));
    TransmitProductsButton->setText(t(u"Upload", u"Upload"));
    ReceiveProductsButton->setText(t(u"Download", u"Download"));
    ProductsToCardButton->setText(t(u"Save", u"Save"));
    ProductsFromCardButton->setText(t(u"Load", u"Load"));
    m_titles = {t(u"PLU", u"PLU"), t(u"Name", u"Name"), t(u"Type", u"Type"), t(u"Price", u"Price"),
                t(u"Barcode", u"Barcode")};
    // Weight first, then count: this is the order of the type column's pick list.
    m_typeWords = {t(u"Weight", u"weight"), t(u"Count", u"count")};
    FindLabel1->setText(t(u"Find", u"Find"));
    FindLabel2->setText(t(u"In", u"in"));
}

} // namespace dm::gui
