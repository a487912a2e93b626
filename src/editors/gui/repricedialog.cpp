/*
 * Builds the reprice question. Two radio buttons choose between the goods the list shows and the
 * selected goods, two more choose a percentage or an amount, and an edit takes the value. Every
 * edit of the value and every toggle of the percentage button runs update, which enables Change
 * only while change() parses the text and sets the hint for the checked kind. Change accepts and
 * Cancel rejects the dialog, after which the caller reads change and selectedOnly.
 */
#include "editors/gui/repricedialog.h"

#include "app/langtext.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace dm::gui {

namespace {

// Looks the key up in the Products section of the language texts, with the English text as the
// fallback.
QString text(const char16_t* key, const char16_t* english) {
    return LangText(u"Products", key, english);
}

} // namespace

RepriceDialog::RepriceDialog(int shown, int selected, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RepriceDialog"));
    setWindowTitle(text(u"RepriceTitle", u"Change prices"));

    auto* goods = new QGroupBox(text(u"RepriceGoods", u"Goods"), this);
    ShownButton =
        new QRadioButton(text(u"RepriceShown", u"All goods the list shows (%1)").arg(shown), goods);
    ShownButton->setObjectName(QStringLiteral("ShownButton"));
    SelectedButton =
        new QRadioButton(text(u"RepriceSelected", u"The selected goods (%1)").arg(selected), goods);
    SelectedButton->setObjectName(QStringLiteral("SelectedButton"));
    // With no selected rows, the selected choice cannot be picked. For example, shown 40 and
    // selected 1 enables it but leaves Shown checked, while selected 3 checks Selected from the
    // start.
    SelectedButton->setEnabled(selected > 0);
    (selected >= 2 ? SelectedButton : ShownButton)->setChecked(true);
    auto* goodsLayout = new QVBoxLayout(goods);
    goodsLayout->addWidget(ShownButton);
    goodsLayout->addWidget(SelectedButton);

    auto* how = new QGroupBox(text(u"RepriceHow", u"Change"), this);
    PercentButton = new QRadioButton(text(u"RepricePercent", u"By a percentage"), how);
    PercentButton->setObjectName(QStringLiteral("PercentButton"));
    AmountButton = new QRadioButton(text(u"RepriceAmount", u"By an amount"), how);
    AmountButton->setObjectName(QStringLiteral("AmountButton"));
    PercentButton->setChecked(true);
    // Joins the two kinds of change in one exclusive pair, apart from the goods choice in the
    // other box.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(PercentButton);
    kinds->addButton(AmountButton);
    ValueLabel = new QLabel(text(u"RepriceValue", u"Value"), how);
    ValueEdit = new QLineEdit(how);
    ValueEdit->setObjectName(QStringLiteral("ValueEdit"));
    ValueLabel->setBuddy(ValueEdit);
    HintLabel = new QLabel(how);
    HintLabel->setObjectName(QStringLiteral("HintLabel"));
    HintLabel->setWordWrap(true);
    auto* value = new QHBoxLayout;
    value->addWidget(ValueLabel);
    value->addWidget(ValueEdit, 1);
    auto* howLayout = new QVBoxLayout(how);
    howLayout->addWidget(PercentButton);
    howLayout->addWidget(AmountButton);
    howLayout->addLayout(value);
    howLayout->addWidget(HintLabel);

    ChangeButton = new QPushButton(text(u"RepriceApply", u"Change"), this);
    ChangeButton->setObjectName(QStringLiteral("ChangeButton"));
    // Enter in the value edit presses Change, which accepts only while update keeps it enabled.
    // Cancel must not become the default when it takes the focus.
    ChangeButton->setDefault(true);
    CancelButton = new QPushButton(text(u"RepriceCancel", u"Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ChangeButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(goods);
    layout->addWidget(how);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    connect(ValueEdit, &QLineEdit::textChanged, this, &RepriceDialog::update);
    // Watching PercentButton alone is enough: the two kinds are exclusive, so it toggles on every
    // change of kind in either direction.
    connect(PercentButton, &QRadioButton::toggled, this, &RepriceDialog::update);
    connect(ChangeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Runs once before any edit, so Change and the hint already match the starting text and kind.
    update();
    ValueEdit->setFocus();
}

// Parses the typed text as a change of the checked kind. An empty optional means the text does not
// read as one, and that keeps Change disabled.
std::optional<PriceChange> RepriceDialog::change() const {
    return PriceChange::parse(PercentButton->isChecked() ? PriceChange::Kind::Percent
                                                         : PriceChange::Kind::Amount,
                              ValueEdit->text());
}

// Enables Change only for a text that parses, and replaces the hint with the example of the
// checked kind.
void RepriceDialog::update() {
    const std::optional<PriceChange> c = change();
    ChangeButton->setEnabled(c.has_value());
    if (PercentButton->isChecked())
        HintLabel->setText(text(u"RepricePercentHint",
                                u"For example 10 raises the prices by 10%, -2.5 lowers them "
                                u"by 2.5%. Each new price is rounded to the hundredth."));
    else
        HintLabel->setText(text(u"RepriceAmountHint",
                                u"For example 0.50 adds 0.50 to each price, -1 takes 1 off."));
}

} // namespace dm::gui
