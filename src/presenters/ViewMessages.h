#pragma once

#include "runs/MessageSink.h"

// A tab's message log as a message sink: messages in the normal colour, failures in red. The log
// shows rich text; these messages are plain text, so characters such as "<" are shown as they are.
template <class View> class ViewMessages : public MessageSink {
public:
    explicit ViewMessages(View& view) : view_(view) {}
    void message(const QString& text) override { view_.printMessage(text.toHtmlEscaped()); }
    void failure(const QString& text) override { view_.printError(text.toHtmlEscaped()); }

private:
    View& view_;
};
