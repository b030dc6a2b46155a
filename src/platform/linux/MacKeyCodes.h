#pragma once

#include <QtGlobal>

#include <array>
#include <linux/input-event-codes.h>
#include <optional>

// Stored shortcuts name keys by their mac virtual key codes; the kernel and the X server
// name them by evdev codes. This table pairs the two for every key a PC keyboard has an
// equivalent for. The function key (63) has none: it never reaches the system.
namespace MacKeyCodes {

struct KeyMapping
{
    quint16 macKeyCode;
    quint16 evdevCode;
};

// Positions follow the ANSI keyboard; the ISO key next to left shift is KEY_102ND.
inline constexpr auto mappings = std::to_array<KeyMapping>({
    {0, KEY_A},           {1, KEY_S},           {2, KEY_D},           {3, KEY_F},
    {4, KEY_H},           {5, KEY_G},           {6, KEY_Z},           {7, KEY_X},
    {8, KEY_C},           {9, KEY_V},           {10, KEY_102ND},      {11, KEY_B},
    {12, KEY_Q},          {13, KEY_W},          {14, KEY_E},          {15, KEY_R},
    {16, KEY_Y},          {17, KEY_T},          {18, KEY_1},          {19, KEY_2},
    {20, KEY_3},          {21, KEY_4},          {22, KEY_6},          {23, KEY_5},
    {24, KEY_EQUAL},      {25, KEY_9},          {26, KEY_7},          {27, KEY_MINUS},
    {28, KEY_8},          {29, KEY_0},          {30, KEY_RIGHTBRACE}, {31, KEY_O},
    {32, KEY_U},          {33, KEY_LEFTBRACE},  {34, KEY_I},          {35, KEY_P},
    {36, KEY_ENTER},      {37, KEY_L},          {38, KEY_J},          {39, KEY_APOSTROPHE},
    {40, KEY_K},          {41, KEY_SEMICOLON},  {42, KEY_BACKSLASH},  {43, KEY_COMMA},
    {44, KEY_SLASH},      {45, KEY_N},          {46, KEY_M},          {47, KEY_DOT},
    {48, KEY_TAB},        {49, KEY_SPACE},      {50, KEY_GRAVE},      {51, KEY_BACKSPACE},
    {53, KEY_ESC},        {54, KEY_RIGHTMETA},  {55, KEY_LEFTMETA},   {56, KEY_LEFTSHIFT},
    {57, KEY_CAPSLOCK},   {58, KEY_LEFTALT},    {59, KEY_LEFTCTRL},   {60, KEY_RIGHTSHIFT},
    {61, KEY_RIGHTALT},   {62, KEY_RIGHTCTRL},  {64, KEY_F17},        {65, KEY_KPDOT},
    {67, KEY_KPASTERISK}, {69, KEY_KPPLUS},     {71, KEY_NUMLOCK}, // keypad Clear sits where Num Lock is
    {72, KEY_VOLUMEUP},   {73, KEY_VOLUMEDOWN}, {74, KEY_MUTE},       {75, KEY_KPSLASH},
    {76, KEY_KPENTER},    {78, KEY_KPMINUS},    {79, KEY_F18},        {80, KEY_F19},
    {81, KEY_KPEQUAL},    {82, KEY_KP0},        {83, KEY_KP1},        {84, KEY_KP2},
    {85, KEY_KP3},        {86, KEY_KP4},        {87, KEY_KP5},        {88, KEY_KP6},
    {89, KEY_KP7},        {90, KEY_F20},        {91, KEY_KP8},        {92, KEY_KP9},
    {93, KEY_YEN},        {94, KEY_RO},         {95, KEY_KPJPCOMMA},  {96, KEY_F5},
    {97, KEY_F6},         {98, KEY_F7},         {99, KEY_F3},         {100, KEY_F8},
    {101, KEY_F9},        {102, KEY_HANJA}, // Eisu: the keyboard's second language key
    {103, KEY_F11},       {104, KEY_HANGEUL}, // Kana: the first language key
    {105, KEY_F13},       {106, KEY_F16},       {107, KEY_F14},       {109, KEY_F10},
    {110, KEY_COMPOSE}, // the context-menu key
    {111, KEY_F12},       {113, KEY_F15},       {114, KEY_INSERT}, // Help sits where Insert is
    {115, KEY_HOME},      {116, KEY_PAGEUP},    {117, KEY_DELETE},    {118, KEY_F4},
    {119, KEY_END},       {120, KEY_F2},        {121, KEY_PAGEDOWN},  {122, KEY_F1},
    {123, KEY_LEFT},      {124, KEY_RIGHT},     {125, KEY_DOWN},      {126, KEY_UP},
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
