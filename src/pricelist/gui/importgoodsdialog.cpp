/*
 * Builds the import dialog's widgets and keeps them in step with one ImportPreview. Each user
 * choice is passed to the preview, and the show methods then redraw whatever depends on it.
 * showFile redraws everything after a file is opened. reread wraps a change of encoding, separator
 * or sheet, so that on failure the reading controls return to the table's values and the error is
 * shown. Column and header choices redraw only the columns, the preview and the report. Refills
 * done in code run under QSignalBlocker so they do not call the change slots again, and m_busy
 * holds off the commands and closing while an import runs.
 */
#include "pricelist/gui/importgoodsdialog.h"

#include "app/errors.h"
#include "app/langtext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace dm::gui {

namespace {

// How often an import lets the window repaint, at most.
constexpr qint64 kRepaintMs = 50;

// Goods columns in the order of the column combos, the titles and the preview columns.
// columnChosen indexes ColumnCombos by the enum's own value, so this order has to match the
// enum's.
const GoodsColumn kGoodsColumns[GoodsColumnCount] = {GoodsColumn::Plu, GoodsColumn::Name,
                                                     GoodsColumn::Type, GoodsColumn::Price,
                                                     GoodsColumn::Barcode};

// The combo is owned by its parent widget and grows with its contents; the column combos replace
// this size policy later.
QComboBox* makeCombo(QWidget* parent, const QString& name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

} // namespace

ImportGoodsDialog::ImportGoodsDialog(Database& db, const QStringList& goodsTitles, QWidget* parent)
    : QDialog(parent), m_db(db), m_titles(goodsTitles) {
    setObjectName(QStringLiteral("ImportGoodsDialog"));
    setWindowTitle(LangText(u"PriceList", u"DialogTitle", u"Import goods"));
    // Defaults to the real file dialog. ChooseFileButtonClick calls whatever chooseFile holds when
    // the button is clicked, so a test can replace it after construction.
    chooseFile = [this](const QString& folder) { return showFileDialog(folder); };

    // The file and how it is read.
    auto* fileLabel = new QLabel(LangText(u"PriceList", u"File", u"File"), this);
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    FileEdit->setReadOnly(true);
    ChooseFileButton = new QToolButton(this);
    ChooseFileButton->setObjectName(QStringLiteral("ChooseFileButton"));
    ChooseFileButton->setText(QStringLiteral("..."));
    EncodingLabel = new QLabel(LangText(u"PriceList", u"Encoding", u"Encoding"), this);
    EncodingCombo = makeCombo(this, QStringLiteral("EncodingCombo"));
    // The item data is the enum value as an int, so showReading can findData the table's encoding.
    // Auto is not offered, and an encoding with no item selects nothing (-1).
    for (const TextEncoding e :
         {TextEncoding::Utf8, TextEncoding::Utf16, TextEncoding::Windows1251})
        EncodingCombo->addItem(EncodingTitle(e), int(e));
    SeparatorLabel = new QLabel(LangText(u"PriceList", u"Separator", u"Separator"), this);
    SeparatorCombo = makeCombo(this, QStringLiteral("SeparatorCombo"));
    // The item data is the QChar itself, which SeparatorComboChange reads back with toChar;
    // SeparatorTitle shows the tab as a word.
    for (const QChar c : {QChar(u';'), QChar(u','), QChar(u'\t')})
        SeparatorCombo->addItem(SeparatorTitle(c), c);
    SheetLabel = new QLabel(LangText(u"PriceList", u"Sheet", u"Sheet"), this);
    SheetCombo = makeCombo(this, QStringLiteral("SheetCombo"));
    EncodingLabel->setBuddy(EncodingCombo);
    SeparatorLabel->setBuddy(SeparatorCombo);
    SheetLabel->setBuddy(SheetCombo);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(FileEdit, 1);
    fileRow->addWidget(ChooseFileButton);
    auto* readingRow = new QHBoxLayout;
    readingRow->addWidget(EncodingLabel);
    readingRow->addWidget(EncodingCombo);
    readingRow->addSpacing(12);
    readingRow->addWidget(SeparatorLabel);
    readingRow->addWidget(SeparatorCombo);
    readingRow->addSpacing(12);
    readingRow->addWidget(SheetLabel);
    readingRow->addWidget(SheetCombo, 1);
    readingRow->addStretch(1);

    // Which column of the file gives each goods column.
    auto* columns = new QGroupBox(LangText(u"PriceList", u"Columns", u"Columns"), this);
    auto* columnsLayout = new QGridLayout(columns);
    for (int c = 0; c < GoodsColumnCount; ++c) {
        auto* label = new QLabel(m_titles.value(c), columns);
        ColumnCombos[size_t(c)] =
            makeCombo(columns, goodsColumnKey(kGoodsColumns[c]) + QStringLiteral("ColumnCombo"));
        // Capped at about ten characters instead of growing, so long first-row texts from
        // fileColumnNames do not widen the grid.
        ColumnCombos[size_t(c)]->setSizeAdjustPolicy(
            QComboBox::AdjustToMinimumContentsLengthWithIcon);
        ColumnCombos[size_t(c)]->setMinimumContentsLength(10);
        label->setBuddy(ColumnCombos[size_t(c)]);
        columnsLayout->addWidget(label, 0, c);
        columnsLayout->addWidget(ColumnCombos[size_t(c)], 1, c);
    }
    HeaderRowCheck =
        new QCheckBox(LangText(u"PriceList", u"HeaderRow", u"The first row is a header"), columns);
    HeaderRowCheck->setObjectName(QStringLiteral("HeaderRowCheck"));
    // The header check spans every goods column on the grid's third row.
    columnsLayout->addWidget(HeaderRowCheck, 2, 0, 1, GoodsColumnCount);

    // The first rows as they will be read.
    auto* previewLabel = new QLabel(
        LangText(u"PriceList", u"Preview", u"The first rows as they will be read"), this);
    // Starts with no rows; showPreview sets the row count and fills each cell.
    PreviewTable = new QTableWidget(0, GoodsColumnCount, this);
    PreviewTable->setObjectName(QStringLiteral("PreviewTable"));
    // mid takes at most GoodsColumnCount titles, so a longer title list adds no columns.
    PreviewTable->setHorizontalHeaderLabels(m_titles.mid(0, GoodsColumnCount));
    PreviewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PreviewTable->setSelectionMode(QAbstractItemView::NoSelection);
    PreviewTable->verticalHeader()->setDefaultSectionSize(20);
    PreviewTable->horizontalHeader()->setStretchLastSection(true);
    PreviewTable->setColumnWidth(int(GoodsColumn::Plu), 80);
    PreviewTable->setColumnWidth(int(GoodsColumn::Name), 220);
    PreviewTable->setColumnWidth(int(GoodsColumn::Type), 80);
    PreviewTable->setColumnWidth(int(GoodsColumn::Price), 90);
    previewLabel->setBuddy(PreviewTable);

    // The mode, the check and the import.
    auto* modes = new QGroupBox(LangText(u"PriceList", u"Mode", u"Mode"), this);
    MergeButton = new QRadioButton(
        LangText(u"PriceList", u"Merge",
                 u"Merge: the goods of the list are added or changed, the others stay"),
        modes);
    MergeButton->setObjectName(QStringLiteral("MergeButton"));
    ReplaceButton = new QRadioButton(
        LangText(u"PriceList", u"Replace",
                 u"Replace: the list becomes the goods; the goods before it are kept in a copy "
                 u"of the database"),
        modes);
    ReplaceButton->setObjectName(QStringLiteral("ReplaceButton"));
    MergeButton->setChecked(true);
    auto* modesLayout = new QVBoxLayout(modes);
    modesLayout->addWidget(MergeButton);
    modesLayout->addWidget(ReplaceButton);

    CheckButton = new QPushButton(LangText(u"PriceList", u"Check", u"Check"), this);
    CheckButton->setObjectName(QStringLiteral("CheckButton"));
    // Only ImportButton is the default button, so Enter imports instead of checking or closing.
    CheckButton->setAutoDefault(false);
    SkipRefusedCheck =
        new QCheckBox(LangText(u"PriceList", u"SkipRefused", u"Import the rows that pass"), this);
    SkipRefusedCheck->setObjectName(QStringLiteral("SkipRefusedCheck"));
    ReportLabel = new QLabel(this);
    ReportLabel->setObjectName(QStringLiteral("ReportLabel"));
    ReportLabel->setWordWrap(true);
    ReportLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    RefusedList = new QListWidget(this);
    RefusedList->setObjectName(QStringLiteral("RefusedList"));
    RefusedList->setMaximumHeight(90);
    ImportProgress = new QProgressBar(this);
    ImportProgress->setObjectName(QStringLiteral("ImportProgress"));
    // A range of 0 to 1 at value 0 shows an empty bar until an import's progress callback sets the
    // real range.
    ImportProgress->setRange(0, 1);
    ImportProgress->setValue(0);
    ImportButton = new QPushButton(LangText(u"PriceList", u"Import", u"Import"), this);
    ImportButton->setObjectName(QStringLiteral("ImportButton"));
    ImportButton->setDefault(true);
    CloseButton = new QPushButton(LangText(u"PriceList", u"Close", u"Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setAutoDefault(false);

    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(CheckButton);
    checkRow->addWidget(SkipRefusedCheck);
    checkRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ImportProgress, 1);
    buttons->addWidget(ImportButton);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(readingRow);
    layout->addWidget(columns);
    layout->addWidget(previewLabel);
    layout->addWidget(PreviewTable, 1);
    layout->addWidget(modes);
    layout->addLayout(checkRow);
    layout->addWidget(ReportLabel);
    layout->addWidget(RefusedList);
    layout->addLayout(buttons);
    resize(760, 640);

    connect(ChooseFileButton, &QToolButton::clicked, this,
            &ImportGoodsDialog::ChooseFileButtonClick);
    // Connected only after the combos are filled. Adding the first item selects index 0 and emits
    // currentIndexChanged, and that must not reach the slots.
    connect(EncodingCombo, &QComboBox::currentIndexChanged, this,
            &ImportGoodsDialog::EncodingComboChange);
    connect(SeparatorCombo, &QComboBox::currentIndexChanged, this,
            &ImportGoodsDialog::SeparatorComboChange);
    connect(SheetCombo, &QComboBox::currentIndexChanged, this,
            &ImportGoodsDialog::SheetComboChange);
    for (int c = 0; c < GoodsColumnCount; ++c)
        connect(ColumnCombos[size_t(c)], &QComboBox::currentIndexChanged, this,
                [this, c](int index) { columnChosen(kGoodsColumns[c], index); });
    // clicked, not toggled, so the setChecked in showColumns does not call HeaderRowCheckClick.
    connect(HeaderRowCheck, &QCheckBox::clicked, this, &ImportGoodsDialog::HeaderRowCheckClick);
    // toggled fires whenever the choice of mode changes, because the two buttons are exclusive. A
    // report made under the other mode no longer applies, so it is cleared.
    connect(MergeButton, &QRadioButton::toggled, this, [this] { clearReport(); });
    connect(CheckButton, &QPushButton::clicked, this, &ImportGoodsDialog::CheckButtonClick);
    connect(ImportButton, &QPushButton::clicked, this, &ImportGoodsDialog::ImportButtonClick);
    // Close goes through reject, which refuses while an import is running.
    connect(CloseButton, &QPushButton::clicked, this, &ImportGoodsDialog::reject);

    // With no file open, this shows the empty state: controls disabled, no rows, and Check and
    // Import off.
    showFile();
}

bool ImportGoodsDialog::openFile(const QString& path) {
    try {
        // open throws before it changes anything, so on failure the previous file and its controls
        // stay and only the error is added.
        m_preview.open(path);
    } catch (const UserError& e) {
        showError(e.text());
        return false;
    }
    showFile();
    return true;
}

void ImportGoodsDialog::showFile() {
    FileEdit->setText(QDir::toNativeSeparators(m_preview.path()));
    showReading();
    showColumns();
    showPreview();
    clearReport();
}

void ImportGoodsDialog::showReading() {
    const bool open = m_preview.isOpen();
    const bool workbook = m_preview.isWorkbook();
    const SheetTable& table = m_preview.table();
    {
        // Blocked so that setting the index from the table does not call EncodingComboChange and
        // read the file again.
        const QSignalBlocker quiet(EncodingCombo);
        EncodingCombo->setCurrentIndex(
            open && !workbook ? EncodingCombo->findData(int(table.encoding)) : -1);
    }
    {
        const QSignalBlocker quiet(SeparatorCombo);
        SeparatorCombo->setCurrentIndex(
            open && !workbook ? SeparatorCombo->findData(table.separator) : -1);
    }
    {
        const QSignalBlocker quiet(SheetCombo);
        // Refilled every time, because another workbook may have other sheets; indexOf gives -1,
        // so no selection, when the sheet is not among the names.
        SheetCombo->clear();
        if (workbook) {
            SheetCombo->addItems(table.sheetNames);
            SheetCombo->setCurrentIndex(int(table.sheetNames.indexOf(table.sheet)));
        }
    }
    // A workbook shows only the sheet choice, and a text file shows only the encoding and
    // separator choices.
    for (QWidget* w :
         {static_cast<QWidget*>(EncodingLabel), static_cast<QWidget*>(EncodingCombo),
          static_cast<QWidget*>(SeparatorLabel), static_cast<QWidget*>(SeparatorCombo)})
        w->setVisible(!workbook);
    SheetLabel->setVisible(workbook);
    SheetCombo->setVisible(workbook);
    EncodingCombo->setEnabled(open);
    SeparatorCombo->setEnabled(open);
}

void ImportGoodsDialog::showColumns() {
    const QStringList names = m_preview.fileColumnNames();
    const ColumnMap& map = m_preview.columns();
    for (int c = 0; c < GoodsColumnCount; ++c) {
        QComboBox* combo = ColumnCombos[size_t(c)];
        // Blocked because clear and refill change the current index; otherwise columnChosen would
        // run and overwrite the map.
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItem(LangText(u"PriceList", u"NoColumn", u"none"), -1);
        for (int i = 0; i < names.size(); ++i)
            combo->addItem(names[i], i);
        // Item 0 is "none" with data -1, so file column i is at index i + 1. For example, file
        // column 2 selects index 3, and -1 selects index 0.
        combo->setCurrentIndex(map.at(kGoodsColumns[c]) + 1);
        combo->setEnabled(m_preview.isOpen());
    }
    HeaderRowCheck->setChecked(map.headerRow);
    HeaderRowCheck->setEnabled(m_preview.isOpen());
}

void ImportGoodsDialog::showPreview() {
    const QList<ImportPreview::PreviewRow> rows = m_preview.previewRows();
    PreviewTable->clearContents();
    PreviewTable->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // The vertical header shows each row's number in the file as previewRows gives it, not its
        // position in the table.
        PreviewTable->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(rows[r].row)));
        for (int c = 0; c < GoodsColumnCount; ++c)
            PreviewTable->setItem(r, c, new QTableWidgetItem(rows[r].cells.value(c)));
    }
    // Called from here because the choice of column decides canImport.
    enableCommands();
}

void ImportGoodsDialog::enableCommands() {
    // Check and Import need a PLU column and no running import. Choosing a file and closing only
    // need no running import.
    const bool ready = m_preview.canImport() && !m_busy;
    CheckButton->setEnabled(ready);
    ImportButton->setEnabled(ready);
    ChooseFileButton->setEnabled(!m_busy);
    CloseButton->setEnabled(!m_busy);
}

void ImportGoodsDialog::clearReport() {
    ReportLabel->setStyleSheet(QString());
    // An open file with no PLU column gets a hint instead of an empty report.
    if (m_preview.isOpen() && !m_preview.canImport())
        ReportLabel->setText(
            LangText(u"PriceList", u"ChoosePlu", u"Choose the column that gives the PLU"));
    else
        ReportLabel->clear();
    RefusedList->clear();
    RefusedList->setVisible(false);
    // Hidden and unchecked on every reset, so skipping applies only to the refused rows of the
    // report last shown.
    SkipRefusedCheck->setVisible(false);
    SkipRefusedCheck->setChecked(false);
    ImportProgress->setValue(0);
}

void ImportGoodsDialog::showReport(const ImportReportText& text, bool warn) {
    ReportLabel->setStyleSheet(warn ? QStringLiteral("color: #a00000;") : QString());
    ReportLabel->setText(text.summary);
    RefusedList->clear();
    RefusedList->addItems(text.refused);
    // The list appears only when there are refused lines to show.
    RefusedList->setVisible(!text.refused.isEmpty());
    // Rows refused: the user may still import the others.
    if (!text.refused.isEmpty())
        SkipRefusedCheck->setVisible(true);
}

void ImportGoodsDialog::showError(const QString& text) {
    showReport({text, {}}, true);
}

void ImportGoodsDialog::reread(const std::function<void()>& change) {
    try {
        // change calls a preview setter that reads the file again; on failure the preview keeps
        // the table it had.
        change();
    } catch (const UserError& e) {
        // The combo still shows the choice that failed. showReading sets it back to the table's
        // values under a signal blocker, so no second read runs.
        showReading(); // back to what the table was read with
        showError(e.text());
        return;
    }
    showReading();
    showColumns();
    showPreview();
    clearReport();
}

void ImportGoodsDialog::ChooseFileButtonClick() {
    // Starts in the open file's folder; with no file open, the home folder.
    const QString folder =
        m_preview.isOpen() ? QFileInfo(m_preview.path()).absolutePath() : QDir::homePath();
    // A missing chooseFile or a cancel gives an empty path, and nothing happens.
    const QString path = chooseFile ? chooseFile(folder) : QString();
    if (!path.isEmpty())
        openFile(path);
}

void ImportGoodsDialog::EncodingComboChange(int index) {
    // An index of -1 selects nothing and is ignored.
    if (index < 0)
        return;
    const auto encoding = TextEncoding(EncodingCombo->itemData(index).toInt());
    // reread runs the lambda before it returns, so capturing the local encoding by reference
    // works.
    reread([&] { m_preview.setEncoding(encoding); });
}

void ImportGoodsDialog::SeparatorComboChange(int index) {
    if (index < 0)
        return;
    const QChar separator = SeparatorCombo->itemData(index).toChar();
    reread([&] { m_preview.setSeparator(separator); });
}

void ImportGoodsDialog::SheetComboChange(int index) {
    if (index < 0)
        return;
    const QString sheet = SheetCombo->itemText(index);
    reread([&] { m_preview.setSheet(sheet); });
}

void ImportGoodsDialog::columnChosen(GoodsColumn column, int index) {
    if (index < 0)
        return;
    // The item data is the file column, -1 for none; setColumn also turns any column outside the
    // file into -1.
    m_preview.setColumn(column, ColumnCombos[size_t(column)]->itemData(index).toInt());
    // Only the preview and the report change; the reading controls and the combo lists stay as
    // they are.
    showPreview();
    clearReport();
}

void ImportGoodsDialog::HeaderRowCheckClick(bool checked) {
    m_preview.setHeaderRow(checked);
    // The columns are redrawn because setHeaderRow may take the column choices from the first row.
    showColumns();
    showPreview();
    clearReport();
}

GoodsImportMode ImportGoodsDialog::mode() const {
    return ReplaceButton->isChecked() ? GoodsImportMode::Replace : GoodsImportMode::Merge;
}

void ImportGoodsDialog::CheckButtonClick() {
    // The same guard as the disabled button, for calls made directly to the slot.
    if (!m_preview.canImport() || m_busy)
        return;
    try {
        const GoodsImportReport report = m_preview.check(m_db, mode());
        // Shown as a warning when any row is refused; rowCount leaves out a header row.
        showReport(CheckReportText(report, m_preview.rowCount()), !report.refused.isEmpty());
    } catch (const UserError& e) {
        showError(e.text());
    }
}

void ImportGoodsDialog::ImportButtonClick() {
    if (!m_preview.canImport() || m_busy)
        return;
    // Offered (and cleared) with the refused rows.
    const bool skipRefused = SkipRefusedCheck->isChecked();
    // Set before any event is processed, so the progress callback's processEvents cannot start a
    // second import or close the dialog; enableCommands also disables the buttons.
    m_busy = true;
    enableCommands();
    ImportProgress->setValue(0);
    // The bar follows the rows; the window repaints now and then, taking no input.
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    const auto progress = [&](int done, int total) {
        // The range follows total on each call; the max with 1 keeps an import of zero rows from
        // an empty 0 to 0 range.
        ImportProgress->setRange(0, std::max(total, 1));
        ImportProgress->setValue(done);
        if (sinceRepaint.elapsed() >= kRepaintMs) {
            // Excluding user input lets the bar and window repaint while clicks and keys wait, at
            // most about once every kRepaintMs.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceRepaint.restart();
        }
    };
    try {
        const GoodsImportReport report = m_preview.import(m_db, mode(), skipRefused, progress);
        // Once true it stays true, so an import that wrote nothing after one that did still
        // reports a change to the caller.
        m_goodsChanged = m_goodsChanged || report.written;
        showReport(ImportResultText(report, skipRefused), !report.refused.isEmpty());
    } catch (const UserError& e) {
        showError(e.text());
    }
    // Reached after success and after a caught UserError, so the commands come back either way.
    m_busy = false;
    enableCommands();
}

void ImportGoodsDialog::reject() {
    if (m_busy)
        return; // the import runs to its end
    QDialog::reject();
}

QString ImportGoodsDialog::showFileDialog(const QString& folder) {
    // The filter offers csv, xlsx and txt first, then all files. A cancel returns an empty text,
    // which ChooseFileButtonClick ignores.
    const QString filter = LangText(u"PriceList", u"FileFilter", u"Price lists") +
                           QStringLiteral(" (*.csv *.xlsx *.txt);;") +
                           LangText(u"PriceList", u"AllFiles", u"All files") +
                           QStringLiteral(" (*)");
    return QFileDialog::getOpenFileName(
        this, LangText(u"PriceList", u"OpenDialog", u"Choose a price list"), folder, filter);
}

} // namespace dm::gui
