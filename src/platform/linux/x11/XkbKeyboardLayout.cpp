#include "platform/linux/x11/XkbKeyboardLayout.h"

#include "platform/linux/x11/MacKeyCodes.h"
#include "platform/linux/x11/X11Display.h"

#include <QChar>

#include <X11/XKBlib.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// A dead key types nothing by itself; its name is the accent it puts on the next letter.
QString spacingAccent(KeySym keysym)
{
    switch (keysym) {
    case XKB_KEY_dead_grave:
        return QStringLiteral("`");
    case XKB_KEY_dead_acute:
        return QStringLiteral("\u00B4");
    case XKB_KEY_dead_circumflex:
        return QStringLiteral("^");
    case XKB_KEY_dead_tilde:
        return QStringLiteral("~");
    case XKB_KEY_dead_macron:
        return QStringLiteral("\u00AF");
    case XKB_KEY_dead_breve:
        return QStringLiteral("\u02D8");
    case XKB_KEY_dead_abovedot:
        return QStringLiteral("\u02D9");
    case XKB_KEY_dead_diaeresis:
        return QStringLiteral("\u00A8");
    case XKB_KEY_dead_abovering:
        return QStringLiteral("\u02DA");
    case XKB_KEY_dead_doubleacute:
        return QStringLiteral("\u02DD");
    case XKB_KEY_dead_caron:
        return QStringLiteral("\u02C7");
    case XKB_KEY_dead_cedilla:
        return QStringLiteral("\u00B8");
    case XKB_KEY_dead_ogonek:
        return QStringLiteral("\u02DB");
    default:
        return {};
    }
}

QString printableText(KeySym keysym)
{
    if (keysym == NoSymbol) {
        return {};
    }
    if (QString accent = spacingAccent(keysym); !accent.isEmpty()) {
        return accent;
    }
    char utf8[8] = {};
    if (xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(keysym), utf8, sizeof utf8) <= 1) {
        return {};
    }
    const QString text = QString::fromUtf8(utf8);
    // Return, Tab, Escape and Delete have code points too, but nothing a cap can show.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) {
            return {};
        }
    }
    return text;
}

bool isKeypadKeysym(KeySym keysym)
{
    return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Equal;
}

// The group a key actually uses when the keyboard's group is beyond the key's own groups.
int effectiveGroup(int group, int keyGroups, unsigned char groupInfo)
{
    if (group < keyGroups) {
        return group;
    }
    switch (XkbOutOfRangeGroupAction(groupInfo)) {
    case XkbClampIntoRange:
        return keyGroups - 1;
    case XkbRedirectIntoRange: {
        const int target = XkbOutOfRangeGroupNumber(groupInfo);
        return target < keyGroups ? target : 0;
    }
    default:
        return group % keyGroups;
    }
}

} // namespace

void XkbKeyboardLayout::KeymapDeleter::operator()(_XkbDesc* keymap) const
{
    XkbFreeKeyboard(keymap, 0, True);
}

XkbKeyboardLayout::XkbKeyboardLayout(X11Display& display, QObject* parent)
    : KeyboardLayout(parent)
    , m_display(&display)
{
    Display* x = display.handle();
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (display.isLost() || !XkbQueryExtension(x, &opcode, &eventBase, &errorBase, &major, &minor)) {
        return;
    }
    m_xkbEventBase = eventBase;
    // Only our own bits are affected, so other users of this connection keep theirs.
    constexpr unsigned long keymapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(x, XkbUseCoreKbd, keymapEvents, keymapEvents);
    XkbSelectEventDetails(x, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
    connect(&display, &X11Display::event, this, &XkbKeyboardLayout::handleEvent);
    dispatchAfterRoundTrip();
}

XkbKeyboardLayout::~XkbKeyboardLayout() = default;

QString XkbKeyboardLayout::character(quint16 macKeyCode) const
{
    const std::optional<quint32> keycode = MacKeyCodes::xKeycodeForMacKey(macKeyCode);
    if (!keycode) {
        return {};
    }
    refreshIfStale();
    _XkbDesc* keymap = m_keymap.get();
    if (!keymap || *keycode < keymap->min_key_code || *keycode > keymap->max_key_code) {
        return {};
    }
    const int groups = XkbKeyNumGroups(keymap, *keycode);
    if (groups == 0) {
        return {};
    }
    const int group = effectiveGroup(m_group, groups, XkbKeyGroupInfo(keymap, *keycode));
    const KeySym plain = XkbKeySymEntry(keymap, *keycode, 0, group);
    QString text = printableText(plain);
    // A keypad key types a digit only with Num Lock, but the digit is what its cap shows.
    if (text.isEmpty() && isKeypadKeysym(plain) && XkbKeyGroupWidth(keymap, *keycode, group) > 1) {
        text = printableText(XkbKeySymEntry(keymap, *keycode, 1, group));
    }
    return text;
}

void XkbKeyboardLayout::handleEvent(const XEvent* event)
{
    if (event->type == MappingNotify) {
        m_stale = true;
        announceChange();
        return;
    }
    if (m_xkbEventBase < 0 || event->type != m_xkbEventBase) {
        return;
    }
    const auto* xkbEvent = reinterpret_cast<const XkbEvent*>(event);
    switch (xkbEvent->any.xkb_type) {
    case XkbNewKeyboardNotify:
    case XkbMapNotify:
        m_stale = true;
        announceChange();
        break;
    case XkbStateNotify:
        if (xkbEvent->state.group != m_group) {
            m_group = xkbEvent->state.group;
            announceChange();
        }
        break;
    default:
        break;
    }
}

void XkbKeyboardLayout::refreshIfStale() const
{
    // A lost connection keeps the names of the last keymap it gave.
    if (!m_stale || m_xkbEventBase < 0 || !m_display || m_display->isLost()) {
        return;
    }
    m_stale = false;
    Display* x = m_display->handle();
    m_keymap.reset(XkbGetMap(x, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
    XkbStateRec state {};
    if (XkbGetState(x, XkbUseCoreKbd, &state) == Success) {
        m_group = state.group;
    }
    dispatchAfterRoundTrip();
}

void XkbKeyboardLayout::dispatchAfterRoundTrip() const
{
    // A round trip reads whatever else the server sent into Xlib's queue, where the
    // connection's socket notifier no longer sees it. Hand it on, but not from inside
    // our caller.
    QMetaObject::invokeMethod(m_display.data(), &X11Display::dispatchPending, Qt::QueuedConnection);
}

void XkbKeyboardLayout::announceChange()
{
    // setxkbmap sends several notices at once; listeners hear of them once.
    if (m_changeAnnounced) {
        return;
    }
    m_changeAnnounced = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changeAnnounced = false;
            emit changed();
        },
        Qt::QueuedConnection);
}
