/*
 * Builds both looks of a permission row once, in one layout, and switches between them by
 * visibility alone. setGranted() is the single place that moves the row from one look to the
 * other. The row never decides on a grant itself: a press goes out as a signal, and the row
 * changes when its owner calls setGranted().
 */
#include "onboarding/PermissionRow.h"

#include "design/TamsoCheckMark.h"
#include "design/TamsoEmptyMark.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"
#include "onboarding/OnboardingTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PermissionRow::PermissionRow(const QString& title, const QString& detail, const Clock& clock, Scheduler& scheduler,
                             QRandomGenerator& random, QWidget* parent)
    : QWidget(parent)
    , m_title(WidgetBuilders::plainLabel(title, this))
    , m_detail(WidgetBuilders::plainLabel(detail, this))
    , m_check(new TamsoCheckMark(markSize, TamsoPalette::forest(), this))
    , m_empty(new TamsoEmptyMark(markSize, this))
    , m_allowed(WidgetBuilders::detailLabel(OnboardingTexts::allowed.toString(), TamsoPalette::forest(), this))
    , m_actions(new QWidget(this))
    , m_allow(new TamsoScrambleButton(OnboardingTexts::allow.toString(), TamsoScrambleButton::Style::Outline, clock,
                                      scheduler, random, m_actions))
{
    setFixedHeight(rowHeight);
    m_title->setFont(TamsoType::sans(13, QFont::Medium));
    setTextColour(*m_title, TamsoPalette::ink());
    m_detail->setFont(TamsoType::sans(12));
    setTextColour(*m_detail, TamsoPalette::alpha48());
    // Signal to signal: the press is passed on and m_granted stays as it is.
    connect(m_allow, &QAbstractButton::clicked, this, &PermissionRow::allowClicked);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset, 0, inset, 0);
    row->setSpacing(spacing);
    // Both marks are laid out, but a hidden widget takes no room in a box layout, so they share
    // one place before the words.
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    row->addWidget(m_empty, 0, Qt::AlignVCenter);
    // Together in the middle of the row's height, not spread over it.
    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    words->addStretch(1);
    words->addWidget(m_title);
    words->addWidget(m_detail);
    words->addStretch(1);
    row->addLayout(words);
    // The row's spacing keeps the state at least 12 from the words.
    row->addStretch(1);
    row->addWidget(m_allowed, 0, Qt::AlignVCenter);
    auto* actions = new QVBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(actionSpacing);
    actions->addWidget(m_allow, 0, Qt::AlignRight);
    row->addWidget(m_actions, 0, Qt::AlignVCenter);
    // m_granted already starts false; this call is needed to hide the check mark and "Allowed"
    // before the row is first shown.
    setGranted(false);
}

void PermissionRow::addUnderAllow(QWidget* button)
{
    m_underAllow = button;
    button->setParent(m_actions);
    m_actions->layout()->addWidget(button);
    // layout() returns a plain QLayout, whose addWidget() takes no alignment, so it is set
    // separately.
    m_actions->layout()->setAlignment(button, Qt::AlignRight);
    // setParent() hides a widget, so its visibility must be set again afterwards. A button added
    // to a granted row stays hidden until the grant is gone.
    button->setVisible(!m_granted);
}

void PermissionRow::setGranted(bool granted)
{
    m_granted = granted;
    m_check->setVisible(granted);
    m_empty->setVisible(!granted);
    m_allowed->setVisible(granted);
    m_actions->setVisible(!granted);
    m_allow->setVisible(!granted);
    if (m_underAllow)
        m_underAllow->setVisible(!granted);
}
