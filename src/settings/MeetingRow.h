#pragma once

#include "meetings/MeetingRecord.h"

#include <QUuid>
#include <QWidget>

class Clock;
class ElidedLabel;
class IcuDateFormatter;
class QLabel;
class QRandomGenerator;
class Scheduler;
class TamsoScrambleButton;
class TamsoTag;

// One recent meeting on the Meetings page: its title on one line, its date
// and length, the "Notes" and "Sent" tags while they apply, and "Open". A
// hairline stands above every row but the first. Changed in place when its
// record changes.
class MeetingRow final : public QWidget
{
    Q_OBJECT

public:
    struct Context
    {
        const IcuDateFormatter& dates;
        const Clock& clock;
        Scheduler& scheduler;
        QRandomGenerator& random;
    };

    MeetingRow(const MeetingRecord& record, Context context, QWidget* parent = nullptr);

    QUuid id() const { return m_record.id; }
    const MeetingRecord& record() const { return m_record; }
    void setRecord(const MeetingRecord& record);
    // The first row has no hairline above it.
    void setFirst(bool first);

    QWidget* divider() const { return m_divider; }
    ElidedLabel* title() const { return m_title; }
    QLabel* date() const { return m_date; }
    QLabel* length() const { return m_length; }
    TamsoTag* notesTag() const { return m_notes; }
    TamsoTag* sentTag() const { return m_sent; }
    TamsoScrambleButton* openButton() const { return m_open; }

signals:
    void openRequested(const QUuid& id);

private:
    void follow();

    MeetingRecord m_record;
    Context m_context;
    QWidget* m_divider = nullptr;
    ElidedLabel* m_title = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_length = nullptr;
    TamsoTag* m_notes = nullptr;
    TamsoTag* m_sent = nullptr;
    TamsoScrambleButton* m_open = nullptr;
};
