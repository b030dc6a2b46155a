/*
 * Builds the settings page with the product statement, the app's switches, its version and
 * updates, and the account link. The constructor makes the widgets first, then connects them to
 * the settings, the account store and the updater, and finally runs followUpdater and
 * followAccount to fill in what the builders left empty. From then on a click or toggle calls a
 * store or the updater, and their change signals make the page read the state again. The page
 * keeps no copy of that state beyond what its widgets show; its one flag of its own decides
 * whether an earlier account message stays hidden.
 */
#include "settings/AccountPage.h"

#include "core/AppUpdater.h"
#include "core/LinuxDesktopTexts.h"
#include "core/SettingsStore.h"
#include "core/TamsoAccountStore.h"
#include "design/GridFrame.h"
#include "design/ProductProofRow.h"
#include "design/TamsoButton.h"
#include "design/TamsoCheckMark.h"
#include "design/TamsoHeadline.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoSection.h"
#include "design/TamsoToggleRow.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"
#include "settings/SettingsLabels.h"
#include "settings/SettingsTexts.h"
#include "settings/SettingsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int statementInset = 32;
// The footnote mark sits this far above its text's baseline.
constexpr qreal footnoteRaise = 2.5;

// Green stands for a check that ended well, whether or not it found an update, and red for one
// that failed; the remaining kinds share the muted colour. The switch has no default, so a
// compiler that warns about unhandled enum values can point out a kind added later.
QColor updateLineColour(const UpdateCheck& check)
{
    switch (check.kind()) {
    case UpdateCheck::Available:
    case UpdateCheck::UpToDate:
        return TamsoPalette::forest();
    case UpdateCheck::Failed:
        return TamsoPalette::crimson();
    case UpdateCheck::NewerThanPublished:
    case UpdateCheck::Idle:
    case UpdateCheck::Checking:
        break;
    }
    return TamsoPalette::alpha48();
}

QLabel* sansLabel(const QString& text, qreal size, const QColor& colour, QWidget* parent)
{
    QLabel* label = WidgetBuilders::plainLabel(text, parent);
    label->setFont(TamsoType::sans(size));
    setTextColour(*label, colour);
    return label;
}

// Wrapping text in the sans face, with lines `ratio` × `size` apart when given.
TamsoLabel* wrapping(qreal size, std::optional<qreal> ratio, const QColor& colour, QWidget* parent)
{
    auto* label = new TamsoLabel(QString(), parent);
    if (ratio)
        label->tamsoLeading(size, *ratio);
    else
        label->setFont(TamsoType::sans(size));
    setTextColour(*label, colour);
    return label;
}

QWidget* bare(QWidget* parent)
{
    // A plain container for a layout. Each account form sits in one, so that a single setVisible
    // shows or hides everything in it.
    return new QWidget(parent);
}

} // namespace

AccountPage::AccountPage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    auto* column = SettingsView::makePageColumn(this);
    // The order of these calls is the order on the page. The section builders also assign the
    // member widgets that the connections and the two follow methods below use, so they have to
    // run before them.
    column->addWidget(makeStatement());
    column->addWidget(new ProductProofRow(true, dependencies.clock, dependencies.scheduler, this));
    column->addWidget(makeAppSection());
    column->addWidget(makeAccountSection());
    column->addStretch(1);

    SettingsStore& settings = dependencies.settings;
    // The switches show what the store holds, so a change made elsewhere reaches the row too. The
    // capture refers to the store itself rather than to the local reference, so it stays valid
    // after the constructor returns.
    connect(&settings, &SettingsStore::launchAtLoginChanged, this,
            [this, &settings] { m_launchAtLogin->setOn(settings.launchAtLogin()); });
    connect(&settings, &SettingsStore::startHiddenChanged, this,
            [this, &settings] { m_startHidden->setOn(settings.startHidden()); });
    connect(&settings, &SettingsStore::closeMinimizesChanged, this,
            [this, &settings] { m_closeMinimises->setOn(settings.closeMinimizes()); });
    // The invitation text depends on settings as well as on the account, so a change in either
    // refreshes the account section.
    connect(&settings, &SettingsStore::changed, this, &AccountPage::followAccount);
    connect(&dependencies.account, &TamsoAccountStore::changed, this, &AccountPage::followAccount);
    // Each message the store is given belongs to an attempt made since.
    connect(&dependencies.account, &TamsoAccountStore::messageChanged, this, [this] {
        // Cleared before followAccount runs, because that method reads the flag to decide whether
        // the message is shown.
        m_hidesEarlierMessage = false;
        followAccount();
    });
    // Both signals lead to the same method, which reads the check and the available version
    // together, so it does not matter which comes first.
    connect(&dependencies.updater, &AppUpdater::checkChanged, this, &AccountPage::followUpdater);
    connect(&dependencies.updater, &AppUpdater::availableVersionChanged, this, &AccountPage::followUpdater);
    // Without these first calls the update line and the invitation would be blank, and both
    // account forms would show at once, until some signal arrived.
    followUpdater();
    followAccount();
}

QString AccountPage::versionText(const QString& version, const QString& build)
{
    // Each part is replaced on its own: an empty version with build 42 shows the unknown text
    // beside 42.
    const auto known = [](const QString& value) {
        return value.isEmpty() ? SettingsTexts::unknownVersion.toString() : value;
    };
    return SettingsTexts::version.arg(known(version), known(build));
}

QWidget* AccountPage::makeStatement()
{
    auto* stack = new QWidget;
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(statementInset, statementInset, statementInset, statementInset);
    column->setSpacing(0);
    column->addWidget(new TamsoHeadline(SettingsTexts::statementHeadline.toString(), 24, true, 1, stack));
    column->addSpacing(14);
    m_statementBody = wrapping(13, 1.625, TamsoPalette::alpha56(), stack);
    m_statementBody->setText(SettingsTexts::statementBody.toString());
    column->addWidget(m_statementBody);
    column->addSpacing(16);

    auto* footnoteRow = new QHBoxLayout;
    footnoteRow->setSpacing(5);
    m_footnoteMark = WidgetBuilders::plainLabel(SettingsTexts::statementFootnoteMark.toString(), stack);
    m_footnoteMark->setFont(TamsoType::mono(7.5));
    setTextColour(*m_footnoteMark, TamsoPalette::alpha40());
    // Room below the mark lifts it above the baseline it would share with the text.
    m_footnoteMark->setContentsMargins(0, 0, 0, qCeil(footnoteRaise));
    footnoteRow->addWidget(m_footnoteMark, 0, Qt::AlignTop);
    m_footnote = wrapping(10.5, 1.5, TamsoPalette::alpha40(), stack);
    m_footnote->setText(SettingsTexts::statementFootnote.toString());
    // The stretch gives the footnote all the width the mark leaves, and the top alignment keeps
    // the mark beside the first line when the text wraps.
    footnoteRow->addWidget(m_footnote, 1, Qt::AlignTop);
    column->addLayout(footnoteRow);
    return new GridFrame(true, stack, this);
}

QWidget* AccountPage::makeAppSection()
{
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    SettingsStore& settings = dependencies.settings;
    TamsoSection* section = SettingsView::section(SettingsTexts::appSection.toString(), std::nullopt, this);

    // The row starts from the stored value and passes requests to the setter; later values come
    // back through the constructor's connection. The two rows after it work the same way.
    m_launchAtLogin = new TamsoToggleRow(
        SettingsTexts::launchAtLoginTitle.toString(), LinuxDesktopTexts::launchAtLoginDetail.onLinux.toString(),
        settings.launchAtLogin(), true, dependencies.clock, dependencies.scheduler, section);
    connect(m_launchAtLogin, &TamsoToggleRow::toggleRequested, &settings, &SettingsStore::setLaunchAtLogin);
    section->addContent(m_launchAtLogin);
    section->addContent(SettingsView::rowDivider(section));

    m_startHidden =
        new TamsoToggleRow(SettingsTexts::startHiddenTitle.toString(), SettingsTexts::startHiddenDetail.toString(),
                           settings.startHidden(), true, dependencies.clock, dependencies.scheduler, section);
    connect(m_startHidden, &TamsoToggleRow::toggleRequested, &settings, &SettingsStore::setStartHidden);
    section->addContent(m_startHidden);
    section->addContent(SettingsView::rowDivider(section));

    m_closeMinimises = new TamsoToggleRow(
        SettingsTexts::closeMinimisesTitle.toString(), LinuxDesktopTexts::closeMinimisesDetail.onLinux.toString(),
        settings.closeMinimizes(), true, dependencies.clock, dependencies.scheduler, section);
    connect(m_closeMinimises, &TamsoToggleRow::toggleRequested, &settings, &SettingsStore::setCloseMinimizes);
    section->addContent(m_closeMinimises);
    section->addContent(SettingsView::rowDivider(section));

    auto* versionRow = bare(section);
    auto* row = new QHBoxLayout(versionRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    const AppInfo& info = dependencies.info;
    // Set once here; followUpdater changes only the line below it.
    m_version = sansLabel(versionText(info.version, info.build), 13, TamsoPalette::ink(), versionRow);
    texts->addWidget(m_version);
    m_updateLine = sansLabel(QString(), 11.5, TamsoPalette::alpha48(), versionRow);
    // The updater's line can be of any length. Wrapping lets it grow downwards in the stretching
    // text column instead of pushing the buttons aside.
    m_updateLine->setWordWrap(true);
    texts->addWidget(m_updateLine);
    row->addLayout(texts, 1);

    AppUpdater& updater = dependencies.updater;
    // Has no title yet: followUpdater supplies it along with the version. This button and the
    // check button share the end of the row, and only one of them is visible at a time.
    m_update = new TamsoButton(QString(), TamsoSolidButtonStyle {.fullWidth = false, .height = 30, .large = false},
                               dependencies.clock, dependencies.scheduler, versionRow);
    connect(m_update, &QAbstractButton::clicked, &updater, &AppUpdater::checkInteractively);
    row->addWidget(m_update, 0, Qt::AlignVCenter);
    m_check = new TamsoScrambleButton(SettingsTexts::checkForUpdates.toString(), TamsoScrambleButton::Style::Outline,
                                      dependencies.clock, dependencies.scheduler, dependencies.random, versionRow);
    // The outcome comes back through checkChanged, which rewrites the update line.
    connect(m_check, &QAbstractButton::clicked, &updater, &AppUpdater::checkInBackground);
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    section->addContent(versionRow);
    return section;
}

QWidget* AccountPage::makeAccountSection()
{
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    TamsoAccountStore& account = dependencies.account;
    TamsoSection* section = SettingsView::section(SettingsTexts::accountSection.toString(), std::nullopt, this);

    // Both forms are built up front and stay in the section, and followAccount shows one of them.
    // Signing in or out thus needs no rebuilding, and the member pointers into both forms stay
    // valid.
    m_linkedForm = bare(section);
    auto* linked = new QVBoxLayout(m_linkedForm);
    // With no margins and the section's own spacing, the form's contents line up as if they had
    // been added to the section directly.
    linked->setContentsMargins(0, 0, 0, 0);
    linked->setSpacing(TamsoSection::contentSpacing);
    auto* linkRow = new QHBoxLayout;
    linkRow->setSpacing(12);
    linkRow->addWidget(new TamsoCheckMark(16, TamsoPalette::forest(), m_linkedForm), 0, Qt::AlignVCenter);
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    who->addWidget(sansLabel(SettingsTexts::linked.toString(), 13, TamsoPalette::ink(), m_linkedForm));
    // As typed: an address is never markup.
    m_email = sansLabel(QString(), 12, TamsoPalette::alpha48(), m_linkedForm);
    who->addWidget(m_email);
    linkRow->addLayout(who, 1);
    m_unlink = new TamsoScrambleButton(SettingsTexts::unlink.toString(), TamsoScrambleButton::Style::Quiet,
                                       dependencies.clock, dependencies.scheduler, dependencies.random, m_linkedForm);
    connect(m_unlink, &QAbstractButton::clicked, &account, &TamsoAccountStore::disconnect);
    linkRow->addWidget(m_unlink, 0, Qt::AlignVCenter);
    linked->addLayout(linkRow);
    // Needs no member, as its text is set here once and shows or hides with the form.
    TamsoLabel* active = wrapping(12, std::nullopt, TamsoPalette::forest(), m_linkedForm);
    active->setText(LinuxDesktopTexts::accountLinkedNote.onLinux.toString());
    linked->addWidget(active);
    section->addContent(m_linkedForm);

    m_notLinkedForm = bare(section);
    auto* notLinked = new QVBoxLayout(m_notLinkedForm);
    notLinked->setContentsMargins(0, 0, 0, 0);
    notLinked->setSpacing(TamsoSection::contentSpacing);
    // Left empty here; followAccount picks one of three texts for it.
    m_invitation = wrapping(13, 1.5, TamsoPalette::alpha56(), m_notLinkedForm);
    notLinked->addWidget(m_invitation);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_connect = new TamsoButton(SettingsTexts::connectAccount.toString(),
                                TamsoSolidButtonStyle {.fullWidth = false, .height = 30, .large = false},
                                dependencies.clock, dependencies.scheduler, m_notLinkedForm);
    // The connect named in the argument is the store's own method, not the QObject function of the
    // same name that makes this connection.
    connect(m_connect, &QAbstractButton::clicked, &account, &TamsoAccountStore::connect);
    buttons->addWidget(m_connect, 0, Qt::AlignVCenter);
    m_createAccount =
        new TamsoScrambleButton(SettingsTexts::createAccount.toString(), TamsoScrambleButton::Style::Outline,
                                dependencies.clock, dependencies.scheduler, dependencies.random, m_notLinkedForm);
    connect(m_createAccount, &QAbstractButton::clicked, &account, &TamsoAccountStore::openCreateAccount);
    buttons->addWidget(m_createAccount, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the two buttons stay together at the start of the row.
    buttons->addStretch(1);
    notLinked->addLayout(buttons);
    // The store's own words, shown as it set them.
    m_message = wrapping(12, std::nullopt, TamsoPalette::alpha56(), m_notLinkedForm);
    notLinked->addWidget(m_message);
    section->addContent(m_notLinkedForm);
    return section;
}

void AccountPage::followUpdater()
{
    const AppUpdater& updater = m_view.dependencies().updater;
    const UpdateCheck& check = updater.check();
    m_updateLine->setText(updater.settingsLine());
    setTextColour(*m_updateLine, updateLineColour(check));

    const std::optional<QString>& available = updater.availableVersion();
    // An available version swaps the check button for the update button, whose title names that
    // version; once none is available, the check button returns.
    m_update->setVisible(available.has_value());
    if (available)
        m_update->setText(SettingsTexts::updateTo.arg(*available));
    m_check->setVisible(!available.has_value());
    const bool checking = check.kind() == UpdateCheck::Checking;
    // The title is set even while the button is hidden, so it is right when the button reappears.
    m_check->setTitle((checking ? SettingsTexts::checking : SettingsTexts::checkForUpdates).toString());
    // Without a feed there is nothing to check: the line says how updates come.
    m_check->setEnabled(!checking && updater.hasFeed());
}

void AccountPage::followAccount()
{
    const SettingsView::Dependencies& dependencies = m_view.dependencies();
    const SettingsStore& settings = dependencies.settings;
    const TamsoAccountStore& account = dependencies.account;
    const bool signedIn = account.isSignedIn();
    // Exactly one form is visible. The widgets of the hidden one are still updated below, which
    // keeps them ready for the switch.
    m_linkedForm->setVisible(signedIn);
    m_notLinkedForm->setVisible(!signedIn);
    m_email->setText(account.email());

    // The order decides: an endpoint token wins even if the first trial is still unused, and the
    // plain invitation to link is left for those with neither a token nor a trial.
    if (settings.hasEndpointToken())
        m_invitation->setText(LinuxDesktopTexts::privateAccessInvitation.onLinux.toString());
    else if (!settings.firstTrialUsed())
        m_invitation->setText(SettingsTexts::tryFirstInvitation.toString());
    else
        m_invitation->setText(SettingsTexts::linkInvitation.toString());

    m_connect->setText((account.isBusy() ? SettingsTexts::connecting : SettingsTexts::connectAccount).toString());
    // Disabled while the store is busy, so a second click cannot start another attempt during the
    // first.
    m_connect->setEnabled(!account.isBusy());
    // Only the page's view of the message is blanked; the store keeps its own.
    const QString message = m_hidesEarlierMessage ? QString() : account.message();
    m_message->setText(message);
    setTextColour(*m_message, account.messageIsError() ? TamsoPalette::crimson() : TamsoPalette::alpha56());
    // A hidden label takes no room in the layout, so an empty message leaves no gap under the
    // buttons.
    m_message->setVisible(!message.isEmpty());
}

// Hides the message the store holds now, for instance one about a failed attempt. It stays hidden
// through other account or settings changes, until the store's next messageChanged clears the flag
// and shows whatever message is set then.
void AccountPage::forgetEarlierMessage()
{
    m_hidesEarlierMessage = true;
    followAccount();
}
