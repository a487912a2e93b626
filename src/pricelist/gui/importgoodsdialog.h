#pragma once

#include "pricelist/importpreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

#include <array>
#include <functional>

namespace dm {
class Database;
}

namespace dm::gui {

// The goods page's Import: a price list file, how it is read (encoding, separator, sheet),
// which of its columns gives each goods column, its first rows as they will be read, the
// mode (merge or replace), a check that lists the refused rows, and the import with its
// progress and result. What the file reads as and what the import does are
// ImportPreview's; the dialog shows them and passes the user's choices on.
class ImportGoodsDialog : public QDialog {
    Q_OBJECT
public:
    // goodsTitles: the goods grid's column titles (PLU, name, type, price, barcode).
    ImportGoodsDialog(Database& db, const QStringList& goodsTitles, QWidget* parent = nullptr);

    // Replaceable for tests: asks for a price list file (the file dialog by default, in
    // the folder given; an empty text when the user cancels).
    std::function<QString(const QString& folder)> chooseFile;

    // Reads the file and shows it; false, with the reason shown, when it cannot be read
    // (whatever was open before stays).
    bool openFile(const QString& path);
    const ImportPreview& preview() const { return m_preview; }
    // Whether an import changed the goods while the dialog was open.
    bool goodsChanged() const { return m_goodsChanged; }

    QLineEdit* FileEdit;
    QToolButton* ChooseFileButton;
    QLabel* EncodingLabel;
    QComboBox* EncodingCombo;
    QLabel* SeparatorLabel;
    QComboBox* SeparatorCombo;
    QLabel* SheetLabel;
    QComboBox* SheetCombo;
    std::array<QComboBox*, GoodsColumnCount> ColumnCombos;
    QCheckBox* HeaderRowCheck;
    QTableWidget* PreviewTable;
    QRadioButton* MergeButton;
    QRadioButton* ReplaceButton;
    QPushButton* CheckButton;
    QCheckBox* SkipRefusedCheck;
    QLabel* ReportLabel;
    QListWidget* RefusedList;
    QProgressBar* ImportProgress;
    QPushButton* ImportButton;
    QPushButton* CloseButton;

public slots:
    void ChooseFileButtonClick();
    void CheckButtonClick();
    void ImportButtonClick();
    void EncodingComboChange(int index);
    void SeparatorComboChange(int index);
    void SheetComboChange(int index);
    void HeaderRowCheckClick(bool checked);

protected:
    void reject() override;

private:
    // Runs a change of how the file is read; an error is shown and the table read before
    // stays.
    void reread(const std::function<void()>& change);
    void columnChosen(GoodsColumn column, int index);
    void showFile();
    void showReading();
    void showColumns();
    void showPreview();
    void showReport(const ImportReportText& text, bool warn);
    void showError(const QString& text);
    void clearReport();
    void enableCommands();
    GoodsImportMode mode() const;
    QString showFileDialog(const QString& folder);

    Database& m_db;
    QStringList m_titles;
    ImportPreview m_preview;
    bool m_busy = false;
    bool m_goodsChanged = false;
};

} // namespace dm::gui
