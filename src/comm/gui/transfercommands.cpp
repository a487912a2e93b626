/*
 * Wires the seven transfer buttons of the goods, ticket, keys and totals pages to three commands
 * (upload, download and totals) and gives the settings page's scales group its database,
 * discovery, pauses and error route. Each command first takes a CommandGuard and returns if it is
 * refused, then goes through runOnChosenScales. That step holds discovery, offers the found scales
 * plus those added by hand, and lets the choice dialog pick among them. It then builds a
 * TransferSetup from the database, export folder, panel sink, pauses and terminal.ini, and hands
 * it to the command's run. Upload and totals go through runSideBySide: one scale is shown in the
 * message panel, several as rows of the run panel. Errors go to reportError, or to a message box
 * when none is set.
 */
#include "comm/gui/transfercommands.h"

#include "app/errors.h"
#include "app/gui/mainwindow.h"
#include "app/gui/messagepanel.h"
#include "app/gui/settingspage.h"
#include "app/langtext.h"
#include "app/transfersettings.h"
#include "comm/connectioncheck.h"
#include "comm/download.h"
#include "comm/fleetplan.h"
#include "comm/gui/commandguard.h"
#include "comm/gui/panelsink.h"
#include "comm/gui/runpanel.h"
#include "comm/gui/scalesform.h"
#include "comm/gui/scalesgroup.h"
#include "comm/scaleslist.h"
#include "comm/upload.h"
#include "db/database.h"
#include "editors/gui/goodspage.h"
#include "editors/gui/keyspage.h"
#include "editors/gui/ticketpage.h"
#include "editors/gui/totalspage.h"

#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>

namespace dm::gui {

TransferCommands::TransferCommands(TForm1& form, Database& db, ScaleDiscovery& discovery,
                                   TMessagePanel* panel, ProgramFolder folder,
                                   std::function<void()> reload, QObject* parent)
    : QObject(parent), m_form(form), m_db(db), m_discovery(discovery), m_panel(panel),
      m_folder(std::move(folder)), m_reload(std::move(reload)) {
    setObjectName(QStringLiteral("TransferCommands"));
    // Each run makes its own pause object through this, so a replacement takes effect from the
    // next command.
    makePauses = [] { return std::make_unique<EventLoopPauses>(); };
    // The snapshot is taken at each call, so every command sees discovery's result as it stands
    // then.
    foundScales = [this] { return m_discovery.snapshot(); };
    // The filter comes off, so the new totals show with the old ones.
    clearTotalsFilter = [this] { m_form.totalsPage()->ClearTotalsFilter(); };

    // Connects a button's clicked signal to a member slot of this object.
    const auto on = [this](QToolButton* button, void (TransferCommands::*slot)()) {
        connect(button, &QToolButton::clicked, this, slot);
    };
    on(form.goodsPage()->TransmitProductsButton, &TransferCommands::TransmitProductsButtonClick);
    on(form.ticketPage()->TransmitTicketButton, &TransferCommands::TransmitTicketButtonClick);
    on(form.keysPage()->TransmitKeypadButton, &TransferCommands::TransmitKeypadButtonClick);
    on(form.goodsPage()->ReceiveProductsButton, &TransferCommands::ReceiveProductsButtonClick);
    on(form.ticketPage()->ReceiveTicketButton, &TransferCommands::ReceiveTicketButtonClick);
    on(form.keysPage()->ReceiveKeypadButton, &TransferCommands::ReceiveKeypadButtonClick);
    on(form.totalsPage()->DownloadTotalsButton, &TransferCommands::DownloadTotalsButtonClick);

    ScalesGroupBox* group = form.settingsPage()->ScalesGroup;
    // The group calls the foundScales and makePauses members at the time of use, so replacing them
    // later changes what the group sees too.
    group->attach(
        &m_db, &m_discovery, [this] { return foundScales(); },
        [this](int ms) { makePauses()->pause(ms); });
    group->reportError = [this](const QString& text) { report(text); };
    // The group reads its setting from terminal.ini here.
    group->setTerminalIni(m_folder.terminalIni());
}

TransferCommands::~TransferCommands() = default;

void TransferCommands::setMessagePanel(TMessagePanel* panel) {
    m_panel = panel;
}

void TransferCommands::refreshScalesList() {
    // While a command runs, the list is left as it is.
    if (isRunning())
        return;
    m_form.settingsPage()->ScalesGroup->RefreshScalesList();
}

bool TransferCommands::isRunning() {
    return CommandGuard::isRunning();
}

TScalesForm* TransferCommands::scalesForm() {
    // Made once, owned by the form, and reused; chooseScales sets each of its options anew every
    // time.
    if (!m_scalesForm)
        m_scalesForm = new TScalesForm(&m_form);
    return m_scalesForm;
}

TMessagePanel& TransferCommands::panel() {
    // m_panel is a QPointer, so once the given panel is destroyed it reads null and the commands
    // fall back to a panel of their own, made on first need.
    if (m_panel)
        return *m_panel;
    if (!m_ownPanel)
        m_ownPanel = new TMessagePanel(&m_form);
    return *m_ownPanel;
}

void TransferCommands::report(const QString& text) {
    // Without a reportError function, the error shows in a critical message box over the form,
    // titled like the window.
    if (reportError)
        reportError(text);
    else
        QMessageBox::critical(&m_form, m_form.windowTitle(), text);
}

// The goods, ticket and keypad buttons all run the same UploadCommand; which page was clicked is
// not passed on.
void TransferCommands::TransmitProductsButtonClick() {
    UploadCommand();
}

void TransferCommands::TransmitTicketButtonClick() {
    UploadCommand();
}

void TransferCommands::TransmitKeypadButtonClick() {
    UploadCommand();
}

// Likewise the three receive buttons all run DownloadCommand.
void TransferCommands::ReceiveProductsButtonClick() {
    DownloadCommand();
}

void TransferCommands::ReceiveTicketButtonClick() {
    DownloadCommand();
}

void TransferCommands::ReceiveKeypadButtonClick() {
    DownloadCommand();
}

void TransferCommands::DownloadTotalsButtonClick() {
    TotalsCommand();
}

std::optional<TransferCommands::Choice> TransferCommands::chooseScales(const FoundScales& offered,
                                                                       int firstNotFound,
                                                                       bool single,
                                                                       const ChoiceTexts& texts) {
    TScalesForm* dialog = scalesForm();
    dialog->SingleScaleChoice = single;
    dialog->ChoiceTitle = texts.title;
    dialog->OkCaption = texts.ok;
    dialog->OfferChangedOnly = texts.upload;
    // Scales seen for the first time get their rows now, before anything is chosen.
    QStringList items = PrepareScaleChoice(m_db, offered);
    // An upload ticks at first the scales that missed what the database makes now.
    QList<int> pending;
    // Only uploads look for pending scales; mkpath makes the export folder first so the temporary
    // folder can be created inside it.
    if (texts.upload) {
        QDir().mkpath(m_folder.exportFolder());
        // The scratch folder is removed with its contents when it goes out of scope at the end of
        // this block.
        const QTemporaryDir scratch(
            QDir(m_folder.exportFolder()).filePath(QStringLiteral("pending-XXXXXX")));
        const QStringList missed = PendingAmong(m_db, scratch.path(), offered.addresses);
        // pending holds row indexes into offered.addresses; with addresses A, B, C and only B
        // missed, row 1 is ticked.
        for (qsizetype k = 0; k < offered.addresses.size(); ++k)
            if (missed.contains(offered.addresses[k]))
                pending.append(int(k));
    }
    dialog->setInitialTicks(pending);
    // The scales added by hand that discovery did not find show what a quick look at
    // them tells, as it comes back, while the user chooses.
    ConnectionCheck check(offered.addresses.mid(firstNotFound), connectionCheckMs);
    // Only the rows from firstNotFound on get the checking text; the check's index 0 stands for
    // row firstNotFound.
    for (qsizetype k = firstNotFound; k < items.size(); ++k)
        items[k] += scaleReachText(ScaleReach::Checking);
    dialog->setItems(items);
    // The handler keeps its own copy of items as they are with the checking text, so each answer
    // chops that text from the stored row and appends the result; with firstNotFound 3, index 1
    // rewrites row 4.
    connect(&check, &ConnectionCheck::checked, dialog,
            [dialog, items, firstNotFound](int index, ScaleReach reach) {
                const int k = firstNotFound + index;
                QString text = items.value(k);
                text.chop(scaleReachText(ScaleReach::Checking).size());
                dialog->setItemText(k, text + scaleReachText(reach));
            });
    // Started after the rows and the connection are in place, so every answer finds its row; the
    // check lives on the stack and ends when this function returns.
    check.start();
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    Choice choice;
    // Ticked rows beyond the address list are skipped.
    for (int k : dialog->tickedItems())
        if (k < offered.addresses.size())
            choice.addresses.append(offered.addresses[k]);
    // changedOnly is taken from the dialog only for uploads; other commands always get false.
    choice.changedOnly = texts.upload && dialog->changedOnly();
    return choice;
}

void TransferCommands::runOnChosenScales(
    TroubleshootingFor kind, bool single,
    const std::function<void(TransferSetup&, const QStringList&)>& run, const ChoiceTexts& texts) {
    // One pause object serves both the discovery hold's waits and the transfer setup.
    const std::unique_ptr<TransferPauses> pauses = makePauses();
    PanelSink sink(panel());
    try {
        TransferPauses& waits = *pauses;
        // The hold lasts for the whole run and is let go when the try block ends, by return or by
        // exception.
        const DiscoveryHold hold(&m_discovery, [&waits](int ms) { waits.pause(ms); });
        // The found scales are read only after discovery is held.
        const FoundScales found = foundScales();
        // Beside the scales found, those added by hand, found or not.
        const FoundScales offered = OfferedScales(m_db, found);
        // With nothing to offer, the troubleshooting lines are shown and no dialog opens.
        if (offered.addresses.isEmpty()) {
            sink.showTroubleshooting(TroubleshootingLines(kind));
            return;
        }
        const std::optional<Choice> chosen =
            chooseScales(offered, int(found.addresses.size()), single, texts);
        if (!chosen)
            return;
        TransferSetup setup(m_db, m_folder.exportFolder(), sink, *pauses, m_form.notifier());
        setup.timings = linkTimings;
        // The settings are read at every run, so a change to terminal.ini takes effect from the
        // next command.
        const TransferSettings settings = ReadTransferSettings(m_folder.terminalIni());
        setup.jobs = settings.jobs;
        setup.journalDays = settings.journalDays;
        setup.changedOnly = chosen->changedOnly;
        run(setup, chosen->addresses);
        sink.hideMessage();
    } catch (const std::exception& e) {
        sink.hideMessage();
        report(detail::errorText(e));
    }
}

void TransferCommands::UploadCommand() {
    const CommandGuard running(m_form, m_form.transferButtons());
    // A refused guard means another command is running; with a closed database nothing is offered.
    if (!running || !m_db.isOpen())
        return;
    ChoiceTexts texts;
    texts.upload = true;
    runOnChosenScales(
        TroubleshootingFor::Upload, false,
        [this](TransferSetup& setup, const QStringList& chosen) {
            runSideBySide(setup, chosen, TurnOperation::Upload,
                          [&chosen](TransferSetup& s) { return RunUpload(s, chosen); });
        },
        texts);
}

void TransferCommands::DownloadCommand() {
    const CommandGuard running(m_form, m_form.transferButtons());
    if (!running)
        return;
    // Download lets the dialog pick a single scale; with a closed database the dialog is skipped
    // but the reload below still runs.
    if (m_db.isOpen())
        runOnChosenScales(
            TroubleshootingFor::Download, true,
            [](TransferSetup& setup, const QStringList& chosen) {
                // An empty choice downloads nothing; otherwise only the first address is used.
                if (!chosen.isEmpty())
                    RunDownload(setup, chosen.first());
            },
            ChoiceTexts{});
    // Every page shows the database again, whatever became of the download.
    if (m_reload)
        m_reload();
}

void TransferCommands::TotalsCommand() {
    const CommandGuard running(m_form, m_form.transferButtons());
    if (!running || !m_db.isOpen())
        return;
    // The filter is cleared before the dialog, whether or not any totals are then read.
    if (clearTotalsFilter)
        clearTotalsFilter();
    // The dialog reads and confirms reading totals, not the upload it shows by default.
    const ChoiceTexts texts{
        LangText(u"SaveToScales", u"SelectTotalsScales", u"Select the scales to read totals from"),
        LangText(u"SaveToScales", u"ReadTotals", u"Read totals")};
    runOnChosenScales(
        TroubleshootingFor::Download, false,
        [this](TransferSetup& setup, const QStringList& chosen) {
            runSideBySide(setup, chosen, TurnOperation::Totals,
                          [&chosen](TransferSetup& s) { return RunTotals(s, chosen); });
            // Delete totals is enabled only when the database holds totals after the run.
            m_form.totalsPage()->DeleteTotalsButton->setEnabled(!m_db.totals().isEmpty());
        },
        texts);
}

RunPanel& TransferCommands::runPanel() {
    // Made on first use, owned by the form, and reused by later runs.
    if (!m_runPanel)
        m_runPanel = new RunPanel(&m_form);
    return *m_runPanel;
}

void TransferCommands::runSideBySide(TransferSetup& setup, const QStringList& chosen,
                                     TurnOperation operation,
                                     const std::function<TransferOutcome(TransferSetup&)>& run) {
    FleetRun* current = nullptr;
    // The run reports its FleetRun through runStarted; a Cancel before that does nothing.
    setup.runStarted = [&current](FleetRun* r) { current = r; };
    const auto cancel = [&current] {
        if (current)
            current->cancel();
    };
    TransferOutcome outcome;
    // Zero or one scale uses the message panel; two or more get the run panel.
    if (chosen.size() <= 1) {
        // One scale: the message panel shows each notice for its time, as ever (the
        // window waits the pauses while the scale's link goes on).
        panel().setCancelHandler(cancel);
        outcome = run(setup);
        // The handler is cleared after the run, since it refers to current, a local of this
        // function.
        panel().setCancelHandler({});
    } else {
        QList<FleetRow> rows;
        for (const QString& address : chosen) {
            FleetRow row;
            row.address = address;
            row.name = ScaleNameOf(m_db, address);
            rows.append(row);
        }
        // state keeps the rows; apply returns the index of the row an event changed, or a negative
        // value when none.
        FleetRows state(operation, rows);
        RunPanel& view = runPanel();
        const QMetaObject::Connection onCancel =
            connect(&view, &RunPanel::cancelRequested, this, cancel);
        // The run panel opens on the first event only, so until then the notices of making the
        // files stay in the message panel.
        bool shown = false;
        setup.present = [&](const TurnEvent& e) {
            if (!shown) {
                // The notices of making the files give way to the rows.
                shown = true;
                setup.sink.hideMessage();
                view.start(operation, state.rows());
            }
            const int index = state.apply(e);
            if (index >= 0)
                view.updateRow(index, state.rows()[index]);
            // The summary is updated each time a scale's turn ends.
            if (e.type == TurnEvent::Type::Ended)
                view.setSummary(state.summary());
        };
        outcome = run(setup);
        // Disconnected after the run, so a later Cancel in the run panel cannot reach the local
        // current.
        disconnect(onCancel);
        // When no event came, the run panel was never started, so it is not finished either.
        if (shown) {
            view.setSummary(state.summary());
            view.finish();
        }
    }
    // A journal error is reported after the rows are done and does not stop the list refresh
    // below.
    if (!outcome.journalError.isEmpty())
        report(outcome.journalError);
    // The scales list shows each scale's last upload and whether it is still pending.
    m_form.settingsPage()->ScalesGroup->refreshUploadStates();
}

} // namespace dm::gui
