#pragma once

#include <utility>
#include <vector>

// The least and greatest finite value of any stretch of a growing sequence, found in time that
// does not grow with the stretch: every level summarises blocks of kFan entries of the level
// below, so a query reads at most 2 x (kFan - 1) entries per level. Non-finite values (gaps) take
// no part; a stretch without finite values gives low > high.
class MinMaxIndex {
public:
    static constexpr int kFan = 16;

    struct Range {
        double low;
        double high;
        bool empty() const { return low > high; }
    };

    void clear();
    void append(double value);
    // Rebuilds from values [first, last).
    template <class It, class Value> void assign(It first, It last, Value value) {
        clear();
        for (It it = first; it != last; ++it)
            append(value(*it));
    }

    long long size() const { return size_; }
    Range query(long long from, long long to) const;

private:
    // levels_[0] summarises single values; levels_[k] blocks of kFan^k values.
    std::vector<std::vector<Range>> levels_;
    long long size_ = 0;
};
