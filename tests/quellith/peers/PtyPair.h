#pragma once

#include <QByteArray>
#include <QString>

namespace linktest {

// A pseudo-terminal pair standing in for a serial instrument: the code under test opens the
// terminal side by its path, the test drives the other side. The pair keeps one descriptor of its
// own on the terminal side so the line never hangs up between the opens of the code under test.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return !path_.isEmpty() && slave_ >= 0; }
    QString path() const { return path_; }
    int masterFd() const { return master_; }

    // Bytes written by the test side that the terminal side has not yet taken.
    int pendingForTerminal() const;
    void writeToTerminal(const QByteArray& bytes);
    // Takes what the terminal side has written so far (without waiting).
    QByteArray takeFromTerminal();
    // Hands the test side over to the caller (who closes it to hang up the line).
    int releaseMaster() {
        const int fd = master_;
        master_ = -1;
        return fd;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

} // namespace linktest
