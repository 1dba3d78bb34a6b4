#pragma once

#include <exception>
#include <functional>
#include <type_traits>

#include <QObject>

// Connections whose slot may fail. Qt 5 lets an error thrown in a slot unwind through the code that
// emitted the signal; on a direct connection that is the emitter itself (a presenter filling a box,
// the main window while it is being built). A guarded connection reports the error instead and
// returns to the emitter normally, so the slot's work is abandoned and the emitter carries on.
namespace SlotGuard {

// Reports an error that escaped a guarded slot. The application installs its unhandled-error hook
// here; until then the report goes to standard error and the log.
using Reporter = std::function<void(std::exception_ptr)>;
void setReporter(Reporter reporter);
void report(std::exception_ptr error);

// Runs the call; an error that escapes it is reported.
template <class Call> void invoke(Call&& call) {
    try {
        std::forward<Call>(call)();
    } catch (...) {
        report(std::current_exception());
    }
}

// QObject::connect(sender, signal, receiver, slot) for a member-function slot, with the slot's
// failures reported. The slot may take fewer arguments than the signal carries.
template <class Sender, class Signal, class Receiver, class R, class Base, class... Args>
QMetaObject::Connection connect(const Sender* sender, Signal signal, Receiver* receiver,
                                R (Base::*slot)(Args...), Qt::ConnectionType type = Qt::AutoConnection) {
    static_assert(std::is_base_of_v<Base, Receiver>, "the slot must belong to the receiver");
    return QObject::connect(
        sender, signal, receiver,
        [receiver, slot](Args... args) { invoke([&] { (receiver->*slot)(std::forward<Args>(args)...); }); },
        type);
}

} // namespace SlotGuard
