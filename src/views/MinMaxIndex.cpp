#include "views/MinMaxIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();

void widen(MinMaxIndex::Range& into, const MinMaxIndex::Range& other) {
    into.low = std::min(into.low, other.low);
    into.high = std::max(into.high, other.high);
}
} // namespace

void MinMaxIndex::clear() {
    levels_.clear();
    size_ = 0;
}

void MinMaxIndex::append(double value) {
    const Range single = std::isfinite(value) ? Range{value, value} : Range{kInf, -kInf};
    if (levels_.empty())
        levels_.emplace_back();
    levels_[0].push_back(single);
    ++size_;
    // The new value opens or widens one block on each level above, up to a level of one entry.
    long long index = size_ - 1;
    for (std::size_t level = 1; levels_[level - 1].size() > 1; ++level) {
        const long long block = index / kFan;
        index = block;
        if (levels_.size() <= level) {
            // A new top level: summarise the whole level below, the new value included.
            std::vector<Range> above;
            const std::vector<Range>& below = levels_[level - 1];
            for (std::size_t i = 0; i < below.size(); ++i) {
                if (i % kFan == 0)
                    above.push_back(Range{kInf, -kInf});
                widen(above.back(), below[i]);
            }
            levels_.push_back(std::move(above));
            continue;
        }
        std::vector<Range>& above = levels_[level];
        if (static_cast<long long>(above.size()) <= block)
            above.push_back(single);
        else
            widen(above[static_cast<std::size_t>(block)], single);
    }
}

MinMaxIndex::Range MinMaxIndex::query(long long from, long long to) const {
    Range out{kInf, -kInf};
    from = std::max(0LL, from);
    to = std::min(size_, to);
    std::size_t level = 0;
    while (from < to) {
        const std::vector<Range>& entries = levels_[level];
        // Entries up to the next block boundary on each side, then climb a level.
        while (from < to && (from % kFan != 0 || level + 1 >= levels_.size()))
            widen(out, entries[static_cast<std::size_t>(from++)]);
        while (to > from && to % kFan != 0)
            widen(out, entries[static_cast<std::size_t>(--to)]);
        if (from >= to)
            break;
        from /= kFan;
        to /= kFan;
        ++level;
    }
    return out;
}
