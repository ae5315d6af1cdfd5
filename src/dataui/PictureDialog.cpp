/*
 * Chooses a picture for storing: an open-file dialog on the bitmap filter starting in the photos
 * folder, then a read of the chosen file under a wait cursor.
 */
#include "dataui/PictureDialog.h"

#include "database/Shared.h"
#include "dataui/BusyWork.h"
#include "platform/FileDialogService.h"


namespace rw {

PictureChoice choosePicture(QWidget* parent, const QString& workingFolder)
{
    OpenFileRequest request;
    request.title = QStringLiteral("Select a Picture");
    request.directory = photosFolderOf(workingFolder);
    request.filter = QStringLiteral("Bitmaps (*.bmp)");
    request.defaultSuffix = QStringLiteral("bmp");
    PictureChoice choice;
    choice.path = FileDialogs::getOpenFileName(parent, request);
    // An empty path means the dialog was cancelled; the outcome keeps its default, Cancelled.
    if (choice.path.isEmpty())
        return choice;
    std::optional<QByteArray> stored;
    {
        // The block confines the wait cursor to the file read.
        const WaitCursor waiting;
        stored = loadPictureFile(choice.path);
    }
    // No value from the read gives Failed, with the path still filled in.
    if (!stored) {
        choice.outcome = PictureOutcome::Failed;
        return choice;
    }
    choice.outcome = PictureOutcome::Chosen;
    choice.stored = *stored;
    return choice;
}

} // namespace rw
