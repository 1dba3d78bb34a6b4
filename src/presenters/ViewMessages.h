#pragma once

#include <functional>

#include "runs/MessageSink.h"

// A tab's message log as a message sink: messages in the normal colour, failures in red. The log
// shows rich text; these messages are plain text, so characters such as "<" are shown as they are.
template <class View> class ViewMessages : public MessageSink {
public:
    // Every message also goes to `also` (text, whether a failure) when set: watchers of the run.
    using Also = std::function<void(const QString& text, bool failure)>;

    explicit ViewMessages(View& view) : view_(view) {}
    void message(const QString& text) override {
        view_.printMessage(text.toHtmlEscaped());
        if (also_)
            also_(text, false);
    }
    void failure(const QString& text) override {
        view_.printError(text.toHtmlEscaped());
        if (also_)
            also_(text, true);
    }
    void setAlso(Also also) { also_ = std::move(also); }

private:
    View& view_;
    Also also_;
};
