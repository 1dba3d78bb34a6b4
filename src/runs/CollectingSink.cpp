/*
 * Replays the kept messages in order without removing them.
 */
#include "runs/CollectingSink.h"

void CollectingSink::replayTo(MessageSink& sink) const {
    for (const auto& [failed, text] : lines_) {
        if (failed)
            sink.failure(text);
        else
            sink.message(text);
    }
}
