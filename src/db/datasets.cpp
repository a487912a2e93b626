/*
 * Gives each of the seven datasets its table name and field list, in the order its Column enum
 * follows, by passing them to the DataSet constructor. Products and Totals also override data() so
 * that the Type column's display text goes through shownData, which swaps the stored type word for
 * the current language's word. Every other role and column, and value() and record(), still give
 * what DataSet holds.
 */
#include "db/datasets.h"

#include "app/langtext.h"

namespace dm {

namespace {

// Turns the u"..." literals into a QStringList in the order given; the field indexes, and so each
// Column enum, follow this order.
QStringList fieldList(std::initializer_list<const char16_t*> names) {
    QStringList l;
    for (const char16_t* n : names)
        l << QString::fromUtf16(n);
    return l;
}

// A type word saved under another language is shown in the current one.
QVariant shownData(const DataSet& set, const QModelIndex& index, int role, int typeColumn) {
    // The call is qualified with the base class because a plain set.data() would dispatch back to
    // the overriding data() and recurse without end.
    const QVariant stored = set.DataSet::data(index, role);
    return role == Qt::DisplayRole && index.column() == typeColumn
               ? currentTypeWords().shown(stored)
               : stored;
}

} // namespace

ProductsDataSet::ProductsDataSet(QObject* parent)
    : DataSet(QStringLiteral("Products"),
              fieldList({u"ID", u"PLU", u"RVTName", u"Type", u"Price", u"Barcode"}), parent) {}

QVariant ProductsDataSet::data(const QModelIndex& index, int role) const {
    return shownData(*this, index, role, Type);
}

TicketDataSet::TicketDataSet(QObject* parent)
    : DataSet(QStringLiteral("TicketLines"), fieldList({u"ID", u"Data"}), parent) {}

SalesmenDataSet::SalesmenDataSet(QObject* parent)
    : DataSet(QStringLiteral("Salesmen"), fieldList({u"ID", u"Name", u"Password"}), parent) {}

KeypadsDataSet::KeypadsDataSet(QObject* parent)
    : DataSet(QStringLiteral("KeyPads"), fieldList({u"ID", u"Name"}), parent) {}

KeysDataSet::KeysDataSet(QObject* parent)
    : DataSet(QStringLiteral("Keys"), fieldList({u"ID", u"PLU"}), parent) {
    // Keypad n's keys are found by position, so the rows always run in ID order.
    setNaturalOrderField(QStringLiteral("ID"));
}

ScalesDataSet::ScalesDataSet(QObject* parent)
    : DataSet(QStringLiteral("ScalesSettings"),
              fieldList({u"ID", u"Name", u"IP", u"State", u"Keypad", u"AddedByHand"}), parent) {}

TotalsDataSet::TotalsDataSet(QObject* parent)
    : DataSet(QStringLiteral("Totals"),
              fieldList({u"Scales", u"PLU", u"Name", u"Type", u"DayWeight", u"DayNum",
                         u"MonthWeight", u"MonthNum", u"Last", u"Read", u"IP"}),
              parent) {}

QVariant TotalsDataSet::data(const QModelIndex& index, int role) const {
    return shownData(*this, index, role, Type);
}

} // namespace dm
