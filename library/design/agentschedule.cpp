// Agent schedules: the trigger and interval fields, their mapping to WYAGENTSCHEDULE, hours,
// dates and weekends, and the "$AssistInfo" record that stores them.
#include "wydesignint.h"
#include "wyagent.h"
#include "npendrel.h"

#include <cstring>

namespace {

// Keeps an agent's schedule as a handful of raw fields and translates them two ways: to and from a
// single WYAGENTSCHEDULE value, and to and from the bytes of the "$AssistInfo" item. The hour,
// day, date and weekend accessors work on the same fields, and Time2 is an end hour, a weekday or
// a day of the month depending on Trigger and IntervalType. SetAgentSchedule overwrites times and
// dates when the schedule changes, so it has to come before the setters that adjust them. Setters
// change the body only; WriteScheduleRecord carries the result into the item.
constexpr unsigned long kHour = 360000;
// Times count hundredths of a second: an hour is 3600 * 100 = 360000, and a day is 24 of those.
constexpr unsigned long kDay = 8640000;
constexpr unsigned short kAssistInfoType = 17;

// Schedule flags and the record flags that carry them.
constexpr unsigned long kHidden = 0x1, kMacroClass = 0x2, kNoWeekends = 0x4, kChooseServer = 0x8;
constexpr unsigned long kHighlights = 0x2000;  // agent flag
constexpr unsigned long kServerRun = 0x0001, kTrigger3 = 0x0040;

struct RecordBit {
    unsigned long record;
    unsigned long schedule;
};
// The two flag words number their bits differently, so they cannot be copied across: record flags
// 0x0A become 0x04 | 0x02 in ScheduleFlags. Record bit 0x04 is absent because it belongs to
// AgentFlags and is handled apart.
constexpr RecordBit kRecordBits[] = {{0x01, kHidden}, {0x02, kNoWeekends}, {0x08, kMacroClass}, {0x10, kChooseServer}};

constexpr unsigned long kMinuteIntervals[] = {30, 60, 120, 240, 480};

}  // namespace

unsigned long WYAgentBody::ReadScheduleRecord() {
    std::string value;
    unsigned long status = wy::agent::ReadItemBytes(this, "$AssistInfo", &value);
    if (status) return WYCheckStatus(status);
    const std::size_t length = ODSLength(_ODS_ASSISTSTRUCT);
    // The value starts with a two-byte type word, so it must hold that plus a whole record. The
    // size is tested first, before anything is read from it.
    if (value.size() < 2 + length || wy::agent::Word(value, 0) != kAssistInfoType) return WYCheckStatus(WYERR_CORRUPT);
    const std::string record = value.substr(2, length);
    if (wy::agent::Word(record, 0) > 1) return WYCheckStatus(WYERR_CORRUPT);
    Trigger = wy::agent::Word(record, 2);
    DocumentsOption = wy::agent::Word(record, 4);
    IntervalType = wy::agent::Word(record, 6);
    Interval = wy::agent::Word(record, 8);
    Time1 = wy::agent::Dword(record, 10);
    Time2 = wy::agent::Dword(record, 14);
    std::memcpy(&StartDate, record.data() + 18, 8);
    std::memcpy(&EndDate, record.data() + 26, 8);
    const unsigned long flags = wy::agent::Dword(record, 34);
    for (const RecordBit& bit : kRecordBits)
        if (flags & bit.record) ScheduleFlags |= bit.schedule;
    if (flags & 0x04) AgentFlags |= kHighlights;
    return 0;
}

unsigned long WYAgentBody::WriteScheduleRecord() {
    std::string record;
    wy::agent::PutWord(record, 1);
    // Each field is stored in 16 bits, and the order must match offsets 2, 4, 6 and 8 in
    // ReadScheduleRecord.
    for (unsigned long field : {Trigger, DocumentsOption, IntervalType, Interval})
        wy::agent::PutWord(record, static_cast<unsigned>(field & 0xFFFF));
    wy::agent::PutDword(record, Time1);
    wy::agent::PutDword(record, Time2);
    record.append(reinterpret_cast<const char*>(&StartDate), 8);
    record.append(reinterpret_cast<const char*>(&EndDate), 8);
    unsigned long flags = 0;
    for (const RecordBit& bit : kRecordBits)
        if (ScheduleFlags & bit.schedule) flags |= bit.record;
    if (AgentFlags & kHighlights) flags |= 0x04;
    wy::agent::PutDword(record, flags);
    // The fields so far take 38 bytes; zeros fill the rest, since the reader refuses a record
    // shorter than the full length.
    record.resize(ODSLength(_ODS_ASSISTSTRUCT), '\0');
    return wy::agent::WriteItem(this, "$AssistInfo", kAssistInfoType, record, 1);
}

WYAGENTSCHEDULE WYAgentBody::GetAgentSchedule() const {
    switch (Trigger) {
    case 1:
        switch (IntervalType) {
        case 0:
            return WYAGENTSCHEDULE_NO_INTERVAL;
        case 1:
            // The position in the interval table is the enum value: 120 minutes is entry 2 and
            // gives schedule 2.
            for (unsigned long i = 0; i < 5; ++i)
                if (Interval == kMinuteIntervals[i]) return static_cast<WYAGENTSCHEDULE>(i);
            // This must not return, or an unknown interval would fall through and be reported as
            // daily.
            wy::Throw(WYERR_OUT_OF_RANGE);
        case 2:
            return WYAGENTSCHEDULE_DAILY;
        case 3:
            // Weekdays 1 to 7 become schedules 6 to 12, the inverse of the v - 5 stored by
            // SetAgentSchedule: Time2 = 3 gives 8.
            if (Time2 < 1 || Time2 > 7) wy::Throw(WYERR_INVALID_PARAMETER);
            return static_cast<WYAGENTSCHEDULE>(5 + Time2);
        case 4:
            return WYAGENTSCHEDULE_MONTHLY;
        default:
            wy::Throw(WYERR_OUT_OF_RANGE);
        }
    case 2:
        return WYAGENTSCHEDULE_TRIGGER_2;
    case 3:
        return WYAGENTSCHEDULE_TRIGGER_3;
    case 4:
        return (ScheduleFlags & kHidden) ? WYAGENTSCHEDULE_TRIGGER_4_HIDDEN : WYAGENTSCHEDULE_TRIGGER_4;
    case 5:
        return WYAGENTSCHEDULE_TRIGGER_5;
    default:
        wy::Throw(WYERR_INVALID_PARAMETER);
    }
}

unsigned long WYAgentBody::SetAgentSchedule(WYAGENTSCHEDULE schedule) {
    MarkChanged();
    const unsigned long v = static_cast<unsigned long>(schedule);
    // A stored schedule that cannot be mapped still takes the new one.
    bool same = false;
    wy::Unreported(wy::StatusOrThrown([&]() -> unsigned long {
        same = GetAgentSchedule() == schedule;
        return 0;
    }));
    // Setting the schedule that is already in force leaves adjusted hours and dates alone instead
    // of putting the defaults back.
    if (same) return 0;
    if (v > 19) return WYERR_INVALID_PARAMETER;
    struct Row {
        unsigned long trigger, documents, intervalType, interval, time1, time2;
        bool hidden, serverRun, trigger3;
    };
    Row row{};
    if (v <= 4)
        row = {1, 3, 1, kMinuteIntervals[v], 0, kDay, false, true, false};
    else if (v == 5)
        row = {1, 3, 2, 1, kHour, 23 * kHour, false, true, false};
    else if (v <= 12)
        row = {1, 3, 3, 1, 2 * kHour, v - 5, false, true, false};
    else if (v == 13)
        row = {1, 3, 4, 1, 2 * kHour, 1, false, true, false};
    else if (v == 14)
        row = {1, 3, 0, 0, 0, 0, false, true, false};
    else if (v == 15 || v == 16)
        row = {4, 4, 0, 0, 0, 0, v == 16, false, false};
    else if (v == 17)
        row = {2, 0, 0, 0, 0, 0, false, true, false};
    else if (v == 18)
        row = {5, 0, 0, 0, 0, 0, false, true, false};
    else
        row = {3, 0, 0, 0, 0, 0, false, false, true};
    Trigger = row.trigger;
    DocumentsOption = row.documents;
    IntervalType = row.intervalType;
    Interval = row.interval;
    Time1 = row.time1;
    Time2 = row.time2;
    // Only the bits tied to the schedule change; the weekend and other flags keep their values.
    ScheduleFlags = row.hidden ? (ScheduleFlags | kHidden) : (ScheduleFlags & ~kHidden);
    AgentFlags = row.serverRun ? (AgentFlags | kServerRun) : (AgentFlags & ~kServerRun);
    AgentFlags = row.trigger3 ? (AgentFlags | kTrigger3) : (AgentFlags & ~kTrigger3);
    EngTimeSetSpecial(0, &StartDate);
    EngTimeSetSpecial(0, &EndDate);
    return 0;
}

unsigned long WYAgentBody::GetStartHour() const {
    // Hour 24 passes, being the end of a full day. Part hours are cut off: 900000 gives 2.
    if (Time1 / kHour > 24) wy::Throw(WYERR_OUT_OF_RANGE);
    return Time1 / kHour;
}

unsigned long WYAgentBody::SetStartHour(unsigned long hour) {
    MarkChanged();
    if (hour > 24) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    Time1 = hour * kHour;
    return 0;
}

unsigned long WYAgentBody::GetEndHour() const {
    if (Time2 / kHour > 24) wy::Throw(WYERR_OUT_OF_RANGE);
    return Time2 / kHour;
}

unsigned long WYAgentBody::SetEndHour(unsigned long hour) {
    MarkChanged();
    if (hour > 24) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    Time2 = hour * kHour;
    return 0;
}

unsigned long WYAgentBody::GetDayOfMonth() const {
    // Time2 must hold a day here: the 8640000 of a minute schedule is above 31 and throws.
    if (Time2 > 31) wy::Throw(WYERR_OUT_OF_RANGE);
    return Time2;
}

unsigned long WYAgentBody::SetDayOfMonth(unsigned long day) {
    MarkChanged();
    if (day > 31) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    Time2 = day;
    return 0;
}

WYDatetime WYAgentBody::GetStartDate() const { return WYDatetime(StartDate); }

unsigned long WYAgentBody::SetStartDate(const WYDatetime& date) {
    MarkChanged();
    StartDate = *date.GetTIMEDATE();
    return 0;
}

WYDatetime WYAgentBody::GetEndDate() const { return WYDatetime(EndDate); }

unsigned long WYAgentBody::SetEndDate(const WYDatetime& date) {
    MarkChanged();
    EndDate = *date.GetTIMEDATE();
    return 0;
}

// The flag is stored negated, so a body without it runs on weekends.
int WYAgentBody::GetRunOnWeekends() const { return (ScheduleFlags & kNoWeekends) ? 0 : 1; }

unsigned long WYAgentBody::SetRunOnWeekends(int on) {
    MarkChanged();
    if (on == 0)
        ScheduleFlags |= kNoWeekends;
    else
        ScheduleFlags &= ~kNoWeekends;
    return 0;
}
