#pragma once

#include "presenters/MessageSink.h"

// A tab's message log as a message sink: messages in the normal colour, failures in red.
template <class View> class ViewMessages : public MessageSink {
public:
    explicit ViewMessages(View& view) : view_(view) {}
    void message(const QString& text) override { view_.printMessage(text); }
    void failure(const QString& text) override { view_.printError(text); }

private:
    View& view_;
};
