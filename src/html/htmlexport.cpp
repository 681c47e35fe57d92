#include "html/htmlexport.h"

#include "album/album.h"
#include "html/htmlpage.h"
#include "html/jpegbands.h"
#include "pictures/picturefile.h"
#include "platform/batchrunner.h"
#include "platform/files.h"
#include "platform/textcodec.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rumika {

// One picture file to write: a byte copy (GIF, or PNG kept as it is) or a new
// JPEG file.
struct HtmlExport::PictureJob
{
    int slot = 0;
    QString source; // the slot's work picture
    QString target; // in the pictures folder
    QString file;   // the target's own name, "007.jpg"
    bool copy = false;
    // A picture the program cannot show: passed over, and told.
    bool passOver = false;
};

struct HtmlExport::PictureResult
{
    enum class Status { Written, Unreadable, WriteFailed };
    Status status = Status::Unreadable;
    QSize size; // the picture's pixel size as shown, upright
};

namespace {

// Where an export goes: the folder named by the title (the desktop itself for
// an empty title), and in it the pictures folder and the page.
struct ExportPlaces
{
    QString folder;
    QString picturesFolder;
    QString page;
};

ExportPlaces exportPlaces(const QString &desktopFolder, const QString &title, const QString &fileName)
{
    ExportPlaces places;
    places.folder = title.isEmpty() ? QDir(desktopFolder).path() : QDir(desktopFolder).filePath(title);
    places.picturesFolder = places.folder + QLatin1Char('/') + fileName + QStringLiteral(".files");
    places.page = places.folder + QLatin1Char('/') + fileName + QStringLiteral(".htm");
    return places;
}

// Whether a picture is a JPEG whose whole decoded copy would take more than
// 256 MB (64 megapixels), and so is written anew band by band instead.
bool writtenInBands(const PictureInfo &info)
{
    constexpr qint64 wholeDecodeLimit = 256 * 1024 * 1024;
    return info.format == "jpeg" && qint64(info.size.width()) * info.size.height() * 4 > wholeDecodeLimit;
}

// Whether a title or file name stays one name inside its folder. The empty text
// is allowed: it puts the export on the desktop itself.
bool isSafeName(const QString &text)
{
    return text.isEmpty() || isPlainFileName(text);
}

} // namespace

HtmlExport::HtmlExport(const Album &album, const QString &workFolder, const QString &desktopFolder)
    : m_album(album)
    , m_workFolder(workFolder)
    , m_desktopFolder(desktopFolder)
{
}

QString HtmlExport::workPicture(int slot) const
{
    return m_workFolder + QLatin1Char('/') + slotDigits(slot);
}

bool HtmlExport::hasPngPicture() const
{
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (m_album.hasPicture(slot) && isPngFile(workPicture(slot)))
            return true;
    }
    return false;
}

std::optional<ExportReport> HtmlExport::prepare(const QString &title, const QString &fileName) const
{
    ExportReport refusal;
    refusal.title = title;
    const auto refused = [&refusal](ExportReport::Outcome outcome, const QString &path = QString()) {
        refusal.outcome = outcome;
        refusal.path = QDir::toNativeSeparators(path);
        return refusal;
    };
    if (!isSafeName(title))
        return refused(ExportReport::Outcome::TitleRefused);
    if (!isSafeName(fileName))
        return refused(ExportReport::Outcome::FileNameRefused);

    const ExportPlaces places = exportPlaces(m_desktopFolder, title, fileName);
    const QDir desktop(m_desktopFolder);
    const QFileInfo folderInfo(places.folder);
    if (folderInfo.exists() && !folderInfo.isDir())
        return refused(ExportReport::Outcome::FileInTheWay);
    if (!folderInfo.isDir() && !(QDir().mkpath(desktop.path()) && (title.isEmpty() || desktop.mkdir(title))))
        return refused(ExportReport::Outcome::FolderNotMade, places.folder);

    // The pictures folder is made only when the album has a picture.
    bool anyPicture = false;
    for (int slot = 0; slot < SlotCount; ++slot)
        anyPicture = anyPicture || m_album.hasPicture(slot);
    const QFileInfo picturesInfo(places.picturesFolder);
    if (anyPicture && !picturesInfo.isDir()
        && (picturesInfo.exists() || !QDir(places.folder).mkdir(picturesInfo.fileName())))
        return refused(ExportReport::Outcome::PicturesFolderNotMade, places.picturesFolder);
    return std::nullopt;
}

ExportReport HtmlExport::run(const QString &title, const QString &fileName, PngPictures png,
                             BatchProgress *progress) const
{
    if (std::optional<ExportReport> refusal = prepare(title, fileName))
        return *refusal;
    ExportReport report;
    report.title = title;
    const ExportPlaces places = exportPlaces(m_desktopFolder, title, fileName);

    const QList<PictureJob> jobs = planPictures(places.picturesFolder, png);

    // The texts are taken now: the page shows the album as it was when the
    // export began.
    HtmlPageContent content;
    content.title = title;
    content.fileName = fileName;
    for (int p = 0; p < PageCount; ++p)
        content.pageTitles.at(p) = m_album.pageTitle(p);
    for (int slot = 0; slot < SlotCount; ++slot) {
        content.photoSlots.at(slot).title = m_album.slotTitle(slot);
        content.photoSlots.at(slot).comment = m_album.comment(slot);
    }

    // Decoding and encoding run on the batch runner, on every core, and the
    // results come back in slot order. Each result is a few numbers, so every
    // picture may be started at once; the runner's threads bound the memory.
    BatchRunner<PictureResult> batch(jobs.size(), int(jobs.size()), progress,
                                     [jobs](qsizetype i) { return writePicture(jobs.at(i)); });
    for (const PictureJob &job : jobs) {
        const std::optional<PictureResult> result = batch.next();
        if (!result) {
            report.outcome = ExportReport::Outcome::Stopped;
            return report;
        }
        switch (result->status) {
        case PictureResult::Status::Written:
            content.photoSlots.at(job.slot).pictureFile = job.file;
            content.photoSlots.at(job.slot).displaySize = htmlDisplaySize(result->size);
            break;
        case PictureResult::Status::Unreadable:
            report.slotsWithoutPicture.append(job.slot);
            break;
        case PictureResult::Status::WriteFailed:
            report.picturesNotWritten.append(QDir::toNativeSeparators(job.target));
            break;
        }
    }

    if (!writeTextFile(places.page, htmlPageLines(content), &report.charactersReplaced)) {
        report.outcome = ExportReport::Outcome::PageNotWritten;
        report.path = QDir::toNativeSeparators(places.page);
        return report;
    }
    report.outcome = report.picturesNotWritten.isEmpty() ? ExportReport::Outcome::Exported
                                                         : ExportReport::Outcome::PicturesNotWritten;
    return report;
}

QList<HtmlExport::PictureJob> HtmlExport::planPictures(const QString &picturesFolder, PngPictures png) const
{
    // What is written for each slot is settled first, in slot order.
    QList<PictureJob> jobs;
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (!m_album.hasPicture(slot))
            continue;
        PictureJob job;
        job.slot = slot;
        job.source = workPicture(slot);
        job.passOver = m_album.pictureUnreadable(slot);
        QString extension = QStringLiteral(".jpg");
        if (png == PngPictures::Keep && isPngFile(job.source)) {
            job.copy = true;
            extension = QStringLiteral(".png");
        }
        if (!job.copy && isGifFile(job.source)) {
            job.copy = true;
            extension = QStringLiteral(".gif");
        }
        job.file = slotDigits(slot) + extension;
        job.target = picturesFolder + QLatin1Char('/') + job.file;
        jobs.append(job);
    }
    return jobs;
}

// Runs on a worker thread: touches nothing but the two files of the job.
HtmlExport::PictureResult HtmlExport::writePicture(const PictureJob &job)
{
    PictureResult result;
    QByteArray bytes;
    if (job.passOver)
        return result;
    if (job.copy) {
        const std::optional<PictureInfo> info = probePicture(job.source, PictureRoute::Loader);
        QFile source(job.source);
        if (!info || !source.open(QIODevice::ReadOnly))
            return result;
        bytes = source.readAll();
        if (source.error() != QFileDevice::NoError)
            return result;
        result.size = info->size;
    } else if (const std::optional<PictureInfo> info = probePicture(job.source, PictureRoute::Loader);
               info && writtenInBands(*info)) {
        // Decoded whole, a photo of 200 megapixels would take 800 MB on every
        // core that exports one; band by band it takes a few megabytes besides
        // the bytes it encodes to. A picture to be turned keeps its pixels as
        // stored, with an EXIF orientation that browsers follow.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        switch (writeJpegInBands(job.source, info->orientation, buffer)) {
        case JpegBandsResult::Written:
            result.size = info->size;
            break;
        case JpegBandsResult::Unreadable:
            return result;
        case JpegBandsResult::WriteFailed:
            result.status = PictureResult::Status::WriteFailed;
            return result;
        }
    } else {
        // Full size, upright, in the colours the slot shows.
        const QImage image = decodePicture(job.source, PictureRoute::Loader, QSize());
        if (image.isNull())
            return result;
        result.size = image.size();
        // Encoded to memory first, so a failed encoding leaves no half file.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!writeJpeg(image, buffer)) {
            result.status = PictureResult::Status::WriteFailed;
            return result;
        }
    }
    result.status = writeFileReplacing(job.target, bytes) ? PictureResult::Status::Written
                                                          : PictureResult::Status::WriteFailed;
    return result;
}

} // namespace rumika
