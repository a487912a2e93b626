/*
 * The pieces every transfer run shares: the bookkeeping of each scale's outcome, the lines shown
 * when no scale is found, the lookup of a scale's name, the message texts in the chosen language,
 * and the detail helpers. Those helpers show notices, end a failed turn and open a scale link.
 * Every message goes to setup.sink and is followed by processEvents so the window paints it before
 * the run goes on.
 */
#include "comm/transferrun.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "db/database.h"

#include <algorithm>

namespace dm {

// A run with no scales counts as not completed. With scales A (completed) and B (not completed)
// the result is false, and a set failed gives false whatever the scales did.
bool TransferOutcome::allCompleted() const {
    return !failed && !scales.isEmpty() &&
           std::all_of(scales.begin(), scales.end(),
                       [](const ScaleOutcome& s) { return s.completed; });
}

// The reference points into scales and should not be kept past the next change to the list.
ScaleOutcome& TransferOutcome::addScale(const QString& address, const QString& name) {
    ScaleOutcome s;
    s.address = address;
    s.name = name;
    scales.append(s);
    return scales.last();
}

// The lambda shortens lookups in the Text section. The first line comes from the Misc section, and
// an empty line separates it from the reasons.
QStringList TroubleshootingLines(TroubleshootingFor command) {
    const auto t = [](const char16_t* key, const char16_t* def) {
        return LangText(u"Text", key, def);
    };
    // The two commands carry different defaults for the same key.
    const QString switchedOff =
        command == TroubleshootingFor::Upload
            ? LangText(u"Text", u"TroubleShooting2", u"1. The scales is switched off")
            : LangText(u"Text", u"TroubleShooting2", u"1. The scales is swithed off");
    return {
        LangText(u"Misc", u"ScalesNotFound", u"Scales not found..."),
        QString(),
        t(u"TroubleShooting1", u"Possible reasons:"),
        switchedOff,
        t(u"TroubleShooting3", u"2. Bad connection cable"),
        t(u"TroubleShooting4", u"3. For connection via COM-port:"),
        t(u"TroubleShooting5", u"- COM-port mode is not in \"Computer\" in the scales settings"),
        t(u"TroubleShooting6", u"- COM-port is switched off"),
        t(u"TroubleShooting7", u"4. For connection via Ethernet:"),
        t(u"TroubleShooting8",
          u"- scales ethernet settings is not compatible with PC network settings"),
        t(u"TroubleShooting9", u"- data exchange is blocked by the firewall"),
    };
}

QString ScaleNameOf(Database& db, const QString& address) {
    // This looks up the IP column for the address and returns Name. When there is no row, the
    // result converts to an empty string.
    return db.scales().lookup(QStringLiteral("IP"), address, QStringLiteral("Name")).toString();
}

namespace transfertext {

namespace {
// A scale in a message: its name, the separator and its address; a scale without a name
// (one that has no row in the scales list) by its address alone.
QString named(const QString& name, QStringView separator, const QString& address) {
    // The separator goes in only when there is a name. For example, named("Kitchen", " ",
    // "<COM3>") gives "Kitchen <COM3>", and an empty name gives "<COM3>".
    return name.isEmpty() ? address : QString(name).append(separator).append(address);
}
} // namespace

QString connecting() {
    return LangText(u"Text", u"Connecting", u"Connecting...");
}

// The name and the address in parentheses follow the text after one space, e.g. "… Kitchen(COM3)".
QString connectionFailed(const QString& name, const QString& address) {
    return LangText(u"Text", u"ConnectionFailed", u"Connection failed to scales") + u' ' + name +
           u'(' + address + u')';
}

QString uploadingData(const QString& name, const QString& address) {
    // The address is wrapped in angle brackets, e.g. "Uploading data (Kitchen <COM3>)".
    return LangText(u"Text", u"TransmitData", u"Uploading data") + QStringLiteral(" (") +
           named(name, u" ", u'<' + address + u'>') + u')';
}

QString uploadingCompleted(const QString& name, const QString& address) {
    return LangText(u"Text", u"TransmitCompleted", u"Uploading completed") + QStringLiteral(" (") +
           named(name, u" ", u'<' + address + u'>') + u')';
}

QString uploadingError() {
    return LangText(u"Text", u"TransmitError", u"Uploading error");
}

QString downloadingData(const QString& name, const QString& address) {
    // This gives "Downloading data (Kitchen, IP:COM3)"; the prefix is added to every address.
    return LangText(u"Text", u"ReceiveData", u"Downloading data") + QStringLiteral(" (") +
           named(name, u", ", QStringLiteral("IP:") + address) + u')';
}

// Only the inner parenthesis is closed: "Downloading completed (Kitchen(COM3)"; without a
// name, "Downloading completed (COM3)".
QString downloadingCompleted(const QString& name, const QString& address) {
    return LangText(u"Text", u"ReceiveCompleted", u"Downloading completed") + QStringLiteral(" (") +
           named(name, u"(", address) + u')';
}

QString downloadingError() {
    return LangText(u"Text", u"ReceiveError", u"Downloading error");
}

QString goodsAbsent() {
    return LangText(u"Text", u"NoBase", u"Base file is absent");
}

QString totalsAbsent() {
    return LangText(u"Text", u"NoTotals", u"Totals is absent");
}

QString connectionLost(const QString& fileName) {
    return LangText(u"Text", u"ConnectionLost", u"The connection to the scales was lost") +
           QStringLiteral(": ") + fileName;
}

QString fileIncomplete(const QString& fileName, int received, int total) {
    // The counts follow the file name, e.g. "…: name (12/40)".
    return LangText(u"Text", u"FileIncomplete", u"The scales sent only part of the file") +
           QStringLiteral(": ") + fileName + QStringLiteral(" (%1/%2)").arg(received).arg(total);
}

QString noAnswer(const QString& fileName, int block) {
    return LangText(u"Text", u"NoAnswer", u"The scales did not answer in time") +
           QStringLiteral(": ") + fileName + QStringLiteral(", %1").arg(block);
}

QString goodsPartial(const QString& name, const QString& address, int taken, int total) {
    // %1 is the number taken and %2 the total. The scale follows in the same form as
    // uploadingData.
    return LangText(u"Text", u"TransmitPartial", u"The scales took %1 of %2 goods blocks")
               .arg(taken)
               .arg(total) +
           QStringLiteral(" (") + named(name, u" ", u'<' + address + u'>') + u')';
}

QString turnCancelled() {
    return LangText(u"Fleet", u"TurnCancelled", u"Cancelled by the user");
}

} // namespace transfertext

namespace detail {

QString errorText(const std::exception& e) {
    // UserError and its subclasses give their own text. Any other exception's what() is decoded
    // with the local 8-bit encoding.
    if (const auto* own = dynamic_cast<const UserError*>(&e))
        return own->text();
    return QString::fromLocal8Bit(e.what());
}

void notice(TransferSetup& setup, const QString& line, QRgb colour) {
    setup.sink.showMessage(line, colour);
    setup.sink.processEvents();
}

void turnFailed(TransferSetup& setup, ScaleOutcome& scale, const QString& line,
                const ScaleTurnError& error, const QStringList& more) {
    // The reason is kept on the outcome before it is shown, so the run's result carries it after
    // the message.
    scale.error = error.text();
    setup.sink.showMessage(QStringList{line, scale.error} + more, panelcolour::Pink);
    setup.sink.processEvents();
}

std::unique_ptr<ScaleLink> connectToScale(TransferSetup& setup, ScaleOutcome& scale) {
    notice(setup, transfertext::connecting(), panelcolour::SkyBlue);
    // This one-second pause keeps the "Connecting..." notice visible before the open.
    setup.pauses.pause(1000);

    // Whatever makeLink throws goes to the caller uncaught.
    std::unique_ptr<ScaleLink> link = setup.makeLink(scale.address, setup.timings);
    // The window paints while the link waits; its commands hold the user's input back,
    // so nothing starts a second request on this link meanwhile.
    link->setIdle([&sink = setup.sink] { sink.processEvents(); });
    // On failure scale.connected stays false. The notice is held for a second before the link is
    // closed, and null tells the caller to go on to the next scale.
    if (!link->open()) {
        notice(setup, transfertext::connectionFailed(scale.name, scale.address), panelcolour::Pink);
        setup.pauses.pause(1000);
        link->close();
        return nullptr;
    }
    // The scale counts as connected as soon as the open succeeds, before the exchange is opened.
    scale.connected = true;
    // The scale answers the opening of an exchange; what it says does not matter. An
    // answer that comes late answers no later request, and is thrown away then.
    link->sendFrame(ScaleCommand::OpenExchange);
    link->readAnswer();
    return link;
}

} // namespace detail

} // namespace dm
