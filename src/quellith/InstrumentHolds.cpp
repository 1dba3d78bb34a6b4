/*
 * Keeps a process-wide table, guarded by one mutex, of the addresses that runs hold and searches
 * use. Both sides check all known keys of the instrument before they go ahead. A run waits for
 * searches to end, while a search never waits for a run: it is refused at once. The end of a
 * granted search wakes the waiting runs.
 */
#include "quellith/InstrumentHolds.h"

#include <condition_variable>
#include <map>
#include <mutex>

#include <QFileInfo>

#include "quellith/Device.h"

namespace quellith::InstrumentHolds {
namespace {

struct Registry {
    std::mutex mutex;
    std::condition_variable searchEnded;
    std::map<QString, int> runs;     // key -> runs holding it
    std::map<QString, int> searches; // key -> searches using it
    std::map<QString, int> group;    // key -> instrument, for addresses known to be one instrument
    int lastGroup = 0;

    // The keys of the instrument behind key, key itself included.
    QStringList instrument(const QString& key) const {
        // A key that was never grouped stands for itself alone.
        const auto found = group.find(key);
        if (found == group.end())
            return {key};
        QStringList keys;
        for (const auto& [other, id] : group)
            if (id == found->second)
                keys << other;
        return keys;
    }
    static bool anyIn(const std::map<QString, int>& counts, const QStringList& keys) {
        for (const QString& key : keys)
            if (const auto it = counts.find(key); it != counts.end() && it->second > 0)
                return true;
        return false;
    }
    // Holds are counted, so with two runs on one key the first to end takes 2 to 1 and the key
    // stays held; the entry goes when the count reaches 0.
    static void drop(std::map<QString, int>& counts, const QString& key) {
        if (const auto it = counts.find(key); it != counts.end() && --it->second <= 0)
            counts.erase(it);
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

// One key per instrument address: a device path through its links (/dev/serial/by-id/... and
// /dev/ttyACM0 are one port), a Windows port name in either case, an IPv4 address as written.
QString key(const QString& address) {
    const QString trimmed = address.trimmed();
    if (trimmed.startsWith(QLatin1Char('/'))) {
        const QString canonical = QFileInfo(trimmed).canonicalFilePath();
        // The canonical path is empty when the device file does not exist, so the path as written
        // serves as key.
        return canonical.isEmpty() ? trimmed : canonical;
    }
    return isSerialAddress(trimmed) ? trimmed.toUpper() : trimmed;
}

} // namespace

RunHold::RunHold(const QString& address) : key_(key(address)) {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    // Counted before the wait, so new searches are refused meanwhile and the run waits only for
    // those already granted.
    ++r.runs[key_];
    // The key group is looked up again at each wake-up, because a search may have recorded a
    // second address in the meantime.
    r.searchEnded.wait(lock, [&] { return !Registry::anyIn(r.searches, r.instrument(key_)); });
}

RunHold::~RunHold() {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    // Uses the key stored at construction, since the device path may resolve differently by now.
    // No wake-up is needed: nothing waits for a run to end.
    Registry::drop(r.runs, key_);
}

SearchUse::SearchUse(const QString& address) : key_(key(address)) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    // Check and count happen under one lock, so no run can slip in between.
    if (Registry::anyIn(r.runs, r.instrument(key_)))
        return;
    ++r.searches[key_];
    granted_ = true;
}

SearchUse::~SearchUse() {
    // A refused search was never counted, and dropping its key could take away another search's
    // use.
    if (!granted_)
        return;
    Registry& r = registry();
    {
        const std::lock_guard lock(r.mutex);
        Registry::drop(r.searches, key_);
    }
    r.searchEnded.notify_all();
}

bool heldByRun(const QString& address) {
    const QString k = key(address);
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return Registry::anyIn(r.runs, r.instrument(k));
}

void recordSameInstrument(const QStringList& addresses) {
    if (addresses.size() < 2)
        return;
    QStringList keys;
    for (const QString& address : addresses)
        keys << key(address);
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    // A fresh id moves these keys out of any earlier group.
    const int id = ++r.lastGroup;
    for (const QString& k : keys)
        r.group[k] = id;
}

} // namespace quellith::InstrumentHolds
