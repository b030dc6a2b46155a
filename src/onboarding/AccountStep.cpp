/*
 * Builds the account page as three forms in one stack and shows the one that fits the account and
 * settings stores. The constructor makes all the forms once, and the make methods also fill the
 * label and button pointers that showState uses, so they must run before its first call. From then
 * on each connected store signal leads to showState, which reads the stores afresh; the page keeps
 * no copy of their state. The two buttons only call the account store, and whatever comes of a
 * click shows here once the store reports a change.
 */
#include "onboarding/AccountStep.h"

#include "core/SettingsStore.h"
#include "core/TamsoAccountStore.h"
#include "design/GridFrame.h"
#include "design/TamsoButton.h"
#include "design/TamsoCheckMark.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"
#include "onboarding/OnboardingSteps.h"
#include "onboarding/OnboardingTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A page column whose cards keep their gutter on both sides.
QVBoxLayout* pageColumn(QWidget* page)
{
    // The gutters of two neighbouring items add to the layout's spacing, so taking two of them off
    // leaves exactly pageSpacing between what the eye sees. The result must not fall below zero:
    // Qt reads a negative spacing as a wish for the style's default.
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OnboardingSteps::pageSpacing - 2 * GridFrame::gutter);
    return column;
}

// The tick and what it confirms, in a card.
QHBoxLayout* tickRow(QWidget* content)
{
    // The layout installs itself on `content`, and the caller adds its words to the returned row,
    // to the right of the tick.
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(13);
    row->addWidget(new TamsoCheckMark(18, TamsoPalette::forest(), content), 0, Qt::AlignVCenter);
    return row;
}

} // namespace

AccountStep::AccountStep(SettingsStore& settings, TamsoAccountStore& account, const Clock& clock, Scheduler& scheduler,
                         QRandomGenerator& random, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_account(account)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_forms = new QStackedWidget(this);
    m_linked = makeLinked();
    m_private = makePrivateAccess();
    m_invitation = makeInvitation(clock, scheduler, random);
    // The pages are made without a parent; adding them here hands them to the stack, which deletes
    // them with itself.
    for (QWidget* form : {m_linked, m_private, m_invitation})
        m_forms->addWidget(form);
    column->addWidget(m_forms);
    column->addStretch(1);

    connect(&m_account, &TamsoAccountStore::changed, this, &AccountStep::showState);
    connect(&m_settings, &SettingsStore::hasMasterKeyChanged, this, &AccountStep::showState);
    connect(&m_settings, &SettingsStore::hasEndpointTokenChanged, this, &AccountStep::showState);
    // This is the store's own connect(), which links the account, not QObject's. The lambda also
    // drops the checked flag that clicked carries.
    connect(m_connect, &QAbstractButton::clicked, this, [this] { m_account.connect(); });
    connect(m_create, &QAbstractButton::clicked, this, [this] { m_account.openCreateAccount(); });
    // The signals tell of changes only, so the state at the start has to be fetched once by hand.
    showState();
}

AccountStep::Form AccountStep::form() const
{
    // The order decides when several hold: someone signed in who also has a master key gets
    // Linked, not PrivateAccess. Either the key or the endpoint token is enough for the second
    // form.
    if (m_account.isSignedIn())
        return Form::Linked;
    if (m_settings.hasMasterKey() || m_settings.hasEndpointToken())
        return Form::PrivateAccess;
    return Form::Invitation;
}

QWidget* AccountStep::formWidget(Form form) const
{
    switch (form) {
    case Form::Linked:
        return m_linked;
    case Form::PrivateAccess:
        return m_private;
    case Form::Invitation:
        // Leaves the switch for the return below it, so the function has a result on every path.
        // Without a default label the compiler can still warn when a new form is not handled.
        break;
    }
    return m_invitation;
}

QWidget* AccountStep::inGutter(QWidget* item, QWidget* parent)
{
    // For items that stand outside a GridFrame: the same margin on all four sides puts their edges
    // in line with the cards and makes the column's spacing come out right for them too.
    const int gutter = GridFrame::gutter;
    return WidgetBuilders::padded(item, QMargins(gutter, gutter, gutter, gutter), parent);
}

QWidget* AccountStep::makeLinked()
{
    auto* page = new QWidget;
    QVBoxLayout* column = pageColumn(page);

    auto* content = new QWidget;
    QHBoxLayout* row = tickRow(content);
    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    QLabel* linked = WidgetBuilders::plainLabel(OnboardingTexts::linked.toString(), content);
    linked->setFont(TamsoType::sans(14));
    setTextColour(*linked, TamsoPalette::ink());
    words->addWidget(linked);
    // The e-mail comes from the sign-in page: shown as it is, never as markup.
    m_email = WidgetBuilders::plainLabel(QString(), content);
    // Stays empty until showState fills in the address.
    m_email->setFont(TamsoType::sans(12));
    setTextColour(*m_email, TamsoPalette::alpha48());
    words->addWidget(m_email);
    // The stretch gives the words all the width the tick leaves.
    row->addLayout(words, 1);
    column->addWidget(new GridFrame(true, content, page));

    m_linkedNote = new TamsoLabel(OnboardingTexts::linkedIncludes.toString(), page);
    m_linkedNote->setFont(TamsoType::sans(12));
    setTextColour(*m_linkedNote, TamsoPalette::forest());
    column->addWidget(inGutter(m_linkedNote, page));
    column->addStretch(1);
    return page;
}

QWidget* AccountStep::makePrivateAccess()
{
    auto* page = new QWidget;
    QVBoxLayout* column = pageColumn(page);
    auto* content = new QWidget;
    QHBoxLayout* row = tickRow(content);
    m_privateText = new TamsoLabel(OnboardingTexts::privateAccess.toString(), content);
    m_privateText->setFont(TamsoType::sans(13));
    setTextColour(*m_privateText, TamsoPalette::ink());
    row->addWidget(m_privateText, 1, Qt::AlignVCenter);
    column->addWidget(new GridFrame(true, content, page));
    column->addStretch(1);
    return page;
}

QWidget* AccountStep::makeInvitation(const Clock& clock, Scheduler& scheduler, QRandomGenerator& random)
{
    auto* page = new QWidget;
    QVBoxLayout* column = pageColumn(page);

    auto* invitation = new TamsoLabel(OnboardingTexts::invitation.toString(), page);
    invitation->tamsoLeading(13, 1.5);
    setTextColour(*invitation, TamsoPalette::alpha56());
    column->addWidget(inGutter(invitation, page));

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(14);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The label is only the idle one: showState swaps it while the store is busy.
    m_connect = new TamsoButton(OnboardingTexts::connectAccount.toString(),
                                TamsoSolidButtonStyle {.fullWidth = false, .height = 30, .large = false}, clock,
                                scheduler, content);
    buttons->addWidget(m_connect, 0, Qt::AlignVCenter);
    m_create = new TamsoScrambleButton(OnboardingTexts::createAccount.toString(), TamsoScrambleButton::Style::Outline,
                                       clock, scheduler, random, content);
    buttons->addWidget(m_create, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    // The store's message may carry an error from outside: plain text.
    m_message = new TamsoLabel(QString(), content);
    m_message->setFont(TamsoType::sans(12));
    stack->addWidget(m_message);
    column->addWidget(new GridFrame(true, content, page));
    column->addStretch(1);
    return page;
}

void AccountStep::showState()
{
    // Only the form on top changes here; the labels and the button below are set whichever form
    // shows, so a hidden form is already up to date when its turn comes.
    m_forms->setCurrentWidget(formWidget(form()));
    m_email->setText(m_account.email());

    const bool busy = m_account.isBusy();
    m_connect->setText(busy ? OnboardingTexts::connecting.toString() : OnboardingTexts::connectAccount.toString());
    // Disabled while the store is busy, so that a second click cannot ask for another connection
    // on top of the running one. The button for creating an account stays usable.
    m_connect->setEnabled(!busy);
    const QString& message = m_account.message();
    m_message->setText(message);
    setTextColour(*m_message, m_account.messageIsError() ? TamsoPalette::crimson() : TamsoPalette::alpha56());
    // A hidden label takes no part in the layout, so without a message the stack's spacing of 14
    // under the buttons goes as well.
    m_message->setVisible(!message.isEmpty());
}
