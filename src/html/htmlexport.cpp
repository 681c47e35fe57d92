#include "html/htmlexport.h"

#include "album/album.h"
#include "html/htmlpage.h"
#include "html/jpegbands.h"
#include "pictures/picturefile.h"
#include "platform/files.h"
#include "platform/textcodec.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageWriter>
#include <QPainter>
#include <QProgressDialog>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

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
};

struct HtmlExport::PictureResult
{
    enum class Status { Written, Unreadable, WriteFailed };
    Status status = Status::Unreadable;
    QSize size; // the picture's pixel size as shown, upright
};

namespace {

const QString LineBreak = QStringLiteral("\r\n");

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

HtmlExport::HtmlExport(const Album &album, const QString &workFolder, const QString &desktopFolder,
                       Prompts &prompts, const QString &mainCaption, QWidget *progressParent)
    : m_album(album)
    , m_workFolder(workFolder)
    , m_desktopFolder(desktopFolder)
    , m_prompts(prompts)
    , m_mainCaption(mainCaption)
    , m_progressParent(progressParent)
{
}

bool HtmlExport::run(const QString &title, const QString &fileName)
{
    m_slotsWithoutPicture.clear();
    if (!checkNames(title, fileName))
        return false;

    // The folder named by the title, or the desktop itself for an empty title.
    const QString folder = title.isEmpty() ? QDir(m_desktopFolder).path() : QDir(m_desktopFolder).filePath(title);
    const QString picturesFolder = folder + QLatin1Char('/') + fileName + QStringLiteral(".files");
    const QString page = folder + QLatin1Char('/') + fileName + QStringLiteral(".htm");
    if (!makeFolders(title, folder, picturesFolder))
        return false;

    const QList<PictureJob> jobs = planPictures(picturesFolder);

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

    const QList<PictureResult> results = writePictures(jobs);
    QStringList failedFiles;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const PictureJob &job = jobs.at(i);
        switch (results.at(i).status) {
        case PictureResult::Status::Written:
            content.photoSlots.at(job.slot).pictureFile = job.file;
            content.photoSlots.at(job.slot).displaySize = htmlDisplaySize(results.at(i).size);
            break;
        case PictureResult::Status::Unreadable:
            m_slotsWithoutPicture.append(job.slot);
            break;
        case PictureResult::Status::WriteFailed:
            failedFiles.append(QDir::toNativeSeparators(job.target));
            break;
        }
    }

    bool replaced = false;
    if (!writeTextFile(page, htmlPageLines(content), &replaced)) {
        tell(QStringLiteral("htmファイルを作成できませんでした。") + LineBreak + QDir::toNativeSeparators(page),
             PromptIcon::Critical);
        return false;
    }
    if (!m_slotsWithoutPicture.isEmpty()) {
        QStringList places;
        for (int slot : std::as_const(m_slotsWithoutPicture))
            places.append(slotPlaceName(slot));
        tell(QStringLiteral("次の画像は読み込めなかったため、画像なしでhtmファイルを作成しました。") + LineBreak
                 + places.join(QStringLiteral("、")),
             PromptIcon::Warning);
    }
    if (replaced)
        tell(QStringLiteral("htmファイルに書けない文字があったため、「?」に置き換えました。"),
             PromptIcon::Information);
    if (!failedFiles.isEmpty()) {
        tell(QStringLiteral("次の画像ファイルを書き込めませんでした。") + LineBreak + failedFiles.join(LineBreak),
             PromptIcon::Critical);
        return false;
    }

    tell(QStringLiteral("デスクトップに ") + title + QStringLiteral(" フォルダを作成し、htmファイルを作成しました"),
         PromptIcon::None);
    return true;
}

bool HtmlExport::checkNames(const QString &title, const QString &fileName) const
{
    const QString hint = QStringLiteral("「\\」「/」や制御文字を含まない名前を入力して下さい（「.」「..」も使えません）。");
    if (!isSafeName(title)) {
        tell(QStringLiteral("この全体タイトルはフォルダ名に使えません。") + LineBreak + hint, PromptIcon::Warning);
        return false;
    }
    if (!isSafeName(fileName)) {
        tell(QStringLiteral("このファイル名は使えません。") + LineBreak + hint, PromptIcon::Warning);
        return false;
    }
    return true;
}

bool HtmlExport::makeFolders(const QString &title, const QString &folder, const QString &picturesFolder) const
{
    const QDir desktop(m_desktopFolder);
    const QFileInfo folderInfo(folder);
    if (folderInfo.exists() && !folderInfo.isDir()) {
        tell(QStringLiteral("デスクトップに「") + title
                 + QStringLiteral("」という名前のファイルがあるため、フォルダを作成できません。"),
             PromptIcon::Warning);
        return false;
    }
    if (!folderInfo.isDir()
        && !(QDir().mkpath(desktop.path()) && (title.isEmpty() || desktop.mkdir(title)))) {
        tell(QStringLiteral("フォルダを作成できませんでした。") + LineBreak + QDir::toNativeSeparators(folder),
             PromptIcon::Warning);
        return false;
    }

    // The pictures folder is made only when the album has a picture.
    bool anyPicture = false;
    for (int slot = 0; slot < SlotCount; ++slot)
        anyPicture = anyPicture || m_album.hasPicture(slot);
    const QFileInfo picturesInfo(picturesFolder);
    if (anyPicture && !picturesInfo.isDir()
        && (picturesInfo.exists() || !QDir(folder).mkdir(picturesInfo.fileName()))) {
        tell(QStringLiteral("画像を入れるフォルダを作成できませんでした。") + LineBreak
                 + QDir::toNativeSeparators(picturesFolder),
             PromptIcon::Warning);
        return false;
    }
    return true;
}

QList<HtmlExport::PictureJob> HtmlExport::planPictures(const QString &picturesFolder) const
{
    // What is written for each slot is settled first, in slot order, so that
    // the PNG question comes at the first PNG picture and before any encoding.
    enum class PngChoice { NotAsked, Keep, Convert };
    PngChoice pngChoice = PngChoice::NotAsked;
    QList<PictureJob> jobs;
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (!m_album.hasPicture(slot))
            continue;
        PictureJob job;
        job.slot = slot;
        job.source = m_workFolder + QLatin1Char('/') + slotDigits(slot);
        QString extension = QStringLiteral(".jpg");
        if (isPngFile(job.source)) {
            if (pngChoice == PngChoice::NotAsked) {
                const PromptAnswer answer = m_prompts.ask(
                    {QStringLiteral("このdevaにはpng形式のファイルが含まれています") + LineBreak
                         + QStringLiteral("png形式のままでhtmに組み込みますか？"),
                     PromptIcon::None, PromptButtons::YesNo, PromptAnswer::Yes, m_mainCaption});
                pngChoice = answer == PromptAnswer::Yes ? PngChoice::Keep : PngChoice::Convert;
            }
            if (pngChoice == PngChoice::Keep) {
                job.copy = true;
                extension = QStringLiteral(".png");
            }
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

QList<HtmlExport::PictureResult> HtmlExport::writePictures(const QList<PictureJob> &jobs) const
{
    if (jobs.isEmpty())
        return {};

    QProgressDialog progress(m_progressParent);
    progress.setWindowTitle(m_mainCaption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    progress.setRange(0, int(jobs.size()));
    const auto showCount = [&progress, total = jobs.size()](int done) {
        progress.setLabelText(QStringLiteral("画像を作成しています… %1 / %2").arg(done).arg(total));
        progress.setValue(done);
    };
    showCount(0);

    // Decoding and encoding run on every core; this thread keeps the windows
    // painted and counts the pictures done. The results come back in slot order.
    // The pictures get a pool of their own: Qt's painting hands large fills and
    // image scaling to the global pool and waits for them, so with every global
    // thread busy for seconds on a photo the window and the progress dialog
    // would freeze until the last picture was done.
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    QFutureWatcher<PictureResult> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, &progress, showCount);
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::mapped(&pool, jobs, &HtmlExport::writePicture));
    if (!watcher.isFinished())
        loop.exec();
    watcher.waitForFinished();
    return watcher.future().results();
}

// Runs on a worker thread: touches nothing but the two files of the job.
HtmlExport::PictureResult HtmlExport::writePicture(const PictureJob &job)
{
    PictureResult result;
    QByteArray bytes;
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
        // Full size, upright as the slot shows it.
        QImage image = decodePicture(job.source, PictureRoute::Loader, QSize());
        if (image.isNull())
            return result;
        // JPEG has no transparency: transparent parts are shown on white.
        if (image.hasAlphaChannel()) {
            QImage onWhite(image.size(), QImage::Format_RGB32);
            onWhite.fill(Qt::white);
            QPainter painter(&onWhite);
            painter.drawImage(0, 0, image);
            painter.end();
            image = onWhite;
        }
        result.size = image.size();
        // Encoded to memory first, so a failed encoding leaves no half file.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(100);
        if (!writer.write(image)) {
            result.status = PictureResult::Status::WriteFailed;
            return result;
        }
    }
    result.status = writeFileReplacing(job.target, bytes) ? PictureResult::Status::Written
                                                      : PictureResult::Status::WriteFailed;
    return result;
}

void HtmlExport::tell(const QString &text, PromptIcon icon) const
{
    m_prompts.ask({text, icon, PromptButtons::Ok, PromptAnswer::Ok, m_mainCaption});
}

} // namespace rumika
