/*
 * Keeps the scales table of the database in step with discovery and with scales entered by hand.
 * RefreshScalesList and PrepareScaleChoice go through the found addresses. For each one,
 * locateScale first makes that address's row current, then either updates that row or calls
 * addNewScale, which writes to the current row when the row has no name. The order matters because
 * addNewScale relies on the row made current by the preceding locate. Typed addresses pass through
 * CheckedScaleAddress, and rows are matched by exact address text. The ticks class records which
 * offered scales the user picked.
 */
#include "comm/scaleslist.h"

#include "app/errors.h"
#include "app/langtext.h"
#include "db/database.h"

#include <algorithm>

namespace dm {

namespace {

// Field names used both as keys of the value maps that are posted and appended, and in lookups.
const QString kIP = QStringLiteral("IP");
const QString kName = QStringLiteral("Name");
const QString kState = QStringLiteral("State");
const QString kKeypad = QStringLiteral("Keypad");

// Gives an empty string when there are no keypads. Otherwise it gives the name in row 0.
QString firstKeypadName(Database& db) {
    KeypadsDataSet& keypads = db.keypads();
    return keypads.isEmpty() ? QString() : keypads.value(0, KeypadsDataSet::Name).toString();
}

enum class Known { Named, Unnamed, Absent };

// Makes the address's first row current when there is one.
Known locateScale(ScalesDataSet& scales, const QString& address) {
    if (!scales.locate(kIP, address))
        return Known::Absent;
    // A row whose name is empty counts as Unnamed. That row is given a name, and no second row
    // with the same address is appended.
    return scales.currentValue(kName).toString().isEmpty() ? Known::Unnamed : Known::Named;
}

// A row for a scale seen for the first time, or a name for its row that has lost it.
void addNewScale(Database& db, const QString& address, Known known, bool withState) {
    ScalesDataSet& scales = db.scales();
    QVariantMap values{{kName, NewScaleText()}};
    if (withState)
        values.insert(kState, ScaleOnlineText());
    // Unnamed: writes to the row that locateScale made current, and keeps that row's keypad unless
    // the keypad is empty.
    if (known == Known::Unnamed) {
        if (scales.currentValue(kKeypad).toString().isEmpty())
            values.insert(kKeypad, firstKeypadName(db));
        scales.post(scales.currentRow(), values);
        return;
    }
    // Absent: the new row gets the address and the first keypad. A failed append (negative row)
    // leaves the current row where it was.
    values.insert(kIP, address);
    values.insert(kKeypad, firstKeypadName(db));
    const int row = scales.append(values);
    if (row >= 0)
        scales.setCurrentRow(row);
}

} // namespace

QString ScaleOnlineText() {
    return LangText(u"Misc", u"Online", u"Online");
}

QString ScaleOfflineText() {
    return LangText(u"Misc", u"Offline", u"Offline");
}

QString NewScaleText() {
    return LangText(u"Misc", u"New", u"New");
}

QStringList KeypadNames(Database& db) {
    KeypadsDataSet& keypads = db.keypads();
    QStringList names;
    for (int row = 0; row < keypads.recordCount(); ++row)
        names.append(keypads.value(row, KeypadsDataSet::Name).toString());
    return names;
}

ScalesRefresh RefreshScalesList(Database& db, const QStringList& foundAddresses) {
    CurrentRowKeeper keeper(db.keypads());
    ScalesDataSet& scales = db.scales();
    const QString offline = ScaleOfflineText();
    // Every row is first marked offline, so rows whose address is not found stay offline. With
    // rows A and B and found addresses B and C, A becomes offline, B online, and C is appended as
    // New and online.
    for (int row = 0; row < scales.recordCount(); ++row)
        scales.post(row, {{kState, offline}});

    for (const QString& address : foundAddresses) {
        const Known known = locateScale(scales, address);
        if (known == Known::Named)
            scales.post(scales.currentRow(), {{kState, ScaleOnlineText()}});
        else
            addNewScale(db, address, known, true);
    }

    ScalesRefresh result;
    // The current row here is the one the loop left, which is the row of the last found address
    // when there was any.
    result.deleteEnabled = scales.currentRow() >= 0 && !scales.currentValue(kName).isNull();
    result.keypadNames = KeypadNames(db);
    return result;
}

QString KeypadOfScale(Database& db, const QString& address) {
    // A scale whose keypad name is empty, or no longer names a keypad, gets the first keypad.
    const QString named = db.scales().lookup(kIP, address, kKeypad).toString();
    if (!named.isEmpty() && !db.keypads().lookup(kName, named, kName).isNull())
        return named;
    return firstKeypadName(db);
}

QStringList PrepareScaleChoice(Database& db, const FoundScales& found) {
    ScalesDataSet& scales = db.scales();
    const QString keypadWord = LangText(u"Misc", u"Keypad", u"Keypad");
    QStringList items;
    for (qsizetype k = 0; k < found.addresses.size(); ++k) {
        const QString& address = found.addresses[k];
        // value() gives an empty mode when modes is shorter than addresses, so that scale gets no
        // mode word. Only the first character of the mode is passed to scaleModeWord.
        const QString mode = found.modes.value(k);
        const QString word = mode.isEmpty() ? QString() : scaleModeWord(mode[0]);
        const Known known = locateScale(scales, address);
        QString name;
        if (known == Known::Named) {
            name = scales.currentValue(kName).toString();
        } else {
            // Without a state, so a scale offered here is not marked online.
            addNewScale(db, address, known, false);
            // The words for a new scale are the same in every language.
            name = QStringLiteral("Новые");
        }
        items.append(name + QStringLiteral(" (IP: ") + address + QStringLiteral(", ") + keypadWord +
                     QStringLiteral(": ") + KeypadOfScale(db, address) + QStringLiteral(") ") +
                     word);
    }
    return items;
}

void ScaleChoiceTicks::change(int index, bool ticked) {
    if (index < 0 || index >= m_ticks.size())
        return;
    // In single mode every tick is cleared first, so at most one stays ticked. Unticking in that
    // mode leaves none ticked.
    if (m_single)
        m_ticks.fill(false);
    m_ticks[index] = ticked;
}

void ScaleChoiceTicks::selectAll() {
    m_ticks.fill(true);
}

void ScaleChoiceTicks::selectNone() {
    m_ticks.fill(false);
}

QList<int> ScaleChoiceTicks::ticked() const {
    QList<int> indexes;
    for (int i = 0; i < m_ticks.size(); ++i)
        if (m_ticks[i])
            indexes.append(i);
    return indexes;
}

QString CheckedScaleAddress(const QString& text) {
    const QString t = text.trimmed();
    // Accepts only COM1 to COM9 with any letter case, so " com3 " gives "COM3". "COM10" fails here
    // and then fails the IPv4 check as well.
    if (t.size() == 4 && t.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive) && t[3] >= u'1' &&
        t[3] <= u'9')
        return t.toUpper();
    const QStringList parts = t.split(u'.');
    bool ok = parts.size() == 4;
    QStringList octets;
    for (const QString& p : parts) {
        if (!ok)
            break;
        // Each part must have one to three digits and be at most 255.
        const bool digits = !p.isEmpty() && p.size() <= 3 &&
                            std::all_of(p.begin(), p.end(), [](QChar c) { return c.isDigit(); });
        const int value = digits ? p.toInt() : -1;
        ok = digits && value <= 255;
        octets.append(QString::number(value));
    }
    // The message quotes the text as typed, before trimming.
    if (!ok)
        throw UserError(LangText(u"Text", u"ScaleAddressInvalid", u"Not a scale address") +
                        QStringLiteral(": \"") + text + QStringLiteral("\" (") +
                        LangText(u"Text", u"ScaleAddressForms",
                                 u"an IPv4 address such as 192.168.0.17, or COM1 to COM9") +
                        u')');
    return octets.join(u'.');
}

namespace {

const QString kByHand = QStringLiteral("AddedByHand");

// The keypad a scale entry names, which must exist; the first keypad for none.
QString checkedKeypad(Database& db, const QString& keypad) {
    // A keypad that is blank after trimming takes the first keypad. Any other name must match a
    // keypad name exactly after trimming, or a UserError is thrown.
    if (keypad.trimmed().isEmpty())
        return firstKeypadName(db);
    if (!KeypadNames(db).contains(keypad.trimmed()))
        throw UserError(LangText(u"Text", u"KeypadNotFound", u"Keypad not found") +
                        QStringLiteral(": ") + keypad.trimmed());
    return keypad.trimmed();
}

QString nameOrNew(const QString& name) {
    return name.trimmed().isEmpty() ? NewScaleText() : name.trimmed();
}

// The visible row of the first row with the address, -1 when there is none.
int rowOfAddress(ScalesDataSet& scales, const QString& address) {
    for (int row = 0; row < scales.recordCount(); ++row)
        if (scales.value(row, ScalesDataSet::IP).toString() == address)
            return row;
    return -1;
}

} // namespace

// A scale counts as added by hand only when its flag reads as the integer 1.
QList<KnownScale> KnownScales(Database& db) {
    ScalesDataSet& scales = db.scales();
    QList<KnownScale> list;
    for (int row = 0; row < scales.recordCount(); ++row)
        list.append({scales.value(row, ScalesDataSet::Name).toString(),
                     scales.value(row, ScalesDataSet::IP).toString(),
                     scales.value(row, ScalesDataSet::Keypad).toString(),
                     scales.value(row, ScalesDataSet::State).toString(),
                     scales.value(row, ScalesDataSet::AddedByHand).toInt() == 1});
    return list;
}

bool HasScaleAddedByHand(Database& db) {
    // A closed database gives false without touching the scales table.
    if (!db.isOpen())
        return false;
    ScalesDataSet& scales = db.scales();
    for (int row = 0; row < scales.recordCount(); ++row)
        if (scales.value(row, ScalesDataSet::AddedByHand).toInt() == 1)
            return true;
    return false;
}

bool AddScaleByHand(Database& db, const ScaleEntry& entry) {
    // Both checks run before any write, so when either throws, the table stays unchanged.
    const QString address = CheckedScaleAddress(entry.address);
    const QString keypad = checkedKeypad(db, entry.keypad);
    ScalesDataSet& scales = db.scales();
    const QVariantMap values{{kName, nameOrNew(entry.name)}, {kKeypad, keypad}, {kByHand, 1}};
    const int existing = rowOfAddress(scales, address);
    // An address already in the list gets its name, keypad and by-hand flag overwritten, and the
    // result is false. That row's state is kept.
    if (existing >= 0) {
        scales.post(existing, values);
        scales.setCurrentRow(rowOfAddress(scales, address));
        return false;
    }
    QVariantMap row = values;
    row.insert(kIP, address);
    const int added = scales.append(row);
    if (added >= 0)
        scales.setCurrentRow(added);
    return true;
}

void EditScale(Database& db, int row, const ScaleEntry& entry) {
    ScalesDataSet& scales = db.scales();
    // A row out of range changes nothing, and no input check is made for it.
    if (row < 0 || row >= scales.recordCount())
        return;
    const QString address = CheckedScaleAddress(entry.address);
    const QString keypad = checkedKeypad(db, entry.keypad);
    QVariantMap values{{kName, nameOrNew(entry.name)}, {kKeypad, keypad}};
    // The by-hand flag is set only when the address changes. Moving the row onto an address that
    // another row already holds throws before anything is posted.
    if (address != scales.value(row, ScalesDataSet::IP).toString()) {
        const int other = rowOfAddress(scales, address);
        if (other >= 0 && other != row)
            throw UserError(LangText(u"Text", u"ScaleAddressTaken",
                                     u"Another scale of the list has the address") +
                            QStringLiteral(": ") + address);
        values.insert(kIP, address);
        values.insert(kByHand, 1);
    }
    scales.post(row, values);
}

int RemoveScale(Database& db, const QString& address) {
    ScalesDataSet& scales = db.scales();
    QList<int> rows;
    // The address is trimmed for the comparison here. Every row with that address is collected
    // first and removed in one call, so the removals do not shift the indexes still being visited.
    // The result is the number of rows removed.
    for (int row = 0; row < scales.recordCount(); ++row)
        if (scales.value(row, ScalesDataSet::IP).toString() == address.trimmed())
            rows.append(row);
    if (!rows.isEmpty())
        scales.removeRows(rows);
    return int(rows.size());
}

FoundScales OfferedScales(Database& db, const FoundScales& found) {
    FoundScales offered = found;
    // Scales added by hand that discovery did not find are appended with an empty mode, which
    // keeps modes as long as addresses. An address already offered is not added twice.
    for (const KnownScale& scale : KnownScales(db))
        if (scale.addedByHand && !scale.address.isEmpty() &&
            !offered.addresses.contains(scale.address)) {
            offered.addresses.append(scale.address);
            offered.modes.append(QString());
        }
    return offered;
}

QString DeleteScaleCaption() {
    return LangText(u"Text", u"DeleteScalesConfirmation", u"Delete Scales");
}

QString DeleteScaleQuestion(const QString& name, const QString& address) {
    // Three lines: the question, then the name and address, then "from list?".
    return LangText(u"Text", u"DeleteScales", u"Delete scales") + u'\n' + name +
           QStringLiteral(" IP: ") + address + u'\n' +
           LangText(u"Text", u"FromList", u"from list?");
}

} // namespace dm
