#pragma once
// The application object. Errors that no handler caught are shown here, with the
// error's own text, and the program goes back to its event loop.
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

// The text shown for an uncaught error.
QString uncaughtErrorText(const std::exception& e);

} // namespace rw
