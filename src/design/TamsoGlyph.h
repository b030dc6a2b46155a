#pragma once

// The app's line icons, drawn by TamsoGlyphView instead of a symbol font.
enum class TamsoGlyph {
    Waveform,
    Globe,
    Text,
    People,
    Microphone,
    Copy,
    Trash,
    Keyboard,
    ChevronUpDown,
    Close,
    Clock,
    Shield,
    Document,
    Refresh,
    Link,
    // The settings: a cog of eight teeth round a hub.
    Gear,
};
