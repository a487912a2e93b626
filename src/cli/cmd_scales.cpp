// dmctl scales list, add and remove: the scales list of the settings page, where a scale
// added by its address is offered for every transfer whether discovery finds it or not.
#include "cli/cli.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "comm/scaleslist.h"
#include "db/database.h"

namespace dm::cli {

namespace {

// The database of the command, opened, with the language loaded; nothing when it cannot
// be opened (the reason is on standard error).
bool openDatabase(Context& ctx, Database& db, const QString& command) {
    try {
        ctx.loadLanguage();
        db.open(ctx.databasePath());
        return true;
    } catch (const UserError& e) {
        ctx.err << "dmctl " << command << ": " << e.text() << Qt::endl;
        return false;
    }
}

// One line per scale: address, name, keypad and how it came into the list, between tabs.
int runList(Context& ctx, Args& args) {
    args.expectEmpty();
    Database db;
    if (!openDatabase(ctx, db, QStringLiteral("scales list")))
        return ExitFailed;
    const QString byHand = LangText(u"Settings", u"AddedByHand", u"by hand");
    const QString found = LangText(u"Settings", u"AddedFound", u"found");
    for (const KnownScale& s : KnownScales(db))
        ctx.out << s.address << '\t' << s.name << '\t' << s.keypad << '\t'
                << (s.addedByHand ? byHand : found) << '\n';
    return ExitOk;
}

int runAdd(Context& ctx, Args& args) {
    const std::optional<QString> keypad = args.take(QStringLiteral("--keypad"));
    const QStringList rest = args.positional();
    if (rest.size() != 2)
        throw UsageError{QStringLiteral("give the scale's NAME and ADDRESS")};
    ScaleEntry entry{rest[0], rest[1], keypad.value_or(QString())};
    // A mistyped address is refused before anything is opened.
    try {
        entry.address = CheckedScaleAddress(entry.address);
    } catch (const UserError& e) {
        throw UsageError{e.text()};
    }
    Database db;
    if (!openDatabase(ctx, db, QStringLiteral("scales add")))
        return ExitFailed;
    try {
        const bool added = AddScaleByHand(db, entry);
        ctx.out << (added ? LangText(u"Text", u"ScaleAdded", u"Scales added")
                          : LangText(u"Text", u"ScaleKeptByHand", u"Scales kept as added by hand"))
                << ": " << entry.address << Qt::endl;
    } catch (const UserError& e) {
        ctx.err << "dmctl scales add: " << e.text() << Qt::endl;
        return ExitFailed;
    }
    return ExitOk;
}

int runRemove(Context& ctx, Args& args) {
    const QStringList rest = args.positional();
    if (rest.size() != 1)
        throw UsageError{QStringLiteral("give the ADDRESS of the scale to remove")};
    Database db;
    if (!openDatabase(ctx, db, QStringLiteral("scales remove")))
        return ExitFailed;
    try {
        if (RemoveScale(db, rest[0]) == 0) {
            ctx.err << "dmctl scales remove: "
                    << LangText(u"Text", u"ScaleNotListed",
                                u"No scales of that address in the list")
                    << ": " << rest[0] << Qt::endl;
            return ExitFailed;
        }
    } catch (const UserError& e) {
        ctx.err << "dmctl scales remove: " << e.text() << Qt::endl;
        return ExitFailed;
    }
    return ExitOk;
}

const Registrar listCommand{
    {QStringLiteral("scales list"), QStringLiteral("scales list"), runList}};
const Registrar addCommand{{QStringLiteral("scales add"),
                            QStringLiteral("scales add NAME ADDRESS [--keypad NAME]"), runAdd}};
const Registrar removeCommand{
    {QStringLiteral("scales remove"), QStringLiteral("scales remove ADDRESS"), runRemove}};

} // namespace

} // namespace dm::cli
