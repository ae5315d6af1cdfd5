// Usage: grab_window <window id> <picture file>
// Saves what the display shows of a window (found, for instance, with xdotool) as a
// picture, for the README's screenshot.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    const WId window = args.size() == 3 ? WId(args.at(1).toULongLong(&ok, 0)) : 0;
    if (!ok) {
        QTextStream(stderr) << "Usage: grab_window <window id> <picture file>\n";
        return 1;
    }
    const QPixmap picture = app.primaryScreen()->grabWindow(window);
    if (picture.isNull() || !picture.save(args.at(2))) {
        QTextStream(stderr) << "grab_window: nothing could be saved to " << args.at(2) << "\n";
        return 1;
    }
    return 0;
}
