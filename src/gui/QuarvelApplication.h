#pragma once

#include <QApplication>

// The application object. Qt 5 offers no hook for errors that escape a slot or an event handler,
// so every event delivery passes through notify(), which hands such an error to the unhandled-
// error hook. The handler's work is abandoned; the event loop and the code that sent the event
// carry on.
class QuarvelApplication : public QApplication {
    Q_OBJECT

public:
    QuarvelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

signals:
    // The platform asks the program to quit (the session ends it). When something listens, the
    // request goes to it instead of closing every window, whose close would ask questions
    // nobody is there to answer.
    void quitRequested();

protected:
    bool event(QEvent* event) override;
};
