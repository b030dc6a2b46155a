#pragma once

#include <QtGlobal>

#include <array>
#include <linux/input-event-codes.h>
#include <optional>
#include <xkbcommon/xkbcommon-keysyms.h>

// Stored shortcuts name keys by their mac virtual key codes; the kernel and the X server
// name them by evdev codes. This table pairs the two for every key a PC keyboard has an
// equivalent for. The function key (63) has none: it never reaches the system.
//
// A server whose key codes are not evdev's (an old driver, some remote displays) is asked
// for the key by its keysym instead: the one the key types at its first level on the US
// layout, as the X keyboard configuration defines it. Keys that layout leaves empty have
// none and cannot be found that way.
namespace MacKeyCodes {

struct KeyMapping
{
    quint16 macKeyCode;
    quint16 evdevCode;
    quint32 usKeysym;
};

// Positions follow the ANSI keyboard; the ISO key next to left shift is KEY_102ND.
inline constexpr auto mappings = std::to_array<KeyMapping>({
    {0, KEY_A, XKB_KEY_a},
    {1, KEY_S, XKB_KEY_s},
    {2, KEY_D, XKB_KEY_d},
    {3, KEY_F, XKB_KEY_f},
    {4, KEY_H, XKB_KEY_h},
    {5, KEY_G, XKB_KEY_g},
    {6, KEY_Z, XKB_KEY_z},
    {7, KEY_X, XKB_KEY_x},
    {8, KEY_C, XKB_KEY_c},
    {9, KEY_V, XKB_KEY_v},
    {10, KEY_102ND, XKB_KEY_less},
    {11, KEY_B, XKB_KEY_b},
    {12, KEY_Q, XKB_KEY_q},
    {13, KEY_W, XKB_KEY_w},
    {14, KEY_E, XKB_KEY_e},
    {15, KEY_R, XKB_KEY_r},
    {16, KEY_Y, XKB_KEY_y},
    {17, KEY_T, XKB_KEY_t},
    {18, KEY_1, XKB_KEY_1},
    {19, KEY_2, XKB_KEY_2},
    {20, KEY_3, XKB_KEY_3},
    {21, KEY_4, XKB_KEY_4},
    {22, KEY_6, XKB_KEY_6},
    {23, KEY_5, XKB_KEY_5},
    {24, KEY_EQUAL, XKB_KEY_equal},
    {25, KEY_9, XKB_KEY_9},
    {26, KEY_7, XKB_KEY_7},
    {27, KEY_MINUS, XKB_KEY_minus},
    {28, KEY_8, XKB_KEY_8},
    {29, KEY_0, XKB_KEY_0},
    {30, KEY_RIGHTBRACE, XKB_KEY_bracketright},
    {31, KEY_O, XKB_KEY_o},
    {32, KEY_U, XKB_KEY_u},
    {33, KEY_LEFTBRACE, XKB_KEY_bracketleft},
    {34, KEY_I, XKB_KEY_i},
    {35, KEY_P, XKB_KEY_p},
    {36, KEY_ENTER, XKB_KEY_Return},
    {37, KEY_L, XKB_KEY_l},
    {38, KEY_J, XKB_KEY_j},
    {39, KEY_APOSTROPHE, XKB_KEY_apostrophe},
    {40, KEY_K, XKB_KEY_k},
    {41, KEY_SEMICOLON, XKB_KEY_semicolon},
    {42, KEY_BACKSLASH, XKB_KEY_backslash},
    {43, KEY_COMMA, XKB_KEY_comma},
    {44, KEY_SLASH, XKB_KEY_slash},
    {45, KEY_N, XKB_KEY_n},
    {46, KEY_M, XKB_KEY_m},
    {47, KEY_DOT, XKB_KEY_period},
    {48, KEY_TAB, XKB_KEY_Tab},
    {49, KEY_SPACE, XKB_KEY_space},
    {50, KEY_GRAVE, XKB_KEY_grave},
    {51, KEY_BACKSPACE, XKB_KEY_BackSpace},
    {53, KEY_ESC, XKB_KEY_Escape},
    {54, KEY_RIGHTMETA, XKB_KEY_Super_R},
    {55, KEY_LEFTMETA, XKB_KEY_Super_L},
    {56, KEY_LEFTSHIFT, XKB_KEY_Shift_L},
    {57, KEY_CAPSLOCK, XKB_KEY_Caps_Lock},
    {58, KEY_LEFTALT, XKB_KEY_Alt_L},
    {59, KEY_LEFTCTRL, XKB_KEY_Control_L},
    {60, KEY_RIGHTSHIFT, XKB_KEY_Shift_R},
    {61, KEY_RIGHTALT, XKB_KEY_Alt_R},
    {62, KEY_RIGHTCTRL, XKB_KEY_Control_R},
    {64, KEY_F17, XKB_KEY_XF86Launch8},
    {65, KEY_KPDOT, XKB_KEY_KP_Delete},
    {67, KEY_KPASTERISK, XKB_KEY_KP_Multiply},
    {69, KEY_KPPLUS, XKB_KEY_KP_Add},
    {71, KEY_NUMLOCK, XKB_KEY_Num_Lock}, // keypad Clear sits where Num Lock is
    {72, KEY_VOLUMEUP, XKB_KEY_XF86AudioRaiseVolume},
    {73, KEY_VOLUMEDOWN, XKB_KEY_XF86AudioLowerVolume},
    {74, KEY_MUTE, XKB_KEY_XF86AudioMute},
    {75, KEY_KPSLASH, XKB_KEY_KP_Divide},
    {76, KEY_KPENTER, XKB_KEY_KP_Enter},
    {78, KEY_KPMINUS, XKB_KEY_KP_Subtract},
    {79, KEY_F18, XKB_KEY_XF86Launch9},
    {80, KEY_F19, XKB_KEY_NoSymbol},
    {81, KEY_KPEQUAL, XKB_KEY_KP_Equal},
    {82, KEY_KP0, XKB_KEY_KP_Insert},
    {83, KEY_KP1, XKB_KEY_KP_End},
    {84, KEY_KP2, XKB_KEY_KP_Down},
    {85, KEY_KP3, XKB_KEY_KP_Next},
    {86, KEY_KP4, XKB_KEY_KP_Left},
    {87, KEY_KP5, XKB_KEY_KP_Begin},
    {88, KEY_KP6, XKB_KEY_KP_Right},
    {89, KEY_KP7, XKB_KEY_KP_Home},
    {90, KEY_F20, XKB_KEY_XF86AudioMicMute},
    {91, KEY_KP8, XKB_KEY_KP_Up},
    {92, KEY_KP9, XKB_KEY_KP_Prior},
    {93, KEY_YEN, XKB_KEY_NoSymbol},
    {94, KEY_RO, XKB_KEY_NoSymbol},
    {95, KEY_KPJPCOMMA, XKB_KEY_NoSymbol},
    {96, KEY_F5, XKB_KEY_F5},
    {97, KEY_F6, XKB_KEY_F6},
    {98, KEY_F7, XKB_KEY_F7},
    {99, KEY_F3, XKB_KEY_F3},
    {100, KEY_F8, XKB_KEY_F8},
    {101, KEY_F9, XKB_KEY_F9},
    {102, KEY_HANJA, XKB_KEY_Hangul_Hanja}, // Eisu: the keyboard's second language key
    {103, KEY_F11, XKB_KEY_F11},
    {104, KEY_HANGEUL, XKB_KEY_Hangul}, // Kana: the first language key
    {105, KEY_F13, XKB_KEY_XF86Tools},
    {106, KEY_F16, XKB_KEY_XF86Launch7},
    {107, KEY_F14, XKB_KEY_XF86Launch5},
    {109, KEY_F10, XKB_KEY_F10},
    {110, KEY_COMPOSE, XKB_KEY_Menu}, // the context-menu key
    {111, KEY_F12, XKB_KEY_F12},
    {113, KEY_F15, XKB_KEY_XF86Launch6},
    {114, KEY_INSERT, XKB_KEY_Insert}, // Help sits where Insert is
    {115, KEY_HOME, XKB_KEY_Home},
    {116, KEY_PAGEUP, XKB_KEY_Prior},
    {117, KEY_DELETE, XKB_KEY_Delete},
    {118, KEY_F4, XKB_KEY_F4},
    {119, KEY_END, XKB_KEY_End},
    {120, KEY_F2, XKB_KEY_F2},
    {121, KEY_PAGEDOWN, XKB_KEY_Next},
    {122, KEY_F1, XKB_KEY_F1},
    {123, KEY_LEFT, XKB_KEY_Left},
    {124, KEY_RIGHT, XKB_KEY_Right},
    {125, KEY_DOWN, XKB_KEY_Down},
    {126, KEY_UP, XKB_KEY_Up},
});

// X servers number keys 8 above evdev.
inline constexpr quint32 xKeycodeOffset = 8;

constexpr std::optional<quint32> evdevCodeForMacKey(quint32 macKeyCode)
{
    for (const KeyMapping& mapping : mappings) {
        if (mapping.macKeyCode == macKeyCode) {
            return mapping.evdevCode;
        }
    }
    return std::nullopt;
}

constexpr std::optional<quint32> usKeysymForMacKey(quint32 macKeyCode)
{
    for (const KeyMapping& mapping : mappings) {
        if (mapping.macKeyCode == macKeyCode && mapping.usKeysym != XKB_KEY_NoSymbol) {
            return mapping.usKeysym;
        }
    }
    return std::nullopt;
}

// The key whose US keysym is `keysym`, for servers without evdev key codes.
constexpr std::optional<quint32> macKeyForUsKeysym(quint32 keysym)
{
    for (const KeyMapping& mapping : mappings) {
        if (keysym != XKB_KEY_NoSymbol && mapping.usKeysym == keysym) {
            return mapping.macKeyCode;
        }
    }
    return std::nullopt;
}

constexpr std::optional<quint32> macKeyForEvdevCode(quint32 evdevCode)
{
    for (const KeyMapping& mapping : mappings) {
        if (mapping.evdevCode == evdevCode) {
            return mapping.macKeyCode;
        }
    }
    return std::nullopt;
}

constexpr std::optional<quint32> xKeycodeForMacKey(quint32 macKeyCode)
{
    const std::optional<quint32> evdev = evdevCodeForMacKey(macKeyCode);
    return evdev ? std::optional(*evdev + xKeycodeOffset) : std::nullopt;
}

constexpr std::optional<quint32> macKeyForXKeycode(quint32 xKeycode)
{
    return xKeycode < xKeycodeOffset ? std::nullopt : macKeyForEvdevCode(xKeycode - xKeycodeOffset);
}

} // namespace MacKeyCodes
