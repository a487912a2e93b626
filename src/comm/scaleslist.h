#pragma once

#include "comm/discovery.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace dm {

class Database;

// The State words of ScalesSettings and the name a scale found for the first time gets.
QString ScaleOnlineText();
QString ScaleOfflineText();
QString NewScaleText();

// The Name of every KeyPads row, in the keypad list's order: the pick list of the
// scales grid's Keypad column.
QStringList KeypadNames(Database& db);

struct ScalesRefresh {
    bool deleteEnabled = false; // the current row has a name
    QStringList keypadNames;    // for the Keypad column's pick list
};

// Brings ScalesSettings in line with the last published discovery result: every row
// becomes Offline, then each found address Online; an address without a named row gets a
// row "New" with the first keypad. A row of that address whose name was emptied is named
// "New" again rather than joined by another row of the same address, which every later
// refresh would add once more. The keypad list stays on its row.
ScalesRefresh RefreshScalesList(Database& db, const QStringList& foundAddresses);

// The keypad a scale receives: the one its row names when a keypad has that name,
// otherwise the first keypad (empty when there is no keypad at all).
QString KeypadOfScale(Database& db, const QString& address);

// The items of the scale choice dialog, one per found scale in the found order: "Name (IP:
// A, Keypad: K) mode" for a known scale; for a scale found for the first time a row is
// added at once and the item begins with the fixed words "Новые". As in the refresh, a
// row of the address without a name is named rather than duplicated.
QStringList PrepareScaleChoice(Database& db, const FoundScales& found);

// The tick rules of the scale choice dialog. With a single choice (downloads) at most one
// item is ticked: ticking one unticks the others.
class ScaleChoiceTicks {
public:
    ScaleChoiceTicks(int count = 0, bool single = false)
        : m_ticks(count, false), m_single(single) {}

    // The user set an item to a state (an index out of range changes nothing).
    void change(int index, bool ticked);
    void selectAll();
    void selectNone();

    bool isTicked(int index) const {
        return index >= 0 && index < m_ticks.size() && m_ticks[index];
    }
    // OK needs at least one ticked item.
    bool okEnabled() const { return m_ticks.contains(true); }
    QList<int> ticked() const;

private:
    QList<bool> m_ticks;
    bool m_single;
};

// A scale's address as the user gives it, checked and in the form discovery reports:
// a dotted IPv4 address (four numbers 0 to 255, written back without leading zeros) or
// COM1 to COM9 (any case, written back in capitals). Surrounding spaces do not count.
// Throws UserError naming the text and the two forms for anything else.
QString CheckedScaleAddress(const QString& text);

// A scale as the user adds or edits it by hand.
struct ScaleEntry {
    QString name;    // empty: the name a new scale gets ("New")
    QString address; // checked by CheckedScaleAddress
    QString keypad;  // the Name of a keypad; empty: the first keypad
};

// What the scales list knows of one scale, in list order.
struct KnownScale {
    QString name;
    QString address;
    QString keypad;
    QString state;
    bool addedByHand = false;
};
QList<KnownScale> KnownScales(Database& db);
// Whether the list holds a scale added by hand: the transfer commands have a scale to
// offer even before, or without, discovery finding one.
bool HasScaleAddedByHand(Database& db);

// Adds a scale by hand. When the list has a row of that address already (the scale
// was found, or added before) that row takes the name and keypad and is kept as added
// by hand, so an address is never listed twice; true when a row was added, false when
// one was taken over. Throws UserError for a bad address or an unknown keypad, with the
// list as it was.
bool AddScaleByHand(Database& db, const ScaleEntry& entry);
// Changes the scale of a visible row of the list. A changed address must be free, and
// makes the row a scale added by hand (the address is the user's now). Throws UserError
// as AddScaleByHand does, and when another row has the new address.
void EditScale(Database& db, int row, const ScaleEntry& entry);
// Removes every row of the address; how many there were.
int RemoveScale(Database& db, const QString& address);

// The scales a transfer command offers: those found, in the found order with their
// modes, then the scales added by hand that were not found, in list order with no mode.
// The index of the first of those is found.addresses.size().
FoundScales OfferedScales(Database& db, const FoundScales& found);

// The question before a scale leaves the list.
QString DeleteScaleCaption();
QString DeleteScaleQuestion(const QString& name, const QString& address);

} // namespace dm
