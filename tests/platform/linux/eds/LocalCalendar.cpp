#include "LocalCalendar.h"

#include "platform/linux/eds/CalendarConnect.h"

#include <QStringList>
#include <QTest>
#include <QUuid>

#include <libecal/libecal.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString problemOf(GError* error)
{
    QString problem = error ? QString::fromUtf8(error->message) : u"failed"_s;
    g_clear_error(&error);
    return problem;
}

// The calendar factory can take seconds to start the first time, and learns of
// a calendar committed a moment ago on its own time: opened as the app opens
// its calendars.
EClient* connectWaiting(ESource* source, GError** error)
{
    struct Connect
    {
        bool answered = false;
        EClient* client = nullptr;
        GError* error = nullptr;
    };
    // Shared with the callback, which may outlive this frame.
    auto connect = std::make_shared<Connect>();
    connectCalendar(source, nullptr, [connect](EClient* client, const GError* problem) {
        connect->answered = true;
        connect->client = client;
        connect->error = problem ? g_error_copy(problem) : nullptr;
    });
    if (!QTest::qWaitFor([&] { return connect->answered; }, 30000)) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "the calendar did not open within 30 s");
        return nullptr;
    }
    if (!connect->client)
        g_propagate_error(error, connect->error);
    return connect->client;
}

} // namespace

LocalCalendar::LocalCalendar(ESourceRegistry* registry)
    : m_registry(registry)
{
}

LocalCalendar::~LocalCalendar()
{
    // The calendar factory tells the registry of a calendar it closes; the
    // registry of 3.46 now and then crashed on such news of a source it was
    // removing (a freed object: "invalid unclassed pointer in cast to
    // 'EDBusSourceSkeleton'"), more often with the app's calendar reader
    // opening and closing it too. The calendar goes while it is still open.
    if (m_source) {
        GError* error = nullptr;
        if (!e_source_remove_sync(m_source, nullptr, &error))
            qWarning("cannot remove the test calendar: %s", qPrintable(problemOf(error)));
        g_object_unref(m_source);
    }
    if (m_client)
        g_object_unref(m_client);
}

QString LocalCalendar::create()
{
    GError* error = nullptr;
    const QByteArray uid = (u"tamso-test-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces)).toUtf8();
    ESource* source = e_source_new_with_uid(uid.constData(), nullptr, &error);
    if (!source)
        return problemOf(error);
    e_source_set_display_name(source, "Tamso test calendar");
    e_source_set_parent(source, "local-stub");
    e_source_backend_set_backend_name(E_SOURCE_BACKEND(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR)),
                                      "local");
    const bool committed = e_source_registry_commit_source_sync(m_registry, source, nullptr, &error);
    g_object_unref(source);
    if (!committed)
        return u"cannot commit the calendar: "_s + problemOf(error);
    // Only the registry's own object of the source can be removed.
    m_source = e_source_registry_ref_source(m_registry, uid.constData());
    if (!m_source)
        return u"the registry does not list the committed calendar"_s;
    EClient* client = connectWaiting(m_source, &error);
    if (!client)
        return u"cannot open the calendar: "_s + problemOf(error);
    m_client = E_CAL_CLIENT(client);
    return {};
}

QString LocalCalendar::add(const QStringList& components)
{
    for (const QString& text : components) {
        ICalComponent* component = i_cal_component_new_from_string(text.toUtf8().constData());
        if (!component)
            return u"a component does not parse"_s;
        GError* error = nullptr;
        bool added = false;
        if (i_cal_component_isa(component) == I_CAL_VTIMEZONE_COMPONENT) {
            ICalTimezone* zone = i_cal_timezone_new();
            added = i_cal_timezone_set_component(zone, component)
                    && e_cal_client_add_timezone_sync(m_client, zone, nullptr, &error);
            g_object_unref(zone);
        } else {
            added = e_cal_client_create_object_sync(m_client, component, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr,
                                                    &error);
        }
        g_object_unref(component);
        if (!added)
            return u"cannot add a component: "_s + problemOf(error);
    }
    return {};
}

QString LocalCalendar::receive(const QStringList& components)
{
    const QString calendar = u"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tamso//Test//EN\r\nMETHOD:PUBLISH\r\n"_s
                             + components.join(QString()) + u"END:VCALENDAR\r\n"_s;
    ICalComponent* component = i_cal_component_new_from_string(calendar.toUtf8().constData());
    if (!component)
        return u"the calendar does not parse"_s;
    GError* error = nullptr;
    const bool received =
        e_cal_client_receive_objects_sync(m_client, component, E_CAL_OPERATION_FLAG_NONE, nullptr, &error);
    g_object_unref(component);
    return received ? QString() : u"cannot receive the events: "_s + problemOf(error);
}

QString LocalCalendar::uid() const
{
    return m_source ? QString::fromUtf8(e_source_get_uid(m_source)) : QString();
}

QString LocalCalendar::commitDefaultIdentity(ESourceRegistry* registry, const QString& address)
{
    GError* error = nullptr;
    ESource* source = e_source_new(nullptr, nullptr, &error);
    if (!source)
        return problemOf(error);
    e_source_set_display_name(source, "Tamso test identity");
    e_source_mail_identity_set_address(
        E_SOURCE_MAIL_IDENTITY(e_source_get_extension(source, E_SOURCE_EXTENSION_MAIL_IDENTITY)),
        address.toUtf8().constData());
    const bool committed = e_source_registry_commit_source_sync(registry, source, nullptr, &error);
    if (committed)
        e_source_registry_set_default_mail_identity(registry, source);
    g_object_unref(source);
    return committed ? QString() : u"cannot commit the mail identity: "_s + problemOf(error);
}
