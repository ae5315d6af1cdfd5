#pragma once
// The picture dialog shared by the employee photo and the agency logo.
#include <QByteArray>
#include <QString>

class QWidget;

namespace rw {

enum class PictureOutcome { Cancelled, Chosen, Failed };

struct PictureChoice
{
    PictureOutcome outcome = PictureOutcome::Cancelled;
    QByteArray stored; // the picture in the stored form (header + BMP) when Chosen
    QString path;
};

// Opens "Select a Picture" on the bitmap filter, starting in "photos" below the
// working folder, and reads the chosen file. Any picture Qt can read is kept as a
// bitmap; a file that is no readable picture gives Failed.
PictureChoice choosePicture(QWidget* parent, const QString& workingFolder);

} // namespace rw
