#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace dm {
class Database;
}

namespace dm::gui {

class GoodsItemDelegate;

// The goods page (BaseSheet): the goods list with its toolbar, search and ticket preview.
class GoodsPage : public QWidget {
    Q_OBJECT
public:
    explicit GoodsPage(QWidget* parent = nullptr);

    void applyLanguage(); // the captions of the Products section

    // Called by the main window after every open of the database (the datasets live on
    // between reloads, so bind once per open; reattach models and hooks here).
    void bind(Database* db);
    // Saves the goods cell being edited, before anything else uses the goods (a page
    // change, closing, a transfer or card command); the checks run on it. False when
    // they refuse it: the cell stays being edited with what was typed, and what was to
    // follow should not.
    bool postPendingEdit();
    // Set by the main window: redraws the ticket preview from the database.
    std::function<void()> redrawTicket;
    QStringList columnTitles() const { return m_titles; }
    QStringList typeWords() const { return m_typeWords; } // weight word, count word

    // Asks a Yes/No question (a warning message box); true for Yes. Replaceable, so that
    // tests answer it.
    std::function<bool(const QString& caption, const QString& text)> ask;
    // Shows a refusal of the data layer (a PLU beyond its range, a failed write); the
    // goods checks show their own messages. A message box unless replaced.
    std::function<void(const QString& text)> reportError;
    // Shows the report of a change of prices (its first line counts the goods changed,
    // each further line names a refused row). A message box unless replaced.
    std::function<void(const QStringList& report)> showRepriceReport;

    GoodsItemDelegate* gridDelegate() const { return m_delegate; }

    QToolButton* AddProductButton;
    QToolButton* DeleteProductButton;
    QToolButton* CopyProductButton;
    QToolButton* RepriceButton;
    QToolButton* ImportProductsButton;
    QToolButton* ProductsToWordButton;
    QToolButton* TransmitProductsButton;
    QToolButton* ProductsToCardButton;
    QToolButton* ReceiveProductsButton;
    QToolButton* ProductsFromCardButton;
    QLabel* FindLabel1;
    QLineEdit* SearchEdit;
    QLabel* FindLabel2;
    QComboBox* SearchCombo;
    QTableView* ProductsGrid;
    QLabel* TicketImage;

public slots:
    void AddProductButtonClick();
    // The Insert key, or Down on the last row: a new goods row, as New makes it, with
    // the cursor on it in the same column.
    void ProductsGridInsertRow();
    void CopyProductButtonClick();
    void DeleteProductButtonClick();
    // Prices: asks which goods (those shown, or the selected ones) and the change, then
    // changes their prices and shows one report.
    void RepriceButtonClick();
    void ProductsGridCellClick(const QModelIndex& index);
    void ProductsGridTitleClick(int section);
    void SearchComboChange(int index);
    void SearchEditChange(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool addProduct();
    void applySearch();
    void selectCurrentRow();
    void showSortIndicator();
    void enableGoods(bool enabled);
    bool askUser(const QString& caption, const QString& text);
    void report(const QString& text);
    void reportReprice(const QStringList& lines);
    void redraw();

    Database* m_db = nullptr;
    QStringList m_titles;
    QStringList m_typeWords;
    GoodsItemDelegate* m_delegate;
    QAbstractItemView::EditTriggers m_editTriggers;
};

} // namespace dm::gui
