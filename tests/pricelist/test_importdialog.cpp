// The goods page's Import and Export buttons in the real window over real files: the open
// and save dialogs are the window's seams, the import dialog is worked as the user would,
// and the goods are read back from the database file.
#include "../lang/qstringprint.h"
#include "app/gui/mainwindow.h"
#include "app/inifile.h"
#include "db/backups.h"
#include "db/database.h"
#include "editors/gui/goodspage.h"
#include "export/documentexport.h"
#include "export/gui/exportcommands.h"
#include "guisupport.h"
#include "pricelist/gui/importcommands.h"
#include "pricelist/gui/importgoodsdialog.h"
#include "russianpricelist.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace dm {
namespace {

using gui::ImportGoodsDialog;

// Runs the real main window over a scratch program folder. The open dialog returns chosen, and the
// import dialog is never shown: runDialog counts it in dialogsShown and hands it to during, which
// plays the user. Price lists are written into files.
class ImportDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(files.isValid()); }
    void TearDown() override {
        // The window is released first, then the default locale is reset, because some tests
        // change it. Any message collected in errors during the test fails it.
        window.form.reset();
        QLocale::setDefault(QLocale::c());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }

    // The language is written to terminal.ini before the window starts, so the window opens in
    // that language.
    void start(const QString& language = QStringLiteral("ENG")) {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                                  QStringLiteral("Global"), QStringLiteral("Language"), language));
        window = test::startQuietWindow(folder.root(), errors);
        ASSERT_TRUE(db().isOpen());
        // An empty chosen acts as a cancelled open dialog; the first test relies on this.
        window.form->importCommands()->askOpenPath = [this](const QString&) { return chosen; };
        // This replaces the dialog's modal run: the dialog object is built and filled, during
        // works on it, and when during returns the dialog counts as closed.
        window.form->importCommands()->runDialog = [this](ImportGoodsDialog& dialog) {
            ++dialogsShown;
            if (during)
                during(dialog);
        };
        // The file opener always reports success, so nothing outside the test opens the written
        // files.
        window.form->setFileOpener([](const QString&) { return true; });
    }
    Database& db() { return window.form->database(); }
    void addGoods(const char* values) {
        QSqlQuery q(db().connection());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Products (PLU, RVTName, \"Type\", Price, "
                                          "Barcode) VALUES ") +
                           QString::fromUtf8(values)));
        // ReloadAll makes the window read the goods just inserted by SQL.
        ASSERT_TRUE(window.form->ReloadAll());
    }
    QStringList goods() {
        return test::rowsAsText(db().connection(),
                                {"SELECT PLU, RVTName, \"Type\", Price, "
                                 "IFNULL(Barcode, '') FROM Products ORDER BY PLU"});
    }
    // The goods the goods page shows, as PLU and name.
    QStringList shownGoods() {
        QStringList shown;
        const QAbstractItemModel* m = window.form->goodsPage()->ProductsGrid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            shown << m->index(r, ProductsDataSet::PLU).data().toString() + u' ' +
                         m->index(r, ProductsDataSet::RVTName).data().toString();
        return shown;
    }
    QString list(const QString& name, const QStringList& lines) {
        const QString path = files.filePath(name);
        // The lines are written as a file through test::russianPriceList, in the form the
        // Russian-list test expects.
        test::writeFile(path, test::russianPriceList(lines));
        return path;
    }
    void clickImport() { window.form->goodsPage()->ImportProductsButton->click(); }
    static QStringList listed(const QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static QString previewCell(const ImportGoodsDialog& d, int row, GoodsColumn column) {
        const QTableWidgetItem* item = d.PreviewTable->item(row, int(column));
        return item ? item->text() : QStringLiteral("<none>");
    }
    static QComboBox* combo(const ImportGoodsDialog& d, GoodsColumn column) {
        // The column combos are indexed by the GoodsColumn value.
        return d.ColumnCombos[size_t(column)];
    }

    test::ScratchProgramFolder folder;
    QTemporaryDir files;
    QStringList errors;
    test::StartedWindow window;
    QString chosen;
    std::function<void(ImportGoodsDialog&)> during;
    int dialogsShown = 0;
};

TEST_F(ImportDialogTest, ARussianListShowsItsEncodingSeparatorColumnsAndRowsAndIsReadAgain) {
    start();
    chosen = list(QStringLiteral("prices.csv"), test::russianGoodsLines());
    during = [this](ImportGoodsDialog& d) {
        EXPECT_EQ(d.FileEdit->text(), QDir::toNativeSeparators(chosen));
        // The encoding, the separator and the header row are all detected from the file; a CSV has
        // no sheets, so the sheet combo stays hidden.
        EXPECT_EQ(d.EncodingCombo->currentText(), QStringLiteral("Windows-1251"));
        EXPECT_EQ(d.SeparatorCombo->currentText(), QStringLiteral(";"));
        EXPECT_FALSE(d.SheetCombo->isVisibleTo(&d));
        EXPECT_TRUE(d.HeaderRowCheck->isChecked());
        EXPECT_EQ(combo(d, GoodsColumn::Plu)->currentText(), QStringLiteral("1: Код"));
        EXPECT_EQ(combo(d, GoodsColumn::Price)->currentText(), QStringLiteral("4: Цена"));
        EXPECT_EQ(combo(d, GoodsColumn::Barcode)->currentText(), QStringLiteral("5: Штрихкод"));
        ASSERT_EQ(d.PreviewTable->rowCount(), 3);
        // The vertical header gives file row numbers, so the first data row, after the header in
        // row 1, shows as 2.
        EXPECT_EQ(d.PreviewTable->verticalHeaderItem(0)->text(), QStringLiteral("2"));
        EXPECT_EQ(d.PreviewTable->horizontalHeaderItem(1)->text(), QStringLiteral("Name"));
        EXPECT_EQ(previewCell(d, 0, GoodsColumn::Name), QStringLiteral("Молоко 3,2%"));
        EXPECT_EQ(previewCell(d, 0, GoodsColumn::Price), QStringLiteral("89,90"));
        EXPECT_EQ(previewCell(d, 2, GoodsColumn::Type), QStringLiteral("кг"));
        EXPECT_TRUE(d.MergeButton->isChecked());
        EXPECT_TRUE(d.ImportButton->isEnabled());

        // Commas split the fields elsewhere: the header names nothing, the PLU is wanted.
        d.SeparatorCombo->setCurrentIndex(d.SeparatorCombo->findData(QChar(u',')));
        EXPECT_EQ(combo(d, GoodsColumn::Plu)->currentIndex(), 0);
        EXPECT_EQ(combo(d, GoodsColumn::Plu)->count(), 1 + 3);
        EXPECT_EQ(previewCell(d, 0, GoodsColumn::Name), QString());
        EXPECT_FALSE(d.ImportButton->isEnabled());
        EXPECT_FALSE(d.CheckButton->isEnabled());
        EXPECT_EQ(d.ReportLabel->text(), QStringLiteral("Choose the column that gives the PLU"));

        // Switching back to semicolons maps the columns from the header again.
        d.SeparatorCombo->setCurrentIndex(d.SeparatorCombo->findData(QChar(u';')));
        EXPECT_EQ(combo(d, GoodsColumn::Plu)->currentText(), QStringLiteral("1: Код"));
        EXPECT_EQ(previewCell(d, 0, GoodsColumn::Name), QStringLiteral("Молоко 3,2%"));
        EXPECT_TRUE(d.ImportButton->isEnabled());

        // A column chosen by hand: none gives the barcodes.
        combo(d, GoodsColumn::Barcode)->setCurrentIndex(0);
        EXPECT_EQ(previewCell(d, 0, GoodsColumn::Barcode), QString());
        EXPECT_FALSE(d.preview().columns().has(GoodsColumn::Barcode));

        // Another file that cannot be read is named; the list shown stays.
        const QString shown = chosen;
        // This is a file that was never written. Choosing it reports the error, and the list
        // already loaded stays shown.
        chosen = files.filePath(QStringLiteral("missing.csv"));
        d.ChooseFileButton->click();
        EXPECT_TRUE(d.ReportLabel->text().contains(QStringLiteral("missing.csv")))
            << d.ReportLabel->text().toStdString();
        EXPECT_EQ(d.FileEdit->text(), QDir::toNativeSeparators(shown));
        EXPECT_EQ(d.PreviewTable->rowCount(), 3);
    };
    // During this dialog nothing clicks Import, so the database stays empty once the dialog
    // returns.
    clickImport();
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_TRUE(goods().isEmpty()) << "nothing imported";

    // Cancelled in the open dialog: no import dialog.
    chosen.clear();
    // With chosen cleared, the open dialog counts as cancelled, so no import dialog is built and
    // the count stays at 1.
    clickImport();
    EXPECT_EQ(dialogsShown, 1);
}

TEST_F(ImportDialogTest, CheckListsTheRefusedRowsAndImportWritesThePassingOnesWhenAsked) {
    start();
    ASSERT_FALSE(window.form->goodsPage()->ProductsGrid->isEnabled()) << "no goods yet";
    QStringList lines = test::russianGoodsLines();
    // The two lines added at rows 5 and 6 are one with a bad price and one that repeats PLU 1 from
    // row 2. This makes 5 data rows, 2 of them refused.
    lines << QStringLiteral("16;Кефир;шт;12,5x;") << QStringLiteral("1;Молоко снова;шт;10,00;");
    chosen = list(QStringLiteral("prices.csv"), lines);
    const QStringList refused{QStringLiteral("row 5: 12,5x: Incorrect price"),
                              QStringLiteral("row 6: 1: the PLU is already in row 2")};
    bool changed = false;
    during = [&](ImportGoodsDialog& d) {
        // The option to skip refused rows stays hidden until a check has found some.
        EXPECT_FALSE(d.SkipRefusedCheck->isVisibleTo(&d));
        d.CheckButton->click();
        EXPECT_EQ(listed(d.RefusedList), refused);
        EXPECT_EQ(d.ReportLabel->text(),
                  QStringLiteral("Rows: 5, refused: 2. An import would give: Goods added: 3, "
                                 "changed: 0, removed: 0"));
        EXPECT_TRUE(d.SkipRefusedCheck->isVisibleTo(&d));
        EXPECT_TRUE(goods().isEmpty()) << "a check writes nothing";

        // Refused rows hold the whole list back unless the user lets the rest in.
        d.ImportButton->click();
        EXPECT_EQ(d.ReportLabel->text(), QStringLiteral("Nothing was written: rows refused: 2"));
        EXPECT_EQ(listed(d.RefusedList), refused);
        EXPECT_TRUE(goods().isEmpty());
        EXPECT_FALSE(d.goodsChanged());

        d.SkipRefusedCheck->setChecked(true);
        d.ImportButton->click();
        EXPECT_EQ(d.ReportLabel->text(),
                  QStringLiteral("Goods added: 3, changed: 0, removed: 0. Rows left out: 2"));
        EXPECT_EQ(d.ImportProgress->value(), d.ImportProgress->maximum());
        // The progress maximum is the number of data rows, 5, and it ends full.
        EXPECT_EQ(d.ImportProgress->maximum(), 5);
        changed = d.goodsChanged();
    };
    clickImport();
    EXPECT_TRUE(changed);
    EXPECT_EQ(goods(), (QStringList{QStringLiteral("1|Молоко 3,2%|count|89.90|4600000000017"),
                                    QStringLiteral("2|Хлеб «Бородинский»|count|45.50|"),
                                    QStringLiteral("15|Сыр Российский|weight|612.00|")}));
    // The window read the database again: the page shows the goods and takes edits.
    EXPECT_TRUE(window.form->goodsPage()->ProductsGrid->isEnabled());
    EXPECT_EQ(shownGoods(),
              (QStringList{QStringLiteral("1 Молоко 3,2%"), QStringLiteral("2 Хлеб «Бородинский»"),
                           QStringLiteral("15 Сыр Российский")}));
}

// Replace starts from PLU 1 and PLU 99. The list changes PLU 1, adds PLU 2 and 15, and removes PLU
// 99, giving 2 added, 1 changed and 1 removed. The report also names the single backup copy found
// in the backup folder.
TEST_F(ImportDialogTest, ReplaceMakesTheListTheGoodsAndNamesTheCopyOfTheDatabase) {
    start();
    addGoods("(1, 'Milk', 'count', '80.00', '4600000000017'), (99, 'Gone', 'weight', '1.00', "
             "NULL)");
    chosen = list(QStringLiteral("prices.csv"), test::russianGoodsLines());
    QString report;
    during = [&](ImportGoodsDialog& d) {
        d.ReplaceButton->click();
        d.ImportButton->click();
        report = d.ReportLabel->text();
    };
    clickImport();
    const QStringList copies = QDir(BackupFolder(db().path())).entryList(QDir::Files);
    ASSERT_EQ(copies.size(), 1) << report.toStdString();
    EXPECT_TRUE(report.startsWith(QStringLiteral("Goods added: 2, changed: 1, removed: 1\n")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(copies.first())) << report.toStdString();
    EXPECT_EQ(shownGoods(),
              (QStringList{QStringLiteral("1 Молоко 3,2%"), QStringLiteral("2 Хлеб «Бородинский»"),
                           QStringLiteral("15 Сыр Российский")}));
}

// The Export button writes the goods in the format of the file chosen; each price list
// comes back through the Import button as the same goods.
TEST_F(ImportDialogTest, GoodsExportedAsCsvOrXlsxImportBackAsTheSameGoods) {
    start();
    // A name with a semicolon and quotes, and a barcode with leading zeros, must survive both
    // formats.
    addGoods("(1, 'Молоко 3,2%', 'count', '89.90', '4600000000017'), (15, 'Сыр; \"Гауда\"', "
             "'weight', '612.00', NULL), (2051, 'Sausage', 'weight', '1234.50', '0012345')");
    const QStringList before = goods();
    // The upper-case "CSV" suffix must still give a CSV, since the check below compares the suffix
    // with "xlsx" exactly.
    for (const char* suffix : {"csv", "xlsx", "CSV"}) {
        SCOPED_TRACE(suffix);
        const QString path = files.filePath(QStringLiteral("goods.") + QString::fromLatin1(suffix));
        // The save dialog is replaced: it checks that three file types are offered and returns
        // this path.
        window.form->exportCommands()->askSavePath = [&](const ExportTarget& target,
                                                         const QString&) {
            EXPECT_EQ(target.filters().size(), 3);
            return path;
        };
        window.form->goodsPage()->ProductsToWordButton->click();
        ASSERT_TRUE(QFileInfo::exists(path));
        // A workbook is a zip package; the CSV is text.
        EXPECT_EQ(test::readFile(path).startsWith("PK"), QFileInfo(path).suffix() == u"xlsx");

        // All goods are deleted and the window reloaded, so the import below adds all three goods
        // back.
        QSqlQuery q(db().connection());
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM Products")));
        ASSERT_TRUE(window.form->ReloadAll());
        chosen = path;
        during = [](ImportGoodsDialog& d) {
            // Every goods column must be mapped from the exported header with no help from the
            // user.
            for (int c = 0; c < GoodsColumnCount; ++c)
                EXPECT_TRUE(d.preview().columns().has(GoodsColumn(c))) << c;
            d.ImportButton->click();
            EXPECT_EQ(d.ReportLabel->text(),
                      QStringLiteral("Goods added: 3, changed: 0, removed: 0"));
        };
        clickImport();
        EXPECT_EQ(goods(), before);
    }
}

// In the save dialog itself: a name typed without an extension, the CSV type chosen, and
// the goods are written as a CSV price list of that name.
TEST_F(ImportDialogTest, TheTypeChosenInTheSaveDialogChoosesTheFormat) {
    start();
    addGoods("(7, 'Milk', 'count', '1.20', NULL)");
    // The export folder set in terminal.ini is where the save dialog opens, so a bare name lands
    // in files.
    ASSERT_TRUE(writeIniValue(folder.path(QStringLiteral("System/terminal.ini")),
                              QStringLiteral("Global"), QStringLiteral("ExportFolder"),
                              files.path()));
    bool answered = false;
    // The click below blocks while the save dialog runs, so this timer polls every 10 ms until a
    // QFileDialog is the active modal widget, then works on it.
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, answer);
            return;
        }
        // These are object names of widgets inside Qt's own file dialog; the test needs that
        // dialog, not a native one.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(types->count(), 3);
        name->setText(QStringLiteral("prices"));
        QTest::keyClick(types, Qt::Key_Down); // as the user picks the next type: CSV
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("CSV files (*.csv)"));
        answered = true;
        // The dialog is accepted with a name that has no extension, so the ".csv" in the written
        // name comes from the type chosen.
        static_cast<QDialog*>(dialog)->accept(); // Save
    };
    QTimer::singleShot(10, answer);
    window.form->goodsPage()->ProductsToWordButton->click();
    ASSERT_TRUE(answered);
    const QStringList written = QDir(files.path()).entryList(QDir::Files);
    // Exactly one file must be written, so no XLSX was made as well.
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.first(), QStringLiteral("prices.csv"));
    const QByteArray csv = test::readFile(files.filePath(written.first()));
    EXPECT_TRUE(csv.contains("7;Milk;count;1.20")) << csv.toStdString();
}

// With DM_SCREENSHOT_DIR set, keeps a picture of the dialog over a Russian price list with
// a refused row, in Russian (importdialog.png).
TEST_F(ImportDialogTest, ScreenshotOfTheDialog) {
    start(QStringLiteral("RUS"));
    QStringList lines = test::russianGoodsLines();
    // Of the three rows added, only the one with price 12,5x is refused, which gives one refused
    // row.
    lines << QStringLiteral("118;Кефир 1%;шт;54,30;4600000000024")
          << QStringLiteral("2051;Колбаса докторская;кг;12,5x;")
          << QStringLiteral("99999;Пакет;шт;5,00;");
    chosen = list(QStringLiteral("Прайс-лист.csv"), lines);
    QString dir =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("DM_SCREENSHOT_DIR"));
    // Without DM_SCREENSHOT_DIR the picture goes to a temporary folder, so the test still runs and
    // checks the saving.
    QTemporaryDir tmp;
    if (dir.isEmpty())
        dir = tmp.path();
    QDir().mkpath(dir);
    during = [&](ImportGoodsDialog& d) {
        d.CheckButton->click();
        EXPECT_EQ(d.RefusedList->count(), 1);
        // The dialog is shown and events are processed so that it is laid out and painted before
        // grab() takes the picture.
        d.show();
        QApplication::processEvents();
        const QImage shot = d.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/importdialog.png")));
        // Nothing of the dialog is cut off at its first size.
        EXPECT_GE(d.width(), d.minimumSizeHint().width());
        EXPECT_GE(d.height(), d.minimumSizeHint().height());
        d.hide();
    };
    clickImport();
}

} // namespace
} // namespace dm
