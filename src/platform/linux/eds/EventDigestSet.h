#pragma once

#include "platform/linux/eds/CalendarReadRecord.h"

#include <QList>
#include <QSet>

#include <deque>

// Event versions remembered up to a number: past it, the one remembered
// longest is forgotten for the newest, so that a calendar with more hostile
// events than that never has the newest read again on every query.
class EventDigestSet
{
public:
    explicit EventDigestSet(qsizetype capacity)
        : m_capacity(capacity)
    {
    }

    bool contains(const EventDigest& digest) const { return m_members.contains(digest); }
    qsizetype size() const { return m_members.size(); }

    // Whether it was new.
    bool insert(const EventDigest& digest)
    {
        if (m_members.contains(digest)) {
            return false;
        }
        if (m_members.size() >= m_capacity) {
            m_members.remove(m_order.front());
            m_order.pop_front();
        }
        m_members.insert(digest);
        m_order.push_back(digest);
        return true;
    }

    void clear()
    {
        m_members.clear();
        m_order.clear();
    }

    QList<EventDigest> values() const { return QList<EventDigest>(m_order.cbegin(), m_order.cend()); }

private:
    qsizetype m_capacity;
    QSet<EventDigest> m_members;
    std::deque<EventDigest> m_order;
};
