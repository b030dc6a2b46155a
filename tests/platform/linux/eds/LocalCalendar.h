#pragma once

#include <QStringList>

typedef struct _ESourceRegistry ESourceRegistry;
typedef struct _ESource ESource;
typedef struct _ECalClient ECalClient;

// A calendar of the test's own in evolution-data-server's "On This Computer"
// collection, filled with events the way other programs fill it; removed
// with the object. Every call waits for its answer on the calling thread,
// which runs GLib's default main context meanwhile.
class LocalCalendar
{
public:
    explicit LocalCalendar(ESourceRegistry* registry);
    ~LocalCalendar();
    LocalCalendar(const LocalCalendar&) = delete;
    LocalCalendar& operator=(const LocalCalendar&) = delete;

    // Commits the calendar and opens it; the problem, or empty.
    QString create();
    // Stores the components (VTIMEZONEs, then the VEVENTs that name them) one
    // by one, as a program that keeps the calendar in step with a server
    // does; the problem, or empty.
    QString add(const QStringList& components);
    // Takes the components in as one published calendar object, as an
    // invitation arrives; the problem, or empty. (A VEVENT the user declined
    // is dropped on the way.)
    QString receive(const QStringList& components);
    // The source's identifier.
    QString uid() const;
    // The open calendar, owned by this object.
    ECalClient* client() const { return m_client; }

    // Commits a mail identity with this address and makes it the default one;
    // the problem, or empty.
    static QString commitDefaultIdentity(ESourceRegistry* registry, const QString& address);

private:
    ESourceRegistry* m_registry;
    ESource* m_source = nullptr;
    ECalClient* m_client = nullptr;
};
