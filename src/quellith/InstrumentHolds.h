#pragma once

#include <QString>
#include <QStringList>

namespace quellith {

// Which instruments the runs of this process hold, so that the instrument search and the riser
// lookup leave them alone. A run holds its instrument from before its first command to the end of
// its switch-off; a search may open, probe or connect to an address only while no run holds the
// instrument behind it. The two exclude each other: a run about to start on an address that a
// search is using waits until the search has let it go, so the run's first command never meets the
// search's.
//
// An instrument reached by USB and by network at once has two addresses; once a search has found
// both, a hold on either covers the other.
namespace InstrumentHolds {

// A run's hold on the instrument at an address, for the life of the object. Construction waits
// while a search uses the instrument (as long as the search's own time-outs allow).
class RunHold {
public:
    explicit RunHold(const QString& address);
    ~RunHold();
    RunHold(const RunHold&) = delete;
    RunHold& operator=(const RunHold&) = delete;

private:
    QString key_;
};

// A search's use of an address, for the life of the object: granted only while no run holds the
// instrument, and while granted no run can take it.
class SearchUse {
public:
    explicit SearchUse(const QString& address);
    ~SearchUse();
    SearchUse(const SearchUse&) = delete;
    SearchUse& operator=(const SearchUse&) = delete;

    bool granted() const { return granted_; }
    explicit operator bool() const { return granted_; }

private:
    QString key_;
    bool granted_ = false;
};

// Whether a run holds the instrument behind the address now.
bool heldByRun(const QString& address);

// The addresses at which one instrument was found (its USB port and its network address).
void recordSameInstrument(const QStringList& addresses);

} // namespace InstrumentHolds
} // namespace quellith
