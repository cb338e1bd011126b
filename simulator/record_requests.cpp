/*
 * Answers requests about recordings, events, manual records and bookmarks from the state held in
 * memory. A query reads its message into a condition, filters the state by it, cuts one page out
 * of what was found and writes that page as the answer. A manual record lives from its start until
 * a stop request or its timer, whichever is first, and then moves to the recordings. A bookmark
 * set on a running manual record also becomes an event.
 */
#include <set>

#include "platform/text/text.h"
#include "simulator/requests.h"

namespace sim {
namespace {

constexpr size_t TIME_SIZE = 15;
constexpr size_t TEXT_SIZE = 256;

// Codes of the elements that make up a condition. The four from TOTAL_EVENTS on are written at the
// end of an event answer, and ReadCondition refuses them.
enum Element : uint16_t {
    START_TIME = 1,
    END_TIME = 2,
    EVENT_TYPE = 3,
    CAMERAS = 4,
    DESCRIPTION = 6,
    PAGE_INDEX = 0x21,
    TOTAL_EVENTS = 0x22,
    TOTAL_PAGES = 0x23,
    CURRENT_PAGE = 0x24,
    EVENTS_ON_PAGE = 0x25,
};

struct Condition {
    // True if the spans overlap; merely touching is not enough, so a recording that ends at the
    // very start of the search is left out. No cameras means any camera, and an empty end leaves
    // the search open. Times are compared as text, which relies on that text sorting in order of
    // time.
    bool Covers(const std::string& camera, const Span& when) const {
        return (cameras.empty() || cameras.contains(camera)) && when.end > span.start &&
               (span.end.empty() || when.start < span.end);
    }

    Span span;
    std::set<std::string> cameras;
    std::optional<uint8_t> eventType;
    std::string description;
    uint32_t page = 1;
};

/// Reads to the end of the message, since the element count is 3 for any number of cameras.
Condition ReadCondition(Request& request) {
    CReader& fields = request.fields;
    Condition condition;
    fields.U8();
    if (request.message.type == QUERY_RECORDS) condition.page = fields.Le32();
    fields.U8();
    while (fields.Left() > 0) {
        const uint16_t code = fields.Le16();
        const uint16_t qualifier = fields.Le16();
        // Each case must read its value to the last byte, since nothing else moves the reader on
        // to the next element. An unknown code has no known size here, so it cannot be skipped and
        // fails the request.
        switch (code) {
        case START_TIME: condition.span.start = fields.Text(TIME_SIZE); break;
        case END_TIME: condition.span.end = fields.Text(TIME_SIZE); break;
        case EVENT_TYPE: condition.eventType = fields.U8(); break;
        case DESCRIPTION: condition.description = GbkToUtf8(fields.Text(TEXT_SIZE)); break;
        case PAGE_INDEX: condition.page = fields.Le32(); break;
        case CAMERAS:
            // An event query packs as many IDs into one element as the qualifier says. In other
            // queries each element holds one ID, and repeated elements add up.
            for (int left = request.message.type == QUERY_EVENTS ? qualifier : 1; left > 0; --left) {
                condition.cameras.insert(fields.Text(ID_SIZE));
            }
            break;
        default: throw Malformed("unknown condition");
        }
    }
    return condition;
}

template <class Entry>
struct Page {
    // Pages count from 1, and 0 is taken as 1. With 45 entries at 20 a page there are 3 pages:
    // page 3 starts at 40 and holds 5, while page 4 starts at 45 and is empty. `entries` points
    // into `all`, which must outlive the page.
    Page(const std::vector<Entry>& all, uint32_t wanted, size_t size)
        : total(all.size()), pages((total + size - 1) / size), number(std::max(wanted, 1u)) {
        const size_t first = std::min((number - 1) * size, total);
        entries = std::span(all).subspan(first, std::min(size, total - first));
    }

    size_t total, pages, number;
    std::span<const Entry> entries;
};

CWriter& WriteSpan(CWriter& out, const Span& span) {
    return out.Text(span.start, TIME_SIZE).Text(span.end, TIME_SIZE);
}

/// The report follows the answer to the request that caused it.
void ReportManualRecord(Core& core, const ManualRecord& record) {
    // The record is captured by value, because EndManualRecord erases its own right after this
    // call.
    if (core.state.reportManualRecords) core.After({}, [&core, record] { core.Report(ManualRecordReport({record})); });
}

// Called by both the timer and a stop request. After a stop the timer still fires, finds the ID
// gone and does nothing; looking up by camera instead could end a newer record of the same camera.
void EndManualRecord(Core& core, uint32_t id) {
    auto& records = core.state.manualRecords;
    const auto record = std::ranges::find(records, id, &ManualRecord::id);
    if (record == records.end()) return;
    record->status = ManualRecord::STOPPED;
    // At least one second long, even if stopped at once, so that the span is not empty.
    record->end = std::max(core.state.Time(), record->start + 1);
    ReportManualRecord(core, *record);
    const Span span{TimeText(record->start), TimeText(record->end)};
    core.state.recordings.push_back({record->camera, span, {span}});
    // Erased last, since `record` points into the vector and is read by all the steps above.
    records.erase(record);
}

}  // namespace

Bytes QueryRecords(Request& request) {
    const bool frontEnd = request.message.type == QUERY_FRONT_RECORDS;
    const Condition condition = ReadCondition(request);
    std::vector<Recording> found;
    std::ranges::copy_if(request.state.recordings, std::back_inserter(found), [&](const Recording& recording) {
        return recording.frontEnd == frontEnd && condition.Covers(recording.camera, recording.span);
    });

    const Page page(found, condition.page, request.state.pageSize);
    // Written apart from the body, because the count of sections comes before the files and is
    // known only after the loop.
    CWriter files;
    size_t sections = 0;
    for (const Recording& recording : page.entries) {
        WriteSpan(files.Text(recording.camera, ID_SIZE), recording.span).U8(0).U8(recording.sections.size());
        uint16_t number = 0;
        for (const Span& section : recording.sections) WriteSpan(files.Le16(++number), section);
        sections += number;
    }
    CWriter body;
    // Front-end answers leave out the totals, yet they too are cut to one page.
    if (!frontEnd) body.Le32(page.total).Le32(0).Le32(page.pages).Le32(page.number);
    return request.Answer(body.Le32(page.entries.size()).Le32(sections).Raw(files));
}

Bytes QueryEvents(Request& request) {
    const Condition condition = ReadCondition(request);
    std::vector<Event> found;
    std::ranges::copy_if(request.state.events, std::back_inserter(found), [&](const Event& event) {
        // Without a wanted type, value_or compares the event's type with itself, which lets any
        // type through.
        return condition.Covers(event.camera, event.span) && condition.eventType.value_or(event.type) == event.type &&
               event.description.find(condition.description) != std::string::npos;
    });

    const Page page(found, condition.page, request.state.pageSize);
    // Grouped after the page is cut, so the page size counts events, not cameras. Cameras come out
    // in order of ID, and the events of each keep the order in which they were found.
    std::map<std::string, std::vector<Event>> byCamera;
    for (const Event& event : page.entries) byCamera[event.camera].push_back(event);
    CWriter body;
    body.Zeros(2).Le16(byCamera.size());
    for (const auto& [camera, events] : byCamera) {
        body.Text(camera, ID_SIZE).Le16(events.size());
        for (const Event& event : events) {
            // The length travels in one byte, so the text may take at most 255.
            const std::string text(GbkPrefix(Utf8ToGbk(event.description), TEXT_SIZE - 1));
            WriteSpan(body.Text(event.time, TIME_SIZE), event.span).U8(event.type).U8(text.size()).Text(text);
        }
    }
    const auto add = [&](Element code, size_t value) { body.Le16(code).Le16(4).Le32(value); };
    add(TOTAL_EVENTS, page.total);
    add(TOTAL_PAGES, page.pages);
    add(CURRENT_PAGE, page.number);
    add(EVENTS_ON_PAGE, page.entries.size());
    return request.Answer(body);
}

Bytes QueryManualRecords(Request& request) {
    const Bytes report = ManualRecordReport(request.state.manualRecords);
    // The answer has the same body as the report, so only the report's head is cut away.
    return request.Answer(ByteView(report).subspan(BODY_OFFSET));
}

Bytes StartManualRecord(Request& request) {
    Core& core = request.core;
    const std::string camera = CameraId(request.ReadCamera());
    const uint32_t seconds = request.fields.Le32();
    auto& records = core.state.manualRecords;
    // One manual record per camera at a time, which is what lets StopManualRecord find it by
    // camera alone.
    if (std::ranges::count(records, camera, &ManualRecord::camera)) throw Refused{BAD_REQUEST};
    const uint32_t id = ++core.manualRecordsGiven;
    records.push_back({camera, id, core.state.Time(), core.state.Time() + seconds});
    ReportManualRecord(core, records.back());
    // The timer holds the ID and not a reference, as the vector may move or lose the record before
    // the time is up.
    core.After(std::chrono::seconds(seconds), [&core, id] { EndManualRecord(core, id); });
    return request.Done();
}

Bytes StopManualRecord(Request& request) {
    const auto& records = request.state.manualRecords;
    const auto record = std::ranges::find(records, CameraId(request.ReadCamera()), &ManualRecord::camera);
    if (record == records.end()) throw Refused{BAD_REQUEST};
    EndManualRecord(request.core, record->id);
    return request.Done();
}

Bytes SetBookmark(Request& request) {
    constexpr uint32_t TIME_TLV_HEAD = 0x00100004;
    constexpr uint8_t BOOKMARK_EVENT = 5;
    State& state = request.state;
    Bookmark bookmark{.recordId = request.fields.Le32(), .text = GbkToUtf8(request.fields.Text(TEXT_SIZE))};
    // The text is followed by a tag and a length read as one number: 0x0010, then 4 for the size
    // of the time. Both are big-endian, unlike the record ID before them.
    if (request.fields.Be32() != TIME_TLV_HEAD) throw Malformed("no time");
    bookmark.time = request.fields.Be32();
    state.bookmarks.push_back(bookmark);

    const auto record = std::ranges::find(state.manualRecords, bookmark.recordId, &ManualRecord::id);
    // The bookmark is kept in any case, but the event needs a record that is still running, whose
    // end is so far only the planned one.
    if (record != state.manualRecords.end()) {
        const Span span{TimeText(record->start), TimeText(record->end)};
        state.events.push_back({record->camera, TimeText(bookmark.time), span, BOOKMARK_EVENT, bookmark.text});
    }
    return {};
}

}  // namespace sim
