// dmctl import-goods: the goods of a price list (CSV or XLSX) merged into the goods or
// replacing them, every row through the goods checks.
#include "cli/cli.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "db/database.h"
#include "db/dbtexts.h"
#include "pricelist/goodsimport.h"
#include "pricelist/pricelisttable.h"

#include <QSet>

namespace dm::cli {

namespace {

// No --mode means merge. The words must match exactly, so "Merge" or "REPLACE" is a usage error.
GoodsImportMode modeOf(const std::optional<QString>& mode) {
    if (!mode || *mode == QStringLiteral("merge"))
        return GoodsImportMode::Merge;
    if (*mode == QStringLiteral("replace"))
        return GoodsImportMode::Replace;
    throw UsageError{QStringLiteral("--mode takes replace or merge")};
}

// Starts from CsvOptions' defaults and changes only what was given. Both values are checked here,
// before the database or the file is opened.
CsvOptions csvOptionsOf(const std::optional<QString>& encoding,
                        const std::optional<QString>& separator) {
    CsvOptions options;
    if (encoding) {
        const std::optional<TextEncoding> e = encodingFromName(*encoding);
        if (!e)
            throw UsageError{QStringLiteral("--encoding takes utf-8, utf-16 or windows-1251")};
        options.encoding = *e;
    }
    if (separator) {
        // "\t" as typed (a backslash and a t) and the word tab both mean a tab character. After
        // that only ';', ',' or a tab is accepted, so "|" or ";;" is refused. The accepted
        // one-character string gives the separator.
        const QString s = *separator == QStringLiteral("\\t") || *separator == QStringLiteral("tab")
                              ? QStringLiteral("\t")
                              : *separator;
        if (s != QStringLiteral(";") && s != QStringLiteral(",") && s != QStringLiteral("\t"))
            throw UsageError{QStringLiteral("--separator takes ';', ',' or tab")};
        options.separator = s.front();
    }
    return options;
}

// No --map gives nullopt, so the columns are read from the header. A map that fails to parse is
// thrown again as a UsageError with the --map prefix.
std::optional<ColumnMap> mapOf(const std::optional<QString>& mapping) {
    if (!mapping)
        return std::nullopt;
    try {
        return ParseColumnMap(*mapping);
    } catch (const UserError& e) {
        throw UsageError{QStringLiteral("--map: ") + e.text()};
    }
}

// One row can be refused for several reasons, and the summary counts rows, not refusals. Refusals
// at rows 3, 3 and 7 count as 2.
int refusedRowCount(const QList<RefusedRow>& refused) {
    QSet<int> rows;
    for (const RefusedRow& r : refused)
        rows.insert(r.row);
    return int(rows.size());
}

// All options are taken and checked, and the file count too, before the language and the database
// are loaded.
int runImportGoods(Context& ctx, Args& args) {
    GoodsImportOptions options;
    options.mode = modeOf(args.take(QStringLiteral("--mode")));
    const std::optional<QString> sheet = args.take(QStringLiteral("--sheet"));
    const std::optional<QString> encoding = args.take(QStringLiteral("--encoding"));
    const std::optional<QString> separator = args.take(QStringLiteral("--separator"));
    const CsvOptions csv = csvOptionsOf(encoding, separator);
    const std::optional<ColumnMap> givenMap = mapOf(args.take(QStringLiteral("--map")));
    options.skipRefused = args.takeFlag(QStringLiteral("--skip-refused"));
    options.dryRun = args.takeFlag(QStringLiteral("--dry-run"));
    const QStringList files = args.positional();
    if (files.size() != 1)
        throw UsageError{QStringLiteral("one price list file is needed")};

    try {
        ctx.loadLanguage();
        Database db;
        db.open(ctx.databasePath());
        // Without --sheet an empty sheet name is passed.
        const SheetTable table = ReadPriceListTable(files.first(), csv, sheet.value_or(QString()));
        // Without --map the first row is read as the header. value(0) gives an empty row for an
        // empty table instead of failing.
        const ColumnMap map = givenMap ? *givenMap : ColumnsFromHeader(table.rows.value(0));
        // The mode, the dry run and skipRefused all travel in options. ImportGoods decides what is
        // written and reports the counts and the refusals.
        const GoodsImportReport report = ImportGoods(db, PriceListRows(table, map), map, options);

        for (const RefusedRow& refused : report.refused)
            ctx.err << RefusedRowText(refused) << "\n";
        ctx.out << LangText(u"PriceList", u"ImportSummary",
                            u"Goods added: %1, changed: %2, removed: %3")
                       .arg(report.added)
                       .arg(report.updated)
                       .arg(report.removed)
                << "\n";
        // A dry run always gets its own note. Otherwise, refusals without --skip-refused get a
        // note that nothing was written, with the count of distinct refused rows.
        if (options.dryRun)
            ctx.out << LangText(u"PriceList", u"DryRun", u"Dry run: nothing was written") << "\n";
        else if (!report.refused.isEmpty() && !options.skipRefused)
            ctx.err << "dmctl import-goods: "
                    << LangText(u"PriceList", u"NothingWritten",
                                u"Nothing was written: rows refused: %1")
                           .arg(refusedRowCount(report.refused))
                    << "\n";
        // The backup line is printed only when the report names one. Exit: no refusals is ExitOk,
        // and so are refusals with --skip-refused. A dry run that has one refused row returns
        // ExitFailed.
        if (!report.backup.isEmpty())
            ctx.out << dbtext::backupKept(report.backup) << "\n";
        // With --skip-refused the rows that passed went in: that is the work asked for.
        return report.refused.isEmpty() || (options.skipRefused && !options.dryRun) ? ExitOk
                                                                                    : ExitFailed;
    } catch (const UserError& e) {
        // Errors from reading the price list or from the import end here with ExitFailed, so no
        // refused-row lines or summary are printed.
        ctx.err << "dmctl import-goods: " << e.text() << "\n";
        return ExitFailed;
    }
}

const Registrar registrar{
    {QStringLiteral("import-goods"),
     QStringLiteral("import-goods FILE.csv|FILE.xlsx [--mode merge|replace] [--sheet NAME] "
                    "[--encoding utf-8|utf-16|windows-1251] [--separator ';'|','|tab] "
                    "[--map PLU=1,Name=2,Price=4] [--skip-refused] [--dry-run]"),
     runImportGoods}};

} // namespace

} // namespace dm::cli
