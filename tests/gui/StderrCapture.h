/*
 * Redirects file descriptor 2 into a temporary file and keeps a duplicate of the old one, which
 * text() or the destructor puts back, whichever comes first; saved_ at -1 makes later restores do
 * nothing.
 */
#pragma once

#include <cstdio>

#include <QByteArray>
#include <QTemporaryFile>

#ifdef _WIN32
#include <io.h>
#define QUARVEL_DUP _dup
#define QUARVEL_DUP2 _dup2
#define QUARVEL_CLOSE _close
#else
#include <unistd.h>
#define QUARVEL_DUP dup
#define QUARVEL_DUP2 dup2
#define QUARVEL_CLOSE close
#endif

// Sends everything written to standard error into a file until text() is called.
class StderrCapture {
public:
    StderrCapture() {
        file_.open();
        std::fflush(stderr);
        saved_ = QUARVEL_DUP(2);
        QUARVEL_DUP2(file_.handle(), 2);
    }
    ~StderrCapture() { restore(); }

    QByteArray text() {
        restore();
        file_.seek(0);
        return file_.readAll();
    }

private:
    void restore() {
        if (saved_ < 0)
            return;
        // Text still buffered must be flushed before descriptor 2 is switched back, or it would
        // miss the file.
        std::fflush(stderr);
        QUARVEL_DUP2(saved_, 2);
        QUARVEL_CLOSE(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};
