#pragma once

#include <QList>

#include <optional>
#include <utility>

// One XKB key type: which shift level a set of modifiers selects on a key of this
// type. Kept apart from Xlib so the choice of modifiers can be reasoned about alone.
struct KeyLevels
{
    // The modifiers the type looks at; the others do not change the level.
    unsigned int mask = 0;
    // Exact combinations (within the mask) and the level each selects; any other
    // combination selects level 0.
    QList<std::pair<unsigned int, int>> entries;

    int levelFor(unsigned int modifiers) const
    {
        const unsigned int relevant = modifiers & mask;
        for (const auto& [mods, level] : entries) {
            if (mods == relevant) {
                return level;
            }
        }
        return 0;
    }

    // Of `choices` (tried in order), the first set of modifiers which, added to those
    // `held`, selects `level`; nothing when none does.
    std::optional<unsigned int> modifiersFor(int level, unsigned int held, const QList<unsigned int>& choices) const
    {
        for (unsigned int added : choices) {
            if (levelFor(held | added) == level) {
                return added;
            }
        }
        return std::nullopt;
    }
};
