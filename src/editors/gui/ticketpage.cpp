/*
 * Runs the ticket page: five header lines, three information lines, eight operator names with
 * their passwords, an administrator password edit handed in from outside, and two previews. Every
 * edit carries EditRules as its validator and a change handler. The handlers ignore changes while
 * shell().DataLoaded is off; otherwise they colour the edit and write its text through store,
 * which pauses DataLoaded during the write and then calls redrawTicket. LoadTicketPage fills all
 * fields under a pause, so loading stores nothing back. The passwords are checked against one
 * another on every change, and the two error labels blink through ErrorBlinkTimer while a problem
 * stands.
 */
#include "editors/gui/ticketpage.h"

#include "app/errors.h"
#include "app/gui/toolbar.h"
#include "app/langtext.h"
#include "app/shellstate.h"
#include "db/database.h"
#include "editors/ticketeditor.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QValidator>

namespace dm::gui {

namespace {

// kRed is the ground of the match error and of fields past their red threshold. kPink is the
// ground of the empty error and of the other warning colour.
const QColor kRed(255, 0, 0);
const QColor kPink(255, 204, 255);
// Each tick flips the error labels that stand, so they show for half a second and hide for half a
// second.
constexpr int kBlinkMilliseconds = 500;

// The typing rules of an edit. The rules compare each edit with the text before it, so
// a text the program puts in (which may be longer than the typing limit) is taken as the
// new starting point rather than checked. A paste beyond the limit keeps its first
// characters.
class EditRules : public QValidator {
public:
    // The comparison base starts as whatever the edit holds when the rules are attached.
    EditRules(QLineEdit* edit, int limit, bool digitsOnly)
        : QValidator(edit), m_limit(limit), m_digitsOnly(digitsOnly), m_before(edit->text()) {
        // Every change, whether typed or put in by setText, becomes the base that the next
        // keystroke is compared with.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { m_before = t; });
        edit->setMaxLength(32767); // the rules hold the limit; setText must not cut
        edit->setValidator(this);
    }
    // Makes text the base that the next typed edit is compared with.
    void setStartingText(const QString& text) { m_before = text; }
    // FitTypedEdit compares the text before with the proposed input. It either returns a fitted
    // text and cursor, which replace the input, or nothing, which refuses the keystroke. The rules
    // never answer Intermediate, so every text they return is accepted at once.
    State validate(QString& input, int& pos) const override {
        const std::optional<FieldEdit> taken =
            FitTypedEdit(m_before, input, pos, m_limit, m_digitsOnly);
        if (!taken)
            return Invalid;
        input = taken->text;
        pos = taken->cursor;
        return Acceptable;
    }

private:
    int m_limit;
    bool m_digitsOnly;
    QString m_before;
};

// Puts a text into an edit as the program, past its typing rules.
void setFieldText(QLineEdit* edit, const QString& text) {
    // The edits that carry EditRules get their base moved first. An edit with another validator,
    // or with none, just gets setText.
    if (auto* rules = dynamic_cast<EditRules*>(const_cast<QValidator*>(edit->validator())))
        rules->setStartingText(text);
    edit->setText(text);
}

void setEditColour(QLineEdit* edit, FieldColour colour) {
    if (colour == FieldColour::Normal) {
        // A default QPalette drops the edit's own base colour.
        edit->setPalette(QPalette()); // back to the system's colours
        return;
    }
    QPalette p = edit->palette();
    // Every colour other than Red is painted pink.
    p.setColor(QPalette::Base, colour == FieldColour::Red ? kRed : kPink);
    edit->setPalette(p);
}

void colourByLength(QLineEdit* edit, const TicketTextLimits& limits) {
    // Length can only make an edit red or normal; pink comes from the password check.
    setEditColour(edit, IsOverRedThreshold(edit->text(), limits) ? FieldColour::Red
                                                                 : FieldColour::Normal);
}

void setLabelGround(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, colour);
    label->setPalette(p);
}
// Names the edits stem plus number plus Edit, so Header with 5 gives Header1Edit to Header5Edit.
QList<QLineEdit*> makeEdits(QWidget* parent, const QString& stem, int count) {
    QList<QLineEdit*> edits;
    for (int i = 1; i <= count; ++i) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(stem + QString::number(i) + QStringLiteral("Edit"));
        edits.append(e);
    }
    return edits;
}

QLabel* makeLabel(QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

// Both previews share this fixed width and a white ground, with their picture at the top centre.
QLabel* makePreview(QWidget* parent, const QString& name) {
    QLabel* l = makeLabel(parent, name);
    l->setFixedWidth(216);
    l->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    l->setStyleSheet(QStringLiteral("background: white;"));
    return l;
}

using FieldHandler = void (TicketPage::*)();
// Indexed by line number minus one. Entries 0 to 4 are the headers and 5 to 7 the information
// lines, matching lineEdit.
const FieldHandler kLineHandlers[kTicketPageLines] = {
    &TicketPage::Header1EditChange, &TicketPage::Header2EditChange, &TicketPage::Header3EditChange,
    &TicketPage::Header4EditChange, &TicketPage::Header5EditChange, &TicketPage::Info1EditChange,
    &TicketPage::Info2EditChange,   &TicketPage::Info3EditChange};
// Indexed by operator number minus one. eventFilter also uses it to run an operator's name handler
// on a click.
const FieldHandler kOperHandlers[kTicketPageOperators] = {
    &TicketPage::Oper1EditChange, &TicketPage::Oper2EditChange, &TicketPage::Oper3EditChange,
    &TicketPage::Oper4EditChange, &TicketPage::Oper5EditChange, &TicketPage::Oper6EditChange,
    &TicketPage::Oper7EditChange, &TicketPage::Oper8EditChange};
const FieldHandler kPasswordHandlers[kTicketPageOperators] = {
    &TicketPage::Password1EditChange, &TicketPage::Password2EditChange,
    &TicketPage::Password3EditChange, &TicketPage::Password4EditChange,
    &TicketPage::Password5EditChange, &TicketPage::Password6EditChange,
    &TicketPage::Password7EditChange, &TicketPage::Password8EditChange};

} // namespace

TicketPage::TicketPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TicketSheet"));
    auto* bar = makePageToolBar(this, QStringLiteral("TicketToolBar"));
    ClearTicketButton = addToolButton(bar, QStringLiteral("ClearTicketButton"), Picture::Clear);
    bar->addSeparator();
    TransmitTicketButton =
        addToolButton(bar, QStringLiteral("TransmitTicketButton"), Picture::Upload);
    TicketToCardButton =
        addToolButton(bar, QStringLiteral("TicketToCardButton"), Picture::SaveCard);
    bar->addSeparator();
    ReceiveTicketButton =
        addToolButton(bar, QStringLiteral("ReceiveTicketButton"), Picture::Download);
    TicketFromCardButton =
        addToolButton(bar, QStringLiteral("TicketFromCardButton"), Picture::LoadCard);

    HeaderLabel = makeLabel(this, QStringLiteral("HeaderLabel"));
    OperLabel = makeLabel(this, QStringLiteral("OperLabel"));
    PasswordLabel = makeLabel(this, QStringLiteral("PasswordLabel"));
    InfoLabel = makeLabel(this, QStringLiteral("InfoLabel"));
    HeaderEdits = makeEdits(this, QStringLiteral("Header"), 5);
    OperEdits = makeEdits(this, QStringLiteral("Oper"), 8);
    PasswordEdits = makeEdits(this, QStringLiteral("Password"), 8);
    InfoEdits = makeEdits(this, QStringLiteral("Info"), 3);
    MatchError = makeLabel(this, QStringLiteral("MatchError"));
    EmptyError = makeLabel(this, QStringLiteral("EmptyError"));
    // The labels paint their own ground, so the colours from setLabelGround actually show.
    MatchError->setAutoFillBackground(true);
    EmptyError->setAutoFillBackground(true);
    // Hidden until showErrors finds a problem.
    MatchError->setVisible(false);
    EmptyError->setVisible(false);
    TemplateTicket = makePreview(this, QStringLiteral("TemplateTicket"));
    TicketDrawImage = makePreview(this, QStringLiteral("TicketDrawImage"));
    setLabelGround(MatchError, kRed);
    setLabelGround(EmptyError, kPink);
    for (QLabel* l : {MatchError, EmptyError}) {
        // Blinking must not shift the fields around.
        QSizePolicy keep = l->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        l->setSizePolicy(keep);
    }
    // Created stopped; showErrors starts and stops it.
    ErrorBlinkTimer = new QTimer(this);
    ErrorBlinkTimer->setObjectName(QStringLiteral("ErrorBlinkTimer"));
    ErrorBlinkTimer->setInterval(kBlinkMilliseconds);
    connect(ErrorBlinkTimer, &QTimer::timeout, this, &TicketPage::BlinkErrors);

    for (int n = 1; n <= kTicketPageLines; ++n) {
        QLineEdit* e = lineEdit(n);
        // The rules are parented to the edit, so they live as long as it does. Each line gets its
        // own typing limit from TicketLineLimits(n).
        new EditRules(e, TicketLineLimits(n).typing, false);
        connect(e, &QLineEdit::textChanged, this, kLineHandlers[n - 1]);
    }
    for (int n = 1; n <= kTicketPageOperators; ++n) {
        QLineEdit* name = OperEdits[n - 1];
        new EditRules(name, OperatorNameLimits().typing, false);
        connect(name, &QLineEdit::textChanged, this, kOperHandlers[n - 1]);
        // Presses on the name edits reach eventFilter, where a click picks that operator.
        name->installEventFilter(this);
        QLineEdit* password = PasswordEdits[n - 1];
        // Passwords take digits only, up to kPasswordTypingLimit.
        new EditRules(password, kPasswordTypingLimit, true);
        connect(password, &QLineEdit::textChanged, this, kPasswordHandlers[n - 1]);
    }
    connect(ClearTicketButton, &QToolButton::clicked, this, &TicketPage::ClearTicketButtonClick);

    auto* form = new QGridLayout;
    int row = 0;
    form->addWidget(HeaderLabel, row++, 0, 1, 2);
    for (QLineEdit* e : HeaderEdits)
        form->addWidget(e, row++, 0, 1, 2);
    form->addWidget(OperLabel, row, 0);
    form->addWidget(PasswordLabel, row++, 1);
    // Eight rows, each pairing an operator's name with that operator's password.
    for (int i = 0; i < 8; ++i) {
        form->addWidget(OperEdits[i], row, 0);
        form->addWidget(PasswordEdits[i], row++, 1);
    }
    // The two error labels sit under the name and password columns, in the same row.
    form->addWidget(MatchError, row, 0);
    form->addWidget(EmptyError, row++, 1);
    form->addWidget(InfoLabel, row++, 0, 1, 2);
    for (QLineEdit* e : InfoEdits)
        form->addWidget(e, row++, 0, 1, 2);
    // The row after the last field takes the spare height, keeping the fields at the top.
    form->setRowStretch(row, 1);
    // The name column gets three parts of the spare width for each one the password column gets.
    form->setColumnStretch(0, 3);
    form->setColumnStretch(1, 1);

    auto* body = new QHBoxLayout;
    body->addLayout(form, 1);
    body->addWidget(TemplateTicket);
    body->addWidget(TicketDrawImage);
    auto* top = new QVBoxLayout(this);
    top->addWidget(bar);
    top->addLayout(body, 1);
}

// Only keeps the pointer; LoadTicketPage reads the data.
void TicketPage::bind(Database* db) {
    m_db = db;
}

QLineEdit* TicketPage::lineEdit(int n) const {
    // A value of n from 1 to 5 picks a header; 6 and above picks an information line. For example,
    // n = 7 gives InfoEdits[1].
    return n <= 5 ? HeaderEdits[n - 1] : InfoEdits[n - 6];
}

// Repeating the same edit does nothing. A new edit first drops every connection from the old one
// to this page, and nullptr leaves the page without an admin edit.
void TicketPage::setAdminPasswordEdit(QLineEdit* edit) {
    if (edit == m_admin)
        return;
    if (m_admin)
        disconnect(m_admin, nullptr, this, nullptr);
    m_admin = edit;
    if (!edit)
        return;
    // Once attached, the edit is filled from the salesmen row with ID 0 under a pause, so this
    // fill is not stored back.
    new EditRules(edit, kPasswordTypingLimit, true);
    connect(edit, &QLineEdit::textChanged, this, &TicketPage::AdminPasswordChange);
    if (m_db && m_db->isOpen()) {
        const DataLoadedPause pause;
        setFieldText(edit, m_db->salesmen()
                               .lookup(QStringLiteral("ID"), 0, QStringLiteral("Password"))
                               .toString());
    }
}

void TicketPage::LoadTicketPage() {
    // What loading puts into the fields is not a user's edit.
    const DataLoadedPause pause;
    // Without a database the fields show nothing of the one before and take no edits.
    const bool open = m_db && m_db->isOpen();
    // Without a database, t stays default-constructed, and its texts replace whatever the fields
    // held.
    TicketPageTexts t;
    if (open)
        t = LoadTicketPageTexts(*m_db);
    for (QLineEdit* e : allEdits())
        e->setEnabled(open);
    for (int n = 1; n <= kTicketPageLines; ++n) {
        setFieldText(lineEdit(n), t.lines[size_t(n - 1)]);
        setEditColour(lineEdit(n), FieldColour::Normal);
    }
    for (int n = 1; n <= kTicketPageOperators; ++n) {
        setFieldText(OperEdits[n - 1], t.names[size_t(n - 1)]);
        setEditColour(OperEdits[n - 1], FieldColour::Normal);
    }
    // After loading, the first operator is the one on the preview.
    shell().TicketOperatorName = OperEdits[0]->text();
    if (m_admin)
        setFieldText(m_admin, t.adminPassword);
    for (int n = 1; n <= kTicketPageOperators; ++n)
        setFieldText(PasswordEdits[n - 1], t.passwords[size_t(n - 1)]);
    // Runs once all eight passwords are in, so the colours and error labels match the loaded set.
    CheckOperatorPasswords();
    if (!open) { // no passwords to warn about
        for (QLineEdit* p : PasswordEdits)
            setEditColour(p, FieldColour::Normal);
        showErrors(false, false);
    }
    // A problem with the default texts is reported only after every field is filled.
    if (!t.defaultsError.isEmpty())
        reportStoreError(t.defaultsError);
}

QList<QLineEdit*> TicketPage::allEdits() const {
    // Order: headers, operators, passwords, information lines, then the admin edit if there is
    // one.
    QList<QLineEdit*> edits = HeaderEdits + OperEdits + PasswordEdits + InfoEdits;
    if (m_admin)
        edits.append(m_admin);
    return edits;
}

// Does nothing without an open database. The write runs with DataLoaded paused, so nothing changed
// during it counts as a user's edit. A UserError is reported and skips the redraw.
template <class Write> void TicketPage::store(Write&& write) {
    if (!m_db || !m_db->isOpen())
        return;
    try {
        const DataLoadedPause pause; // back on every way out
        write(*m_db);
    } catch (const UserError& e) {
        reportStoreError(e.text());
        return;
    }
    // The redraw runs with DataLoaded back as it was: it only reads.
    if (redrawTicket)
        redrawTicket();
}

void TicketPage::reportStoreError(const QString& text) {
    // During a clear, only the first error is kept, so one message is shown once the clear ends.
    if (m_batch) {
        if (m_batchError.isEmpty())
            m_batchError = text;
    } else if (reportError) {
        reportError(text);
    } else {
        // With no reportError set, the text goes to Qt's warning log.
        qWarning("%s", qUtf8Printable(text));
    }
}

// Ignored while loading or paused. Otherwise the edit turns red past its red threshold and its
// text is stored as ticket line n.
void TicketPage::TicketLineEditChange(int n) {
    if (!shell().DataLoaded)
        return;
    QLineEdit* edit = lineEdit(n);
    colourByLength(edit, TicketLineLimits(n));
    store([&](Database& db) { StoreTicketLine(db, n, edit->text()); });
}

void TicketPage::OperEditChange(int n) {
    if (!shell().DataLoaded)
        return;
    QLineEdit* edit = OperEdits[n - 1];
    colourByLength(edit, OperatorNameLimits());
    // The edited operator becomes the preview's operator before the store, so the redraw that
    // follows shows that name.
    shell().TicketOperatorName = edit->text();
    store([&](Database& db) { StoreOperatorName(db, n, edit->text()); });
}

void TicketPage::PasswordEditChange(int n) {
    // Keeping this before the DataLoaded test makes the colours and error labels follow passwords
    // put in by loading too.
    CheckOperatorPasswords(); // also while loading
    if (!shell().DataLoaded)
        return;
    QLineEdit* edit = PasswordEdits[n - 1];
    store([&](Database& db) { StoreOperatorPassword(db, n, edit->text()); });
}

void TicketPage::AdminPasswordChange() {
    // Without an admin edit there is nothing to store. Its password is stored as operator 0.
    if (!shell().DataLoaded || !m_admin)
        return;
    store([&](Database& db) { StoreOperatorPassword(db, 0, m_admin->text()); });
}

// Gathers the eight password texts and lets dm::CheckOperatorPasswords pick each edit's colour and
// decide both errors. The admin password is not part of this check.
void TicketPage::CheckOperatorPasswords() {
    std::array<QString, kTicketPageOperators> passwords;
    for (int i = 0; i < kTicketPageOperators; ++i)
        passwords[size_t(i)] = PasswordEdits[i]->text();
    const PasswordCheck check = dm::CheckOperatorPasswords(passwords);
    for (int i = 0; i < kTicketPageOperators; ++i)
        setEditColour(PasswordEdits[i], check.colours[size_t(i)]);
    showErrors(check.emptyError, check.matchError);
}

// Records which errors stand, so BlinkErrors flips only those labels. The timer runs while either
// error stands and stops when neither does.
void TicketPage::showErrors(bool empty, bool match) {
    m_emptyShown = empty;
    m_matchShown = match;
    EmptyError->setVisible(empty);
    MatchError->setVisible(match);
    // Starting the timer only when it is idle keeps the blink phase from restarting on every
    // keystroke.
    if (!empty && !match)
        ErrorBlinkTimer->stop();
    else if (!ErrorBlinkTimer->isActive())
        ErrorBlinkTimer->start();
}

void TicketPage::BlinkErrors() {
    // Flips each standing error between shown and hidden. A label whose error has cleared was
    // already hidden by showErrors.
    if (m_emptyShown)
        EmptyError->setVisible(EmptyError->isHidden());
    if (m_matchShown)
        MatchError->setVisible(MatchError->isHidden());
}

void TicketPage::ClearTicketButtonClick() {
    // Without loaded data the clear does nothing, since its stores would be ignored anyway.
    if (!shell().DataLoaded)
        return;
    // Each field that changes stores itself through its change handler.
    m_batch = true;
    // A clear starts with no kept error.
    m_batchError.clear();
    for (QLineEdit* e : HeaderEdits)
        setFieldText(e, QString());
    for (QLineEdit* e : OperEdits)
        setFieldText(e, QString());
    for (QLineEdit* e : InfoEdits)
        setFieldText(e, QString());
    // Passwords are not emptied but reset to DefaultOperatorPasswords, one for each operator in
    // order.
    const auto defaults = DefaultOperatorPasswords();
    for (int i = 0; i < kTicketPageOperators; ++i)
        setFieldText(PasswordEdits[i], defaults[size_t(i)]);
    // Every ticket line row holds the cleared text, also where a field was empty already.
    for (int n = 1; n <= kTicketPageLines; ++n)
        store([&](Database& db) { StoreTicketLine(db, n, lineEdit(n)->text()); });
    // The batch ends before the single report, so reportStoreError shows the kept error instead of
    // keeping it again.
    m_batch = false;
    if (!m_batchError.isEmpty())
        reportStoreError(m_batchError);
}

bool TicketPage::eventFilter(QObject* watched, QEvent* event) {
    // A click into an operator's name makes that operator the one on the preview.
    if (event->type() == QEvent::MouseButtonPress) {
        // indexOf gives -1 for any watched object other than the eight name edits, and for a
        // watched object that is not a QLineEdit.
        const int i = OperEdits.indexOf(qobject_cast<QLineEdit*>(watched));
        if (i >= 0)
            (this->*kOperHandlers[i])();
    }
    // The press is never consumed, so the edit still takes the focus and places its cursor.
    return QWidget::eventFilter(watched, event);
}

void TicketPage::applyLanguage() {
    const auto t = [](const char16_t* key, const char16_t* def) {
        return LangText(u"Ticket", key, def);
    };
    ClearTicketButton->setText(t(u"Clear", u"Clear"));
    TransmitTicketButton->setText(t(u"Upload", u"Upload"));
    ReceiveTicketButton->setText(t(u"Download", u"Download"));
    TicketToCardButton->setText(t(u"Save", u"Save"));
    TicketFromCardButton->setText(t(u"Load", u"Load"));
    HeaderLabel->setText(t(u"Header", u"Header"));
    OperLabel->setText(t(u"User", u"Operator"));
    PasswordLabel->setText(t(u"Password", u"Password"));
    InfoLabel->setText(t(u"Info", u"Information"));

    // The error texts come from the shared Text section, not from Ticket. Their grounds are set
    // again together with the texts.
    MatchError->setText(LangText(u"Text", u"PasswordsMatchError", u"Error: passwords match"));
    setLabelGround(MatchError, kRed);
    EmptyError->setText(LangText(u"Text", u"PasswordsEmptyError", u"Error: empty password"));
    setLabelGround(EmptyError, kPink);
}

} // namespace dm::gui
