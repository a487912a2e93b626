// dmctl reprice: the prices of all goods, or of those a search of the goods page finds,
// changed by a percentage or an amount in one transaction.
#include "cli/cli.h"

#include "app/errors.h"
#include "db/database.h"
#include "editors/goodseditor.h"
#include "editors/reprice.h"

namespace dm::cli {

namespace {

// The search field by the name of its column.
int searchColumn(const QString& name) {
    static const char* const names[] = {"plu", "name", "type", "price", "barcode"};
    for (int c = 0; c < kGoodsColumns; ++c)
        if (name.compare(QLatin1String(names[c]), Qt::CaseInsensitive) == 0)
            return c;
    throw UsageError{QStringLiteral("--in takes plu, name, type, price or barcode")};
}

// The search text as the goods page's search field takes it when typed. One that keeps
// nothing would search for nothing, which on the page shows every row: refused, so that
// a mistyped search never changes every price.
QString searchText(int column, const QString& typed) {
    const QString text = goodsSearchInput(column, typed);
    if (text.isEmpty())
        throw UsageError{QStringLiteral("--search gives nothing to search for in that field")};
    return text;
}

PriceChange changeOf(Args& args) {
    const std::optional<QString> percent = args.take(QStringLiteral("--percent"));
    const std::optional<QString> amount = args.take(QStringLiteral("--amount"));
    if (percent.has_value() == amount.has_value())
        throw UsageError{QStringLiteral("give either --percent P or --amount A")};
    const auto kind = percent ? PriceChange::Kind::Percent : PriceChange::Kind::Amount;
    const std::optional<PriceChange> change =
        PriceChange::parse(kind, percent ? *percent : *amount);
    if (!change)
        throw UsageError{percent ? QStringLiteral("--percent takes a number with at most 4 "
                                                  "decimals, for example 10 or -2.5")
                                 : QStringLiteral("--amount takes a number with at most 2 "
                                                  "decimals, for example 0.50 or -1")};
    return *change;
}

int runReprice(Context& ctx, Args& args) {
    const PriceChange change = changeOf(args);
    const std::optional<QString> search = args.take(QStringLiteral("--search"));
    const std::optional<QString> field = args.take(QStringLiteral("--in"));
    if (field && !search)
        throw UsageError{QStringLiteral("--in needs --search")};
    const int column = searchColumn(field.value_or(QStringLiteral("name")));
    args.expectEmpty();
    if (search)
        searchText(column, *search); // a usage error before anything is opened
    try {
        ctx.loadLanguage();
        Database db;
        db.open(ctx.databasePath());
        ProductsDataSet& goods = db.products();
        // The search text as the goods page's search field would take it when typed.
        if (search)
            goods.setFilter(GoodsSearch(column, searchText(column, *search)).filter());
        const RepriceResult result = repriceGoods(db, shownRowIds(goods), change);
        const QStringList report = result.report();
        ctx.out << report.first() << "\n";
        for (const QString& line : report.mid(1))
            ctx.err << "dmctl reprice: " << line << "\n";
        return result.refused.empty() ? ExitOk : ExitFailed;
    } catch (const UserError& e) {
        ctx.err << "dmctl reprice: " << e.text() << "\n";
        return ExitFailed;
    }
}

const Registrar registrar{
    {QStringLiteral("reprice"),
     QStringLiteral("reprice (--percent P | --amount A) [--search TEXT [--in FIELD]]"),
     runReprice}};

} // namespace

} // namespace dm::cli
