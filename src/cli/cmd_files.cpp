// dmctl make-files, import-files and import-totals: the scale files of a memory card
// made from the database, read back into it, and a totals file appended to Totals.
#include "cli/cli.h"
#include "cli/printing.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "db/database.h"
#include "db/dbtexts.h"
#include "scalefiles/scalefileio.h"
#include "scalefiles/scalefilenames.h"

#include <QDir>
#include <QFileInfo>

namespace dm::cli {

namespace {

// Makes the named keypad the current row of the keypad list (the first one by default).
void chooseKeypad(Database& db, const std::optional<QString>& name) {
    // Without a name the first row is made current. A name that locate does not find in the Name
    // column throws a DataError that carries the name.
    KeypadsDataSet& keypads = db.keypads();
    if (!name) {
        keypads.first();
        return;
    }
    if (!keypads.locate(QStringLiteral("Name"), *name))
        throw DataError(LangText(u"Text", u"KeypadNotFound", u"Keypad not found") +
                        QStringLiteral(": ") + *name);
}

// make-files opens the database, makes the chosen keypad current, then writes the goods, ticket,
// operators and keypad files into out.
int runMakeFiles(Context& ctx, Args& args) {
    const QString out = args.takeFolder(QStringLiteral("--out"));
    const std::optional<QString> keypad = args.take(QStringLiteral("--keypad"));
    args.expectEmpty();
    // A UserError at any step prints its text after the command name and gives ExitFailed.
    try {
        ctx.loadLanguage();
        Database db;
        db.open(ctx.databasePath());
        chooseKeypad(db, keypad);
        ScaleFiles files(db, out);
        // The braced list is built left to right before the loop, so all four files are written
        // before any path is printed. A failure in a later write prints no path at all, though the
        // earlier files are already in out.
        for (const QString& path : {files.WriteGoodsFile(), files.WriteTicketFile(),
                                    files.WriteOperatorsFile(), files.WriteKeypadFile()})
            ctx.out << QDir::toNativeSeparators(path) << "\n";
    } catch (const UserError& e) {
        ctx.err << "dmctl make-files: " << e.text() << "\n";
        return ExitFailed;
    }
    return ExitOk;
}

// import-files looks for each of the four kinds in from. An absent file is reported and passed
// over, and does not fail the command.
int runImportFiles(Context& ctx, Args& args) {
    const QString from = args.takeFolder(QStringLiteral("--from"));
    const std::optional<QString> keypad = args.take(QStringLiteral("--keypad"));
    args.expectEmpty();
    const QString prefix = QStringLiteral("dmctl import-files: ");
    // The notifier carries the prefix, so problems found while reading and the errors caught below
    // come out on the error stream in the same form.
    ErrorStreamNotifier notifier(ctx.err, prefix);
    // rc gathers failures across the files. A refused goods row or a failed file makes the end
    // result ExitFailed, while the remaining files are still read.
    int rc = ExitOk;
    try {
        ctx.loadLanguage();
        Database db;
        db.open(ctx.databasePath());
        ScaleFiles files(db, from);
        const ScaleFileKind kinds[] = {ScaleFileKind::Goods, ScaleFileKind::Ticket,
                                       ScaleFileKind::Operators, ScaleFileKind::Keypad};
        for (ScaleFileKind kind : kinds) {
            const QString path = FindScaleFile(from, kind);
            // With no file found there is no real name, so the report uses the canonical name of
            // the kind.
            const QString name =
                path.isEmpty() ? CanonicalScaleFileName(kind) : QFileInfo(path).fileName();
            if (path.isEmpty()) {
                ctx.out << name << ": " << LangText(u"Text", u"FileAbsent", u"absent") << "\n";
                continue;
            }
            // Each file on its own: a refused one does not keep the others out.
            try {
                switch (kind) {
                case ScaleFileKind::Goods: {
                    // Stored and refused rows are counted separately. Any refused row fails the
                    // command, but the stored rows stay in the database.
                    const GoodsImportResult r = files.ReadGoodsFile(notifier);
                    ctx.out << name << ": " << r.stored << ' '
                            << LangText(u"Text", u"RowsStored", u"stored") << ", " << r.refused
                            << ' ' << LangText(u"Text", u"RowsRefused", u"refused") << "\n";
                    ctx.out << dbtext::backupKept(r.backup) << "\n";
                    if (r.refused > 0)
                        rc = ExitFailed;
                    break;
                }
                case ScaleFileKind::Ticket:
                    files.ReadTicketFile();
                    ctx.out << name << ": " << LangText(u"Text", u"FileRead", u"read") << "\n";
                    break;
                case ScaleFileKind::Operators:
                    files.ReadOperatorsFile();
                    ctx.out << name << ": " << LangText(u"Text", u"FileRead", u"read") << "\n";
                    break;
                // default serves Keypad, the last kind in kinds. Without --keypad an empty name is
                // passed to ReadKeypadFile.
                default:
                    files.ReadKeypadFile(MemoryCardSource(), keypad.value_or(QString()));
                    ctx.out << name << ": " << LangText(u"Text", u"FileRead", u"read") << "\n";
                    break;
                }
            } catch (const UserError& e) {
                notifier.notify(e.text());
                rc = ExitFailed;
            }
        }
    } catch (const UserError& e) {
        // A failure outside the per-file step, such as the language, the database or building
        // ScaleFiles, stops at once with ExitFailed, whatever was already read.
        notifier.notify(e.text());
        return ExitFailed;
    }
    return rc;
}

int runImportTotals(Context& ctx, Args& args) {
    // Without --source the memory card's source is used. A --source given an empty value is
    // refused as a usage error.
    const QString source = args.take(QStringLiteral("--source")).value_or(MemoryCardSource());
    const QStringList rest = args.positional();
    if (rest.size() != 1)
        throw UsageError{QStringLiteral("one totals file is needed")};
    if (source.isEmpty())
        throw UsageError{QStringLiteral("--source needs an address")};
    // Made absolute so that ScaleFiles is opened on the file's own folder, and the report shows
    // the bare file name.
    const QString file = QFileInfo(rest.first()).absoluteFilePath();
    try {
        ctx.loadLanguage();
        Database db;
        db.open(ctx.databasePath());
        ScaleFiles files(db, QFileInfo(file).absolutePath());
        const TotalsImportResult imported = files.ImportTotalsFile(source, file);
        ctx.out << QFileInfo(file).fileName() << ": " << imported.added << ' '
                << LangText(u"Text", u"RowsAdded", u"rows added") << "\n";
        // Rows already stored are not added again. Their count is printed only when there are
        // some.
        if (imported.alreadyStored > 0)
            ctx.out << TotalsAlreadyStoredText(imported.alreadyStored) << "\n";
    } catch (const UserError& e) {
        ctx.err << "dmctl import-totals: " << e.text() << "\n";
        return ExitFailed;
    }
    return ExitOk;
}

// Each of the three commands is registered under its name with the usage line shown for it.
const Registrar makeRegistrar{{QStringLiteral("make-files"),
                               QStringLiteral("make-files --out DIR [--keypad NAME]"),
                               runMakeFiles}};
const Registrar importRegistrar{{QStringLiteral("import-files"),
                                 QStringLiteral("import-files --from DIR [--keypad NAME]"),
                                 runImportFiles}};
const Registrar totalsRegistrar{{QStringLiteral("import-totals"),
                                 QStringLiteral("import-totals FILE [--source ADDRESS]"),
                                 runImportTotals}};

} // namespace

} // namespace dm::cli
