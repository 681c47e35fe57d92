#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace rumika {

class Album;
template <typename Result> class BatchRunner;

// The pixels of an opened album's pictures, decoded behind the window at the
// size the slots show them, the slots in view first, while the user already
// works: each slot has its picture's size from the header at once, and a frame
// of its proportions until the pixels come. A picture taken from the desktop's
// shared thumbnail cache costs no decode; one decoded here leaves a thumbnail
// there, written once every picture is in. Work pictures of an album on
// another disk are copied here too, before they are decoded.
class PictureLoading
{
public:
    struct Context
    {
        Album *album = nullptr;
        QString workFolder; // where the work pictures are
        qreal devicePixelRatio = 1.0;
        // The slots the window shows now, whose pictures are decoded first.
        std::function<QList<int>()> slotsInView;
    };

    explicit PictureLoading(const Context &context);
    ~PictureLoading();
    PictureLoading(const PictureLoading &) = delete;
    PictureLoading &operator=(const PictureLoading &) = delete;

    // Decodes the pictures of these slots of the album `albumName`, whose files
    // lie in `albumFilesFolder`; the slots of `copiesBehind` get their work
    // picture copied from there first. What an earlier start left stops.
    void start(const QString &albumName, const QString &albumFilesFolder, const QList<int> &slotNumbers,
               const QSet<int> &copiesBehind);
    void stop();
    // While held, a start only takes note, and its decoding begins at the
    // release (or at a wait below, whoever waits wanting the pictures now).
    // The program's start holds it until the window has been painted, so
    // that the decoding does not take the cores from the first paint.
    void hold();
    void release();

    // Whether pictures are still being decoded; whether work pictures are still
    // being copied (what reads or moves work pictures waits for them first);
    // whether thumbnails are still being written to the desktop's cache (that
    // waits until every picture is in, and a new start lets it finish).
    bool decodingPictures() const { return m_decoding != nullptr || m_heldStart.has_value(); }
    bool copyingPictures() const { return decodingPictures() && !m_copiesBehind.isEmpty(); }
    bool writingThumbnails() const { return m_writingThumbnails != nullptr; }

    // Waits, with the windows painted, until the pictures are in, and the
    // thumbnails written too where asked.
    enum class Wait { PicturesOnly, ThumbnailsToo };
    void waitForPictures(Wait wait = Wait::PicturesOnly);
    void waitForCopies();

    // Called once after the decoding ends with the slots whose picture could
    // not be shown (none: not called), and the album's name. Such a slot keeps
    // its picture, marked as one the program cannot show.
    std::function<void(const QString &name, const QList<int> &slotNumbers)> picturesFailed;

private:
    struct DecodedSlot;
    struct HeldStart
    {
        QList<int> slotNumbers;
        QString albumName;
        QString albumFilesFolder;
    };
    struct ThumbnailToWrite;
    void decodeInBackground(const QList<int> &slotNumbers, const QString &name, const QString &folder);
    void decodeWaitingSlots();
    void writeThumbnailsInBackground(QList<ThumbnailToWrite> pending);

    Context m_context;
    std::unique_ptr<BatchRunner<DecodedSlot>> m_decoding;
    QList<ThumbnailToWrite> m_thumbnailsToWrite;
    std::unique_ptr<BatchRunner<bool>> m_writingThumbnails;
    QList<int> m_failedSlots;
    QSet<int> m_copiesBehind; // slots whose work picture is copied behind
    bool m_held = false;
    std::optional<HeldStart> m_heldStart;
    // Lets a call queued by the decoding notice that the object is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace rumika
