#pragma once
// The application object. Errors that no handler caught are shown here (see
// platform/Faults.h: a failure of the engine, the table check or the printer with its
// own text, a programming mistake logged and told as one), and the program goes back
// to its event loop.
#include <QApplication>

#include <exception>

namespace rw {

class RotawellApplication : public QApplication
{
    Q_OBJECT
public:
    RotawellApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};


} // namespace rw
