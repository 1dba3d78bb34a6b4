#pragma once

#include <utility>

#include <QList>
#include <QString>

#include "runs/MessageSink.h"

// Messages kept in the order given, to be handed to another sink later: work done on another
// thread (the writer's, the window's query thread) reports here, and its messages reach the sink
// that shows them on that sink's own thread.
class CollectingSink : public MessageSink {
public:
    void message(const QString& text) override { lines_.append({false, text}); }
    void failure(const QString& text) override { lines_.append({true, text}); }

    // Hands every kept message to `sink`, in order, failures as failures.
    void replayTo(MessageSink& sink) const;
    bool isEmpty() const { return lines_.isEmpty(); }

private:
    QList<std::pair<bool, QString>> lines_; // (failure, text)
};
