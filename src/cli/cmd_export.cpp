// dmctl export-goods and export-totals: the documents of the two export buttons, written
// to a file the caller names instead of being opened, and the goods as a price list
// (CSV or XLSX) that import-goods reads back. Without a view there is no filter or sort:
// all goods and all totals, in the tables' natural order.
#include "cli/cli.h"

#include "app/errors.h"
#include "db/database.h"
#include "export/documentexport.h"
#include "export/exporttables.h"
#include "export/goodspricelist.h"

#include <QFileInfo>

#include <QDir>

namespace dm::cli {

namespace {

QString targetFile(Args& args) {
    const QStringList files = args.positional();
    if (files.size() != 1)
        throw UsageError{QStringLiteral("one output file is needed")};
    return files.first();
}

// Opens the database and has write put the file there.
template <typename Write>
int runExport(Context& ctx, const QString& command, const QString& file, Write write) {
    try {
        ctx.loadLanguage();
        Database db;
        db.open(ctx.databasePath());
        write(db);
    } catch (const UserError& e) {
        ctx.err << "dmctl " << command << ": " << e.text() << "\n";
        return ExitFailed;
    }
    ctx.out << QDir::toNativeSeparators(file) << "\n";
    return ExitOk;
}

// The goods as the document of the export button, or as a price list, by the extension.
int runExportGoods(Context& ctx, Args& args) {
    const QString file = targetFile(args);
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix != QStringLiteral("docx") && suffix != QStringLiteral("csv") &&
        suffix != QStringLiteral("xlsx"))
        throw UsageError{QStringLiteral("the file must end in .csv, .xlsx or .docx")};
    return runExport(ctx, QStringLiteral("export-goods"), file, [&](Database& db) {
        if (suffix == QStringLiteral("csv"))
            WriteGoodsCsv(db.products(), file);
        else if (suffix == QStringLiteral("xlsx"))
            WriteGoodsXlsx(db.products(), file);
        else
            saveDocument(file,
                         buildGoodsDocx(goodsExportTable(db.products(), goodsColumnTitles())));
    });
}

int runExportTotals(Context& ctx, Args& args) {
    const QString file = targetFile(args);
    return runExport(ctx, QStringLiteral("export-totals"), file, [&](Database& db) {
        saveDocument(file, buildTotalsXlsx(totalsExportTable(db.totals(), totalsColumnTitles())));
    });
}

const Registrar goodsRegistrar{{QStringLiteral("export-goods"),
                                QStringLiteral("export-goods FILE.csv|FILE.xlsx|FILE.docx"),
                                runExportGoods}};
const Registrar totalsRegistrar{
    {QStringLiteral("export-totals"), QStringLiteral("export-totals FILE.xlsx"), runExportTotals}};

} // namespace

} // namespace dm::cli
