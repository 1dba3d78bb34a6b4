#include "plots/MinMaxIndex.h"

void MinMaxIndex::clear() {
    levels_.clear();
    levels_.shrink_to_fit();
    size_ = 0;
}

void MinMaxIndex::append(double value) {
    const Range single = Range::of(value);
    long long index = size_++;
    // The new value opens or widens one block on each level, up to a level of one entry.
    for (std::size_t level = 0;; ++level) {
        const long long block = index / kFan;
        if (level == levels_.size()) {
            const long long below = level == 0 ? size_ : static_cast<long long>(levels_[level - 1].size());
            if (level > 0 && below <= 1)
                return;
            if (level > 0) {
                // A new top level: summarise the whole level below, the new value included.
                std::vector<Range> above;
                const std::vector<Range>& entries = levels_[level - 1];
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    if (i % kFan == 0)
                        above.emplace_back();
                    above.back().widen(entries[i]);
                }
                levels_.push_back(std::move(above));
                index = block;
                continue;
            }
            levels_.emplace_back();
        }
        std::vector<Range>& entries = levels_[level];
        if (static_cast<long long>(entries.size()) <= block)
            entries.push_back(single);
        else
            entries[static_cast<std::size_t>(block)].widen(single);
        index = block;
        if (entries.size() <= 1 && level + 1 == levels_.size())
            return;
    }
}
