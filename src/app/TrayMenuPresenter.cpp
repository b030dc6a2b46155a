/*
 * Mirrors StatusMenuModel into a QMenu attached to a system tray icon. The constructor creates the
 * entries once; each later changed() rewrites their title, visibility and enabled state by
 * position, and swaps the tray icon when activity flips. Chosen entries go back through the
 * model's trigger(), so the model must stay alive as long as the menu can be used.
 */
#include "app/TrayMenuPresenter.h"

#include "app/MenuTexts.h"
#include "design/TamsoGlyphView.h"
#include "design/TamsoMenuBarIcon.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int menuIconSide = 16;

// The app's own line glyphs stand for the other platform's symbols: icon themes
// differ between desktops, and some (openbox's) have none of these.
std::optional<TamsoGlyph> glyphFor(QStringView symbol)
{
    if (symbol == MenuTexts::meetingsSymbol)
        return TamsoGlyph::People;
    if (symbol == MenuTexts::historySymbol)
        return TamsoGlyph::Clock;
    if (symbol == MenuTexts::settingsSymbol)
        return TamsoGlyph::Gear;
    if (symbol == MenuTexts::setupGuideSymbol)
        return TamsoGlyph::Document;
    return std::nullopt;
}

QIcon menuIcon(const QString& symbol)
{
    const std::optional<TamsoGlyph> glyph = glyphFor(symbol);
    if (!glyph)
        return {};
    QIcon icon;
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    for (const qreal ratio : {1.0, 2.0}) {
        // At ratio 2 the pixmap is 32 device pixels wide, yet the glyph is still painted in
        // 16-unit coordinates, because the device pixel ratio is set before the painter opens.
        QPixmap pixmap(QSize(menuIconSide, menuIconSide) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        TamsoGlyphView::paint(painter, QRectF(0, 0, menuIconSide, menuIconSide), *glyph, 1.5, ink);
        // Painting has to end before the pixmap is handed to the icon, as a pixmap should not be
        // copied while a painter is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon trayIconImage(bool active)
{
    return TamsoMenuBarIcon::icon(active);
}

} // namespace

TrayMenuPresenter::TrayMenuPresenter(StatusMenuModel& model, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_menu(std::make_unique<QMenu>())
{
    build();
    // Remembered before the icon is made, so that update() compares against what is really on
    // show.
    m_shownActive = m_model.isActive();
    m_trayIcon = new QSystemTrayIcon(trayIconImage(m_shownActive), this);
    m_trayIcon->setToolTip(u"Tamso Rorev"_s);
    m_trayIcon->setContextMenu(m_menu.get());
    // A click opens the menu as the right button does: the menu is all there is.
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as a double or middle click, are ignored here; the context menu
        // request is served by setContextMenu.
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    connect(&m_model, &StatusMenuModel::changed, this, &TrayMenuPresenter::update);
    m_trayIcon->show();
}

// Left to its QObject parent, the icon would be deleted only after m_menu, since members are
// destroyed before the base class deletes its children.
TrayMenuPresenter::~TrayMenuPresenter()
{
    // The tray icon refers to the menu: it goes first.
    delete m_trayIcon;
}

void TrayMenuPresenter::build()
{
    for (const StatusMenuModel::Item& item : m_model.items()) {
        if (item.kind == StatusMenuModel::Item::Separator) {
            // Separators take a slot too, which keeps entry i paired with item i of the model.
            m_entries.append(m_menu->addSeparator());
            continue;
        }
        QAction* action = m_menu->addAction(menuIcon(item.symbol), item.title);
        action->setVisible(item.visible);
        action->setEnabled(item.enabled);
        // Copied for the lambda, because item refers into a temporary list that is gone after the
        // loop.
        const StatusMenuModel::Action which = item.action;
        connect(action, &QAction::triggered, this, [this, which] { m_model.trigger(which); });
        m_actions.insert(which, action);
        m_entries.append(action);
    }
}

void TrayMenuPresenter::update()
{
    const QList<StatusMenuModel::Item> items = m_model.items();
    for (qsizetype i = 0; i < items.size() && i < m_entries.size(); ++i) {
        if (items[i].kind == StatusMenuModel::Item::Separator)
            continue;
        m_entries[i]->setText(items[i].title);
        m_entries[i]->setVisible(items[i].visible);
        m_entries[i]->setEnabled(items[i].enabled);
    }
    const bool active = m_model.isActive();
    // Only a flip redraws the icon: when a recording starts during a dictation, isActive() stays
    // true and the icon is left alone.
    if (active != m_shownActive) {
        m_shownActive = active;
        m_trayIcon->setIcon(trayIconImage(active));
    }
}
