#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// The least and greatest finite value of any stretch of a growing sequence, found in time that
// does not grow with the stretch. The values themselves stay where they are (the caller reads
// them back through valueAt); each level above summarises blocks of kFan entries of the level
// below, so a query reads at most 2 x (kFan - 1) entries per level, and the index takes about
// 2 bytes per value. Non-finite values (gaps) take no part; a stretch without finite values gives
// low > high.
class MinMaxIndex {
public:
    static constexpr int kFan = 8;

    struct Range {
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
        bool empty() const { return low > high; }
        void widen(const Range& other) {
            low = std::min(low, other.low);
            high = std::max(high, other.high);
        }
        static Range of(double value) { return std::isfinite(value) ? Range{value, value} : Range{}; }
    };

    void clear();
    void append(double value);
    // The index of values 0 to size - 1 (valueAt(i) gives value i) built in one pass per level:
    // a few nanoseconds a value, where appending them one by one updates every level each time.
    // The storage of the levels is kept for reuse.
    template <class ValueAt> void rebuild(long long size, ValueAt valueAt) {
        size_ = size;
        std::size_t level = 0;
        // A level summarises the one below while that has more than one entry (the values
        // themselves count from one).
        for (long long below = size; below > (level == 0 ? 0 : 1); ++level) {
            const long long count = (below + kFan - 1) / kFan;
            if (levels_.size() <= level)
                levels_.emplace_back();
            std::vector<Range>& entries = levels_[level];
            entries.assign(static_cast<std::size_t>(count), Range{});
            for (long long i = 0; i < below; ++i)
                entries[static_cast<std::size_t>(i / kFan)].widen(
                    level == 0 ? Range::of(valueAt(i)) : levels_[level - 1][static_cast<std::size_t>(i)]);
            below = count;
        }
        levels_.resize(level);
    }
    long long size() const { return size_; }

    // valueAt(i) gives value i of the sequence.
    template <class ValueAt> Range query(long long from, long long to, ValueAt valueAt) const {
        Range out;
        from = std::max(0LL, from);
        to = std::min(size_, to);
        std::size_t level = 0; // 0: the values; k: levels_[k - 1]
        auto entry = [&](long long i) {
            return level == 0 ? Range::of(valueAt(i)) : levels_[level - 1][static_cast<std::size_t>(i)];
        };
        while (from < to) {
            const bool top = level >= levels_.size();
            // Entries up to the next block boundary on each side, then climb a level.
            while (from < to && (from % kFan != 0 || top))
                out.widen(entry(from++));
            while (to > from && to % kFan != 0)
                out.widen(entry(--to));
            if (from >= to)
                break;
            from /= kFan;
            to /= kFan;
            ++level;
        }
        return out;
    }

private:
    // levels_[k] summarises blocks of kFan^(k + 1) values.
    std::vector<std::vector<Range>> levels_;
    long long size_ = 0;
};
