#pragma once
// Long file work (copying or checking the whole data file) off the window's thread, so
// the window keeps painting: the work runs on a thread of its own while a small modal
// window says what is happening, and the caller waits for it as for a plain call.
// The work must not touch widgets or the program's database connections (those belong
// to the window's thread); files and engine handles of its own are fine.
#include <QString>

#include <functional>

class QWidget;

namespace rw {

// The pointer says the program is busy for as long as this lives.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Runs `work` on another thread and returns when it has ended, rethrowing what it
// threw. While it runs, the window shows `text` in a modal busy window (only when the
// work lasts long enough to be noticed), so nothing else can be started meanwhile.
void runWhileWaiting(QWidget* parent, const QString& text, const std::function<void()>& work);

} // namespace rw
