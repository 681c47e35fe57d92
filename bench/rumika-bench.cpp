// rumika-bench: times the program's heavy work on real photos, each scenario
// beside the limit it is held to — what the picture codec alone needs for the
// same files — measured in the same run, so the ratio says how much the program
// adds and is comparable across machines.
//
//   rumika-bench [PHOTO FOLDER] [--heic] [--runs N] [--only NAME[,NAME…]]
//
// The photo folder is the one scripts/make-photo-set.sh makes (photo-01.jpg …
// photo-30.jpg), or with --heic the one scripts/make-heic-photo-set.sh makes
// (photo-01.heic … photo-30.heic, 12-megapixel photos as an iPhone stores
// them). Every scenario runs on the real main window on the offscreen
// platform, in a temporary home folder; each figure is the median of N runs
// (3 by default), program and limit taking turns so a change in the machine's
// load hits both alike.
//
// With --heic the limits decode with libheif alone, as little as gives the
// program's result: the embedded thumbnail where it covers the size asked,
// else the whole picture with its tiles on every core, its planes put into
// one picture once, each block of 2, 4 or 8 pixels a side averaged where the
// size asked allows (the decode scale the program needs), its colours
// converted from its profile to sRGB, as the result is. The opening's limit
// gives each file a second name, as the opening does, instead of a copy; the
// export's encodes with the export's own JPEG encoder (quality 100, colours at
// every pixel), the JPEG work the result needs.
//
//   scenario (--only name)   the program                  its limit, with QImageReader/Writer
//   import                   a drop on a slot, until      decoding the photo at slot size,
//                            the slot has painted it      plus copying the file
//   load                     AlbumStore::load of the      decoding the thirty at slot size on
//                            thirty, window painted       every core, plus copying them
//   save                     AlbumStore::save             copying the thirty files
//   export                   HtmlExport::run              decoding the thirty and encoding them
//                                                         at quality 100 on every core
//   print                    the album delivered to the   decoding the thirty at 360 ppi of
//                            test queue, else a PDF file  their printed size on every core
//   startup                  the rumika program with     a bare Qt Widgets window started
//                            the album until its window  the same way until it is shown
//                            is shown
//   memory                   peak resident size of a fresh process with the thirty loaded

#include "recordinglauncher.h"
#include "scriptedprompts.h"
#include "findwidget.h"
#include "album/albumeditor.h"
#include "heiffixtures.h"
#include "album/album.h"
#include "album/albumfile.h"
#include "album/albumstore.h"
#include "album/pictureloading.h"
#include "album/workfiles.h"
#include "app/mainwindow.h"
#include "app/pagesheet.h"
#include "app/pictureprogress.h"
#include "html/htmlexport.h"
#include "html/jpegbands.h"
#include "pictures/fit.h"
#include "app/slotactions.h"
#include "app/slotframe.h"
#include "pictures/slotgeometry.h"
#include "platform/launcher.h"
#include "platform/prompts.h"
#include "print/printdelivery.h"
#include "print/printercanvas.h"
#include "print/printjob.h"
#include "print/printoptions.h"
#include "testhome.h"
#include "userinput.h"

#include <QApplication>
#include <QColorSpace>
#include <QPainter>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QMutex>
#include <QPrinter>
#include <sys/resource.h>
#include <unistd.h>
#include <QProcess>
#include <QScopeGuard>
#include <QProgressDialog>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QtConcurrent/QtConcurrentMap>

#include <libheif/heif.h>

#include <algorithm>
#include <numeric>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rumika::bench {

namespace {

constexpr int PhotoCount = 30;
// The photo set: camera JPEGs, or with --heic a phone's HEIC photos.
bool heicPhotos = false;
const QString AlbumName = QStringLiteral("bench-album");

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Also called from the limits' worker threads, when something fails there.
void note(const QString &text)
{
    static QMutex lock;
    const QMutexLocker locked(&lock);
    out() << text << Qt::endl;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

QString photoPath(const QString &folder, int n)
{
    return QStringLiteral("%1/photo-%2.%3")
        .arg(folder)
        .arg(n, 2, 10, QLatin1Char('0'))
        .arg(heicPhotos ? QStringLiteral("heic") : QStringLiteral("jpg"));
}

QString firstLineOf(const QString &path, const QString &prefix)
{
    // Files under /proc claim a size of 0, so they are read to their end
    // rather than to their size.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            return line.trimmed();
    }
    return {};
}

// Kilobytes of a "VmXxx:" line of /proc/self/status.
qint64 statusKb(const QString &field)
{
    const QString line = firstLineOf(QStringLiteral("/proc/self/status"), field + QLatin1Char(':'));
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.size() >= 2 ? words.at(1).toLongLong() : -1;
}

// Starts a new count of the process's peak resident size (VmHWM).
void resetPeakMemory()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// A home folder of its own for the program while the benchmark runs, as a
// user's first start would find it: data, work and desktop folders are made
// fresh inside it and vanish with it.
class BenchHome
{
public:
    BenchHome() { QDir().mkpath(m_home.file(QStringLiteral("scratch"))); }
    QString path() const { return m_home.path(); }
    // A folder for the limits' own output, emptied before each use.
    QString scratch(const QString &name) const
    {
        const QString folder = m_home.path() + "/scratch/" + name;
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        return folder;
    }

private:
    rumika::test::TestHome m_home;
};

// The real main window with prompts that answer by script and a launcher that
// starts nothing, as the program's own tests build it.
class BenchWindow
{
public:
    explicit BenchWindow(const BenchHome &home)
    {
        Environment env;
        env.programFolder = home.path() + QStringLiteral("/programs/rumika");
        QDir().mkpath(env.programFolder);
        env.prompts = &m_prompts;
        env.launcher = &m_launcher;
        m_window = std::make_unique<MainWindow>(env);
        m_window->resize(1000, 800);
        m_window->show();
        QElapsedTimer waited;
        waited.start();
        // Exposed, and its pages out of view built after the first paint.
        while (!(m_window->windowHandle() && m_window->windowHandle()->isExposed()
                 && m_window->findChild<QWidget *>(QStringLiteral("sheet%1").arg(PageCount - 1)))
               && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
    }

    MainWindow &window() { return *m_window; }
    Album &album() { return m_window->album(); }
    ScriptedPrompts &prompts() { return m_prompts; }
    QString workFolder() const { return m_window->folders().workFolder; }
    QString dataFolder() const { return m_window->folders().dataFolder; }
    SlotFrame *frame(int slot) const { return rumika::test::widget<SlotFrame>(*m_window, "slotFrame", slot); }
    // Lets every queued event and paint through and paints the window now.
    void settle()
    {
        QCoreApplication::processEvents();
        m_window->repaint();
    }
    // Reports prompts nobody expected; the figures are then suspect.
    void checkPrompts(const QString &scenario)
    {
        for (const Prompt &p : m_prompts.unexpected())
            note(QStringLiteral("  ! %1: unexpected message: %2").arg(scenario, p.text));
        m_prompts.clear();
    }

private:
    ScriptedPrompts m_prompts;
    RecordingLauncher m_launcher;
    std::unique_ptr<MainWindow> m_window;
};

// ---- the limits: the codec alone, on the same files -------------------------

// The header size, stored orientation and whether the picture stands turned.
struct Stored
{
    QSize size;
    bool quarterTurn = false;
};

// A HEIF file opened by libheif, and its primary picture, upright.
struct HeifFile
{
    explicit HeifFile(const QString &path)
        : context(heif_context_alloc())
    {
        if (heif_context_read_from_file(context, QFile::encodeName(path).constData(), nullptr).code
            == heif_error_Ok)
            heif_context_get_primary_image_handle(context, &primary);
    }
    ~HeifFile()
    {
        if (primary)
            heif_image_handle_release(primary);
        heif_context_free(context);
    }
    HeifFile(const HeifFile &) = delete;
    HeifFile &operator=(const HeifFile &) = delete;
    QSize size() const
    {
        return primary ? QSize(heif_image_handle_get_width(primary), heif_image_handle_get_height(primary))
                       : QSize();
    }

    heif_context *context;
    heif_image_handle *primary = nullptr;
};

Stored storedOf(const QString &path)
{
    // libheif gives the size upright: the container's turn is part of decoding.
    if (heicPhotos)
        return {HeifFile(path).size(), false};
    QImageReader reader(path);
    return {reader.size(), reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)};
}

QSize fittedSize(QSize bound, QSize natural)
{
    const QSizeF fitted = fitPicture(QSizeF(bound), QSizeF(natural)).size();
    return QSize(std::max(1, qRound(fitted.width())), std::max(1, qRound(fitted.height())));
}

// libheif alone: the smallest embedded thumbnail that covers the size asked,
// else the whole picture, its tiles decoded on every core; then scaled
// smoothly to the fit, as QImageReader scales.
QImage decodeHeifFitted(const QString &path, QSize bound)
{
    HeifFile file(path);
    if (!file.primary)
        return {};
    const QSize natural = file.size();
    const QSize target = bound.isEmpty() ? natural : fittedSize(bound, natural);
    heif_image_handle *chosen = file.primary;
    heif_image_handle *thumbnail = nullptr;
    if (target != natural) {
        const int count = heif_image_handle_get_number_of_thumbnails(file.primary);
        std::vector<heif_item_id> ids(static_cast<size_t>(std::max(count, 0)));
        heif_image_handle_get_list_of_thumbnail_IDs(file.primary, ids.data(), count);
        for (heif_item_id id : ids) {
            heif_image_handle *candidate = nullptr;
            if (heif_image_handle_get_thumbnail(file.primary, id, &candidate).code != heif_error_Ok)
                continue;
            if (heif_image_handle_get_width(candidate) >= target.width()
                && heif_image_handle_get_height(candidate) >= target.height()) {
                if (thumbnail)
                    heif_image_handle_release(thumbnail);
                thumbnail = candidate;
                chosen = candidate;
            } else {
                heif_image_handle_release(candidate);
            }
        }
    }
    heif_context_set_max_decoding_threads(file.context, QThread::idealThreadCount());
    heif_image *decoded = nullptr;
    const heif_error error =
        heif_decode_image(chosen, &decoded, heif_colorspace_RGB, heif_chroma_444, nullptr);
    const std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle *)> thumbnailOwned(
        thumbnail, heif_image_handle_release);
    if (error.code != heif_error_Ok)
        return {};
    // The planes into one picture in the format the program draws and encodes,
    // once: whole, or with each 2 × 2, 4 × 4 or 8 × 8 block averaged where the
    // picture stays at least the size asked, the decode scale it needs.
    const QSize size(heif_image_get_width(decoded, heif_channel_R),
                     heif_image_get_height(decoded, heif_channel_R));
    int factor = 1;
    while (factor < 8 && size.width() / (factor * 2) >= target.width()
           && size.height() / (factor * 2) >= target.height())
        factor *= 2;
    const uint8_t *planes[3] = {};
    int strides[3] = {};
    const heif_channel channels[] = {heif_channel_R, heif_channel_G, heif_channel_B};
    for (int c = 0; c < 3; ++c)
        planes[c] = heif_image_get_plane_readonly(decoded, channels[c], &strides[c]);
    QImage image((size.width() + factor - 1) / factor, (size.height() + factor - 1) / factor,
                 QImage::Format_RGB32);
    std::vector<quint32> sums(size_t(image.width()) * 3);
    for (int oy = 0; oy < image.height(); ++oy) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(oy));
        if (factor == 1) {
            for (int x = 0; x < size.width(); ++x)
                line[x] =
                    qRgb(planes[0][qsizetype(oy) * strides[0] + x], planes[1][qsizetype(oy) * strides[1] + x],
                         planes[2][qsizetype(oy) * strides[2] + x]);
            continue;
        }
        std::fill(sums.begin(), sums.end(), 0);
        const int y1 = std::min((oy + 1) * factor, size.height());
        for (int y = oy * factor; y < y1; ++y)
            for (int c = 0; c < 3; ++c)
                for (int x = 0; x < size.width(); ++x)
                    sums[size_t(x / factor) * 3 + size_t(c)] += planes[c][qsizetype(y) * strides[c] + x];
        for (int ox = 0; ox < image.width(); ++ox) {
            const quint32 n =
                quint32((std::min((ox + 1) * factor, size.width()) - ox * factor) * (y1 - oy * factor));
            line[ox] = qRgb(int(sums[size_t(ox) * 3] / n), int(sums[size_t(ox) * 3 + 1] / n),
                            int(sums[size_t(ox) * 3 + 2] / n));
        }
    }
    heif_image_release(decoded);
    // The result is in sRGB: the colours of the picture's profile converted
    // once, at the decode scale.
    QByteArray icc(qsizetype(heif_image_handle_get_raw_color_profile_size(chosen)), '\0');
    if (!icc.isEmpty() && heif_image_handle_get_raw_color_profile(chosen, icc.data()).code == heif_error_Ok) {
        image.setColorSpace(QColorSpace::fromIccProfile(icc));
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    return image.size() == target ? image
                                  : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Decodes upright at the pixel size that fits inside `bound` (empty: full size),
// with the decoder's own scaled decoding, as QImageReader does it.
QImage decodeFitted(const QString &path, QSize bound)
{
    if (heicPhotos)
        return decodeHeifFitted(path, bound);
    const Stored stored = storedOf(path);
    const QSize natural = stored.quarterTurn ? stored.size.transposed() : stored.size;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!bound.isEmpty()) {
        const QSize target = fittedSize(bound, natural);
        if (target != natural)
            reader.setScaledSize(stored.quarterTurn ? target.transposed() : target);
    }
    return reader.read();
}

QSize uprightSize(const QString &path)
{
    const Stored stored = storedOf(path);
    return stored.quarterTurn ? stored.size.transposed() : stored.size;
}

bool plainCopy(const QString &from, const QString &to)
{
    // The least a copy that outlives a power cut can do, as the program's
    // copies do: the kernel moves the bytes, none pass through this process,
    // and the file is synced.
    QFile::remove(to);
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    for (qint64 left = source.size(); left > 0;) {
        const ssize_t moved =
            ::copy_file_range(source.handle(), nullptr, target.handle(), nullptr, size_t(left), 0);
        if (moved <= 0)
            return false;
        left -= moved;
    }
    return ::fsync(target.handle()) == 0;
}

// Work on each of the thirty photos on both cores, in milliseconds. For the
// phone set whichever of two ways is quicker here: two photos at a time, or
// one after the other with each photo's tiles decoded on both cores (libheif's
// own threads, which the program uses). Both give the same pictures.
double onBothCores(const std::function<void(int)> &work)
{
    std::vector<int> indices(PhotoCount);
    std::iota(indices.begin(), indices.end(), 0);
    const double side = timeMs([&] { QtConcurrent::blockingMap(indices, work); });
    if (!heicPhotos)
        return side;
    const double inTurn = timeMs([&] {
        for (int i : indices)
            work(i);
    });
    return std::min(side, inTurn);
}

// A second name of the file, as an album's opening gives each stored picture
// its work picture's name.
bool secondName(const QString &from, const QString &to)
{
    QFile::remove(to);
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// ---- reporting ---------------------------------------------------------------

struct Row
{
    QString scenario;
    QString program;
    QString limit;
    QString ratio;
    QString goal;
    QString verdict;
    QString memory; // the process's peak resident size while the program part ran
};

QString ms(double value)
{
    return value >= 10000 ? QStringLiteral("%1 s").arg(value / 1000, 0, 'f', 2)
                          : QStringLiteral("%1 ms").arg(value, 0, 'f', value < 100 ? 1 : 0);
}

Row timedRow(const QString &scenario, const std::vector<double> &program, const std::vector<double> &limit,
             double goal, qint64 peakKb)
{
    const double p = median(program);
    const double l = median(limit);
    const double ratio = l > 0 ? p / l : 0;
    return {scenario,
            ms(p),
            ms(l),
            QStringLiteral("%1").arg(ratio, 0, 'f', 2),
            QStringLiteral("≤ %1 ×").arg(goal, 0, 'f', 2),
            ratio <= goal ? QStringLiteral("met") : QStringLiteral("MISSED"),
            QStringLiteral("%1 MB").arg(peakKb / 1024)};
}

void printTable(const QList<Row> &rows)
{
    const QStringList heads = {QStringLiteral("scenario"), QStringLiteral("program"), QStringLiteral("limit"),
                               QStringLiteral("ratio"),    QStringLiteral("goal"),    QStringLiteral(""),
                               QStringLiteral("peak RSS")};
    QList<QStringList> cells;
    for (const Row &r : rows)
        cells.append({r.scenario, r.program, r.limit, r.ratio, r.goal, r.verdict, r.memory});
    std::vector<int> widths(heads.size());
    for (int c = 0; c < heads.size(); ++c) {
        widths[c] = int(heads[c].size());
        for (const QStringList &row : cells)
            widths[c] = std::max(widths[c], int(row[c].size()));
    }
    const auto line = [&](const QStringList &row) {
        QString text;
        for (int c = 0; c < row.size(); ++c)
            text += (c == 0 ? row[c].leftJustified(widths[c]) : row[c].rightJustified(widths[c])) + "  ";
        note(text.trimmed().prepend(QStringLiteral("| ")));
    };
    line(heads);
    QString rule;
    for (int w : widths)
        rule += QString(w, QLatin1Char('-')) + "  ";
    note(QStringLiteral("| ") + rule.trimmed());
    for (const QStringList &row : cells)
        line(row);
}

QString cpuModel()
{
    const QString line = firstLineOf(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"));
    return line.section(QLatin1Char(':'), 1).trimmed();
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// ---- the scenarios -------------------------------------------------------------

class Bench
{
public:
    Bench(const QString &photos, int runs, const QStringList &only)
        : m_photos(photos)
        , m_runs(runs)
        , m_only(only)
    {
    }

    int run();

private:
    bool wanted(const QString &name) const { return m_only.isEmpty() || m_only.contains(name); }
    void fillAlbum();
    void importPhoto();
    void loadAlbum();
    void saveAlbum();
    void exportAlbum();
    void printAlbum();
    void startUp();
    void history();
    void peakMemory();
    QStringList workPictures() const;
    // Times the program's part of a scenario and notes the peak memory it took.
    double timeProgram(const std::function<void()> &work);
    Row row(const QString &scenario, const std::vector<double> &program, const std::vector<double> &limit,
            double goal);
    void memoryRow(const QString &scenario, qint64 peakKb, int goalMb);

    QString m_photos;
    int m_runs;
    QStringList m_only;
    BenchHome m_home;
    std::unique_ptr<BenchWindow> m_bench;
    QList<Row> m_rows;
    qint64 m_peakKb = 0;
};

double Bench::timeProgram(const std::function<void()> &work)
{
    resetPeakMemory();
    const double elapsed = timeMs(work);
    m_peakKb = std::max(m_peakKb, statusKb(QStringLiteral("VmHWM")));
    return elapsed;
}

Row Bench::row(const QString &scenario, const std::vector<double> &program, const std::vector<double> &limit,
               double goal)
{
    const Row r = timedRow(scenario, program, limit, goal, m_peakKb);
    m_peakKb = 0;
    return r;
}

void Bench::memoryRow(const QString &scenario, qint64 peakKb, int goalMb)
{
    const double mb = peakKb / 1024.0;
    m_rows.append({scenario, QStringLiteral("%1 MB").arg(mb, 0, 'f', 0), QString(), QString(),
                   QStringLiteral("< %1 MB").arg(goalMb),
                   mb < goalMb ? QStringLiteral("met") : QStringLiteral("MISSED"), QString()});
}

// The album of the thirty photos, slot n - 1 holding photo n, saved under
// AlbumName: the starting point of load, save, export and print.
void Bench::fillAlbum()
{
    // Straight through the album's owner, as the window's drops go.
    AlbumEditor &editor = m_bench->window().editor();
    for (int s = 0; s < PhotoCount; ++s) {
        if (editor.importPicture(s, photoPath(m_photos, s + 1), ImportComment::DateTaken).outcome
            != ImportReport::Outcome::Imported)
            note(QStringLiteral("  ! photo %1 could not be imported").arg(s + 1));
    }
    m_bench->album().setName(AlbumName);
    if (!m_bench->window().store().exists(AlbumName))
        m_bench->window().store().save();
    m_bench->settle();
    m_bench->checkPrompts(QStringLiteral("album set-up"));
}

QStringList Bench::workPictures() const
{
    QStringList files;
    for (int s = 0; s < PhotoCount; ++s)
        files.append(workPicturePath(m_bench->workFolder(), s));
    return files;
}

void Bench::importPhoto()
{
    const QString photo = photoPath(m_photos, 1);
    const int slot = 4; // the middle slot of the second page, shown beside the first
    rumika::test::widget<QScrollBar>(m_bench->window(), "horizontalBar")->setValue(pageOfSlot(slot));
    m_bench->settle();
    SlotFrame *frame = m_bench->frame(slot);
    const QString scratch = m_home.scratch(QStringLiteral("import"));
    const qreal dpr = m_bench->window().devicePixelRatioF();

    std::vector<double> program, limit;
    for (int i = 0; i < m_runs; ++i) {
        m_bench->album().clearPicture(slot);
        m_bench->settle();
        bool shown = false;
        program.push_back(timeProgram([&] {
            rumika::test::dropFiles(frame, {photo});
            shown = frame->showsPicture();
            frame->repaint();
        }));
        if (!shown)
            note(QStringLiteral("  ! import: the slot does not show the photo"));

        limit.push_back(timeMs([&] {
            const QImage image = decodeFitted(photo, slotDecodeBound(uprightSize(photo), dpr));
            if (image.isNull() || !plainCopy(photo, scratch + "/copy"))
                note(QStringLiteral("  ! import limit failed"));
        }));
    }
    m_bench->checkPrompts(QStringLiteral("import"));
    m_rows.append(row(QStringLiteral("import one photo (drop)"), program, limit, heicPhotos ? 1.2 : 1.3));
}

void Bench::loadAlbum()
{
    const QString stored = m_bench->window().store().albumFilesFolder(AlbumName);
    const qreal dpr = m_bench->window().devicePixelRatioF();
    QStringList files;
    for (int s = 0; s < PhotoCount; ++s)
        files.append(stored + '/' + slotFileName(s));
    const QString thumbnails = QDir::homePath() + QStringLiteral("/.cache/thumbnails");

    // An open returns with the album whole and the slots framed; the pictures
    // in view come first, the rest behind. The figures: the open itself, the
    // three pictures of the page in view, all thirty; and all thirty again
    // with the desktop's thumbnails written by the first opening.
    std::vector<double> returned, inView, program, again, limit;
    for (int i = 0; i < m_runs; ++i) {
        const QString scratch = m_home.scratch(QStringLiteral("load")); // see saveAlbum
        QDir(thumbnails).removeRecursively();
        for (bool warm : {false, true}) {
            m_bench->album().setName(AlbumName);
            const int page =
                m_bench->window().findChild<QScrollBar *>(QStringLiteral("horizontalBar"))->value();
            QElapsedTimer clock;
            double pageDone = -1;
            const QMetaObject::Connection arrival =
                QObject::connect(&m_bench->album(), &Album::pictureChanged, [&](int slot) {
                    bool all = true;
                    for (int k = 0; k < SlotsPerPage; ++k)
                        all = all && !m_bench->album().picture(page * SlotsPerPage + k).isNull();
                    if (all && pageDone < 0 && slot / SlotsPerPage == page)
                        pageDone = clock.nsecsElapsed() / 1e6;
                });
            clock.start();
            m_bench->window().store().load();
            const double opened = clock.nsecsElapsed() / 1e6;
            m_bench->window().store().loading().waitForPictures();
            m_bench->settle();
            const double all = clock.nsecsElapsed() / 1e6;
            QObject::disconnect(arrival);
            // An album opens a second time once its thumbnails are written.
            m_bench->window().store().loading().waitForPictures(PictureLoading::Wait::ThumbnailsToo);
            if (warm) {
                again.push_back(all);
            } else {
                returned.push_back(opened);
                inView.push_back(pageDone);
                program.push_back(all);
            }
            int shown = 0;
            for (int s = 0; s < PhotoCount; ++s)
                shown += m_bench->frame(s)->showsPicture() && !m_bench->album().picture(s).isNull() ? 1 : 0;
            if (shown != PhotoCount)
                note(QStringLiteral("  ! load: %1 of %2 slots show their photo").arg(shown).arg(PhotoCount));
        }

        limit.push_back(timeMs([&] {
            QtConcurrent::blockingMap(files, [&](const QString &file) {
                const QImage image = decodeFitted(file, slotDecodeBound(uprightSize(file), dpr));
                // The phone set's limit makes a second name, as the opening
                // does; the camera set's copies, as it always has.
                const QString target = scratch + '/' + QFileInfo(file).fileName();
                if (image.isNull() || !(heicPhotos ? secondName(file, target) : plainCopy(file, target)))
                    note(QStringLiteral("  ! load limit failed"));
            });
        }));
    }
    m_bench->checkPrompts(QStringLiteral("load"));
    m_rows.append(row(QStringLiteral("open 30 photos: all in"), program, limit, heicPhotos ? 1.2 : 1.1));
    const auto goal = [&](const QString &scenario, double figure, double bound) {
        m_rows.append({scenario, ms(figure), QString(), QString(), QStringLiteral("< %1 ms").arg(bound),
                       figure < bound ? QStringLiteral("met") : QStringLiteral("MISSED"), QString()});
    };
    goal(QStringLiteral("open 30 photos: album there"), median(returned), 300);
    // A phone's photos come from their embedded thumbnails: the page in view
    // within 0.3 s of the window.
    goal(QStringLiteral("open 30 photos: page in view"), median(inView), heicPhotos ? 300 : 600);
    goal(QStringLiteral("open again (thumbnails): all in"), median(again), 300);
}

void Bench::saveAlbum()
{
    const QStringList files = workPictures();
    std::vector<double> program, limit;
    for (int i = 0; i < m_runs; ++i) {
        // The last run's files go first, on both sides: the memory they free
        // serves the next writer, and a writer that found none free would pay
        // for fresh memory (on a virtual machine a large cost) that the other
        // does not.
        const QString scratch = m_home.scratch(QStringLiteral("save"));
        // A new name each time, so no overwrite question comes between.
        const QString name = QStringLiteral("bench-save-%1").arg(i);
        m_bench->album().setName(name);
        SaveReport report;
        program.push_back(timeProgram([&] { report = m_bench->window().store().save(); }));
        if (report.outcome != SaveReport::Outcome::Saved)
            note(QStringLiteral("  ! save failed"));
        m_bench->window().store().remove(name);

        limit.push_back(timeMs([&] {
            for (const QString &file : files) {
                if (!plainCopy(file, scratch + '/' + QFileInfo(file).fileName()))
                    note(QStringLiteral("  ! save limit failed"));
            }
        }));
    }
    m_bench->album().setName(AlbumName);
    m_bench->checkPrompts(QStringLiteral("save"));
    m_rows.append(row(QStringLiteral("save 30 photos"), program, limit, 2.0));
}

void Bench::exportAlbum()
{
    const QStringList files = workPictures();
    const QString desktop = m_home.path() + QStringLiteral("/Desktop");
    std::vector<double> program, limit;
    double longestGap = 0;
    int ticks = 0;
    int ticksWithProgress = 0;
    for (int i = 0; i < m_runs; ++i) {
        const QString scratch = m_home.scratch(QStringLiteral("export")); // see saveAlbum
        const QString title = QStringLiteral("bench-export-%1").arg(i);
        HtmlExport job(m_bench->album(), m_bench->workFolder(), desktop);
        // The window's own progress display, as the toolbar's export shows it.
        PictureProgress progress(&m_bench->window(), m_bench->window().caption());

        // While the export runs, a timer on this thread notes how long the event
        // loop was kept waiting and whether the progress dialog was up.
        QElapsedTimer sinceTick;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            longestGap = std::max(longestGap, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
            ++ticks;
            auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible())
                ++ticksWithProgress;
        });
        bool written = false;
        program.push_back(timeProgram([&] {
            sinceTick.start();
            watch.start();
            const ExportReport report =
                job.run(title, QStringLiteral("album"), PngPictures::Convert, &progress);
            written = report.outcome == ExportReport::Outcome::Exported;
            watch.stop();
        }));
        const int pictures =
            int(QDir(desktop + '/' + title + QStringLiteral("/album.files")).entryList(QDir::Files).size());
        if (!written || pictures != PhotoCount)
            note(QStringLiteral("  ! export wrote %1 of %2 pictures").arg(pictures).arg(PhotoCount));
        QDir(desktop + '/' + title).removeRecursively();
        m_bench->checkPrompts(QStringLiteral("export"));

        limit.push_back(onBothCores([&](int s) {
            const QString &file = files[s];
            const QImage image = decodeFitted(file, QSize());
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            // The phone set's JPEG work is the export's own (quality 100,
            // colours at every pixel); the camera set's, Qt's writer.
            bool encoded = false;
            if (heicPhotos) {
                encoded = writeJpeg(image, buffer);
            } else {
                QImageWriter writer(&buffer, "jpeg");
                writer.setQuality(100);
                encoded = writer.write(image);
            }
            QFile target(scratch + '/' + QFileInfo(file).fileName() + QStringLiteral(".jpg"));
            if (image.isNull() || !encoded || !target.open(QIODevice::WriteOnly)
                || target.write(bytes) != bytes.size())
                note(QStringLiteral("  ! export limit failed"));
        }));
    }
    const qint64 exportPeakKb = m_peakKb;
    m_rows.append(row(QStringLiteral("export 30 photos to HTML"), program, limit, heicPhotos ? 1.2 : 1.15));
    if (heicPhotos)
        memoryRow(QStringLiteral("export: process peak"), exportPeakKb, 250);
    note(QStringLiteral(
             "  export: progress dialog up in %1 of %2 event-loop turns; longest wait of the event loop %3")
             .arg(ticksWithProgress)
             .arg(ticks)
             .arg(ms(longestGap)));
}

void Bench::printAlbum()
{
    const QStringList files = workPictures();
    const QString scratch = m_home.scratch(QStringLiteral("print"));

    // The decode size of each picture on paper: twice its place in the slot, at
    // 360 pixels an inch (the PDF printer's own 1200 dpi is for texts and lines),
    // never beyond its own size.
    constexpr double PicturePpi = 360;
    std::vector<QSize> bounds;
    for (const QString &file : files) {
        const QSize natural = uprightSize(file);
        const QRectF place = slotPictureRectMm(natural);
        const double widthMm = 2 * place.width();
        const double heightMm = widthMm * natural.height() / natural.width();
        const QSize needed(int(std::ceil(widthMm * PicturePpi / 25.4)),
                           int(std::ceil(heightMm * PicturePpi / 25.4)));
        bounds.push_back(needed.boundedTo(natural));
    }

    // Printing goes to the test print server's queue when one runs (handed over
    // when the server has the job), else to a PDF file, the way the print dialog's
    // "PDFファイルに保存" writes it.
    const QString queue = qEnvironmentVariable("RUMIKA_CUPS_PRINTER");
    const auto deliver = [&](const QString &pdf, long long copies) {
        PrintTarget target;
        target.printer = queue;
        target.pdfFile = pdf;
        target.title = QStringLiteral("rumika-bench");
        PrintOptions options;
        options.copies = copies;
        const PrintReport report = deliverAlbum(m_bench->album(), target, options, m_bench->workFolder(),
                                                m_bench->window().currentPage());
        if (report.delivery != PrintReport::Delivery::Delivered)
            note(QStringLiteral("  ! print was not delivered (%1)").arg(int(report.delivery)));
    };

    // The server converts each job on the same cores: the next run starts once
    // it has finished the last one, so no run pays for another's copies.
    const auto waitForIdleQueue = [&] {
        for (int tries = 0; !queue.isEmpty() && tries < 600; ++tries) {
            QProcess lpstat;
            lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue});
            if (!lpstat.waitForFinished(10000) || lpstat.readAllStandardOutput().trimmed().isEmpty())
                return;
            QThread::msleep(100);
        }
    };

    std::vector<double> program, threeCopies, limitBoth;
    qint64 pdfSize = 0;
    for (int i = 0; i < m_runs; ++i) {
        const QString pdf = scratch + QStringLiteral("/album-%1.pdf").arg(i);
        waitForIdleQueue();
        program.push_back(timeProgram([&] { deliver(pdf, 1); }));
        if (queue.isEmpty()) {
            pdfSize = QFileInfo(pdf).size();
            QFile::remove(pdf);
        }
        // Three copies: the pages are drawn once and the server makes the copies.
        waitForIdleQueue();
        threeCopies.push_back(timeProgram([&] { deliver(pdf, 3); }));
        QFile::remove(pdf);

        waitForIdleQueue();
        limitBoth.push_back(onBothCores([&](int s) {
            if (decodeFitted(files[s], bounds[s]).isNull())
                note(QStringLiteral("  ! print limit failed"));
        }));
    }
    // The PDF file of one copy, for the size of the job.
    if (!queue.isEmpty()) {
        const QString pdf = scratch + QStringLiteral("/album-size.pdf");
        PrintTarget target;
        target.pdfFile = pdf;
        deliverAlbum(m_bench->album(), target, PrintOptions{}, m_bench->workFolder(), 0);
        pdfSize = QFileInfo(pdf).size();
        QFile::remove(pdf);
    }
    m_bench->checkPrompts(QStringLiteral("print"));
    if (pdfSize <= 0)
        note(QStringLiteral("  ! print wrote no PDF file"));
    const qint64 printPeakKb = m_peakKb;
    m_rows.append(row(queue.isEmpty() ? QStringLiteral("print 10 pages to a PDF file")
                                      : QStringLiteral("print 10 pages to ") + queue,
                      program, limitBoth, heicPhotos ? 1.2 : 1.5));
    if (heicPhotos)
        memoryRow(QStringLiteral("print: process peak"), printPeakKb, 250);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    note(QStringLiteral(
             "  print: pictures at %1 ppi, job of %2 MB (goal < 40), three copies take %3 = %4 × one "
             "(goal <= 1.2), process peak so far %5 MB (ru_maxrss)")
             .arg(PicturePpi)
             .arg(pdfSize / 1e6, 0, 'f', 1)
             .arg(ms(median(threeCopies)))
             .arg(median(threeCopies) / median(program), 0, 'f', 2)
             .arg(usage.ru_maxrss / 1024));
}

// A program started in a home of its own on `platform`, ending once its
// window shows.
QProcessEnvironment startUpEnvironment(const QString &home, const QString &platform)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("RUMIKA_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    return env;
}

// Milliseconds from starting `program` until it writes its first line, which
// both the program and the bare window write once their window is shown and
// painted; nothing when it writes none. Timed from here, the same way for both:
// the dynamic loader's work counts.
std::optional<double> shownAfter(const QString &program, const QStringList &arguments,
                                 const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    std::optional<double> shown;
    while (process.waitForReadyRead(30000)) {
        if (process.canReadLine()) {
            shown = timer.nsecsElapsed() / 1e6;
            break;
        }
    }
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    return shown;
}

// The album of the thirty photos, written straight into the data folder of a
// fresh home, as a save leaves it.
bool placeAlbum(const QString &home, const QString &photos, const QProcessEnvironment &env)
{
    // A first start makes the program's folders.
    if (!shownAfter(QStringLiteral(RUMIKA_PROGRAM_FILE), {}, env))
        return false;
    QDirIterator folders(home, {QStringLiteral("deva_Data")}, QDir::Dirs | QDir::Hidden,
                         QDirIterator::Subdirectories);
    if (!folders.hasNext())
        return false;
    const QString dataFolder = folders.next();
    const QString pictures = dataFolder + u'/' + AlbumName + QStringLiteral(".files");
    QDir().mkpath(pictures);
    for (int s = 0; s < PhotoCount; ++s) {
        if (!QFile::copy(photoPath(photos, s + 1), pictures + u'/' + slotFileName(s)))
            return false;
    }
    AlbumFileData data;
    data.fontSize = QStringLiteral("8");
    QFile text(dataFolder + u'/' + AlbumName);
    return text.open(QIODevice::WriteOnly) && text.write(writeAlbumFile(data)) > 0;
}

// The program opening the thirty-photo album named on its command line (the
// one-album mode) until its window is shown, beside a bare Qt Widgets window
// (a program of its own that links Qt Widgets alone), taking turns, each in a
// home of its own. On the offscreen platform always; on the X display as well
// when one is set (DISPLAY), where both connect to a display server as on a
// desktop: one that a program of the desktop holds meanwhile (the bare
// window's --hold), so the server does not start over after each of them. The
// album's pictures come behind the window: the figure is the window's.
void Bench::startUp()
{
    const QString program = QStringLiteral(RUMIKA_PROGRAM_FILE);
    const QString bare = QStringLiteral(RUMIKA_BARE_WINDOW_FILE);
    QStringList platforms{QStringLiteral("offscreen")};
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        platforms.append(QStringLiteral("xcb"));
    // Start-up figures scatter more than the others: more turns.
    const int turns = std::max(m_runs, 15);
    for (const QString &platform : platforms) {
        QTemporaryDir home;
        const QProcessEnvironment env = startUpEnvironment(home.path(), platform);
        if (!placeAlbum(home.path(), m_photos, env)) {
            note(QStringLiteral("  ! start-up (%1): the album could not be placed").arg(platform));
            continue;
        }
        QProcess holder;
        if (platform == QLatin1String("xcb")) {
            holder.setProcessEnvironment(env);
            holder.start(bare, {QStringLiteral("--hold")});
            if (!holder.waitForReadyRead(30000)) {
                note(QStringLiteral("  ! start-up (%1): the display could not be held").arg(platform));
                continue;
            }
        }
        const auto released = qScopeGuard([&holder] {
            holder.kill();
            holder.waitForFinished();
        });
        std::vector<double> withAlbum, empty, floor, withText;
        for (int i = 0; i < turns; ++i) {
            if (const auto shown = shownAfter(program, {AlbumName}, env))
                withAlbum.push_back(*shown);
            if (const auto shown = shownAfter(bare, {}, env))
                floor.push_back(*shown);
            if (const auto shown = shownAfter(bare, {QStringLiteral("--text")}, env))
                withText.push_back(*shown);
            // Without an album, from the menu entry.
            if (const auto shown = shownAfter(program, {}, env))
                empty.push_back(*shown);
        }
        if (withAlbum.empty() || floor.empty() || empty.empty() || withText.empty()) {
            note(QStringLiteral("  ! start-up (%1): a window was not shown").arg(platform));
            continue;
        }
        const QString where = platform == QLatin1String("xcb") ? QStringLiteral("X display") : platform;
        Row beside = timedRow(QStringLiteral("start-up with the album beside a bare window (%1)").arg(where),
                              withAlbum, floor, 1.5, 0);
        beside.memory.clear();
        m_rows.append(beside);
        // For reading only: the bare window above shows no text at all.
        Row besideText =
            timedRow(QStringLiteral("start-up with the album beside a bare window with a line of text (%1)")
                         .arg(where),
                     withAlbum, withText, 0, 0);
        besideText.goal = QStringLiteral("(read only)");
        besideText.verdict.clear();
        besideText.memory.clear();
        m_rows.append(besideText);
        const double started = median(empty);
        m_rows.append({QStringLiteral("start-up to the shown window (%1)").arg(where), ms(started), QString(),
                       QString(), QStringLiteral("< 500 ms"),
                       started < 500 ? QStringLiteral("met") : QStringLiteral("MISSED"), QString()});
    }
}

// Undo and redo on the full album: a hundred pictures dropped one after the
// other on a slot, each step then taken back and done again. A step keeps the
// slot's decoded picture, so neither needs a decode; the history's pictures
// are second names of files, so memory holds a hundred slot-sized copies.
void Bench::history()
{
    AlbumEditor &editor = m_bench->window().editor();
    const int slot = 4;
    std::vector<double> undos, redos;
    resetPeakMemory();
    for (int i = 0; i < AlbumEditor::HistorySteps; ++i) {
        if (editor.importPicture(slot, photoPath(m_photos, 1 + i % PhotoCount), ImportComment::DateTaken)
                .outcome
            != ImportReport::Outcome::Imported)
            note(QStringLiteral("  ! history: photo %1 could not be imported").arg(1 + i % PhotoCount));
    }
    m_bench->settle();
    for (int i = 0; i < AlbumEditor::HistorySteps; ++i)
        undos.push_back(timeMs([&] { editor.undo(); }));
    for (int i = 0; i < AlbumEditor::HistorySteps; ++i)
        redos.push_back(timeMs([&] { editor.redo(); }));
    const double peakMb = statusKb(QStringLiteral("VmHWM")) / 1024.0;
    m_bench->checkPrompts(QStringLiteral("history"));
    for (const auto &[name, times] :
         {std::pair{QStringLiteral("undo one step, the slowest of 100"), undos},
          std::pair{QStringLiteral("redo one step, the slowest of 100"), redos}}) {
        const double slowest = *std::max_element(times.begin(), times.end());
        m_rows.append({name, ms(slowest), QString(), QString(), QStringLiteral("< 50 ms"),
                       slowest < 50 ? QStringLiteral("met") : QStringLiteral("MISSED"), QString()});
    }
    m_rows.append({QStringLiteral("peak memory, 30 photos and 100 steps"),
                   QStringLiteral("%1 MB").arg(peakMb, 0, 'f', 0), QString(), QString(),
                   QStringLiteral("< 200 MB"),
                   peakMb < 200 ? QStringLiteral("met") : QStringLiteral("MISSED"), QString()});
}

void Bench::peakMemory()
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    QStringList arguments = {QStringLiteral("--peak-memory"), m_photos};
    if (heicPhotos)
        arguments << QStringLiteral("--heic");
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(300000);
    const QStringList words = QString::fromLatin1(child.readAllStandardOutput())
                                  .simplified()
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 3) {
        note(QStringLiteral("  ! peak memory: the child failed: %1")
                 .arg(QString::fromLocal8Bit(child.readAllStandardError()).trimmed()));
        return;
    }
    const double peakMb = words.at(0).toDouble() / 1024;
    m_rows.append({QStringLiteral("peak memory, 30 photos loaded"),
                   QStringLiteral("%1 MB").arg(peakMb, 0, 'f', 0), QString(), QString(),
                   QStringLiteral("< 150 MB"),
                   peakMb < 150 ? QStringLiteral("met") : QStringLiteral("MISSED"), QString()});
    note(QStringLiteral("  memory: the shown window before the load peaks at %1 MB; %2 slots loaded")
             .arg(words.at(1).toDouble() / 1024, 0, 'f', 0)
             .arg(words.at(2)));
}

int Bench::run()
{
    for (int n = 1; n <= PhotoCount; ++n) {
        if (!QFileInfo(photoPath(m_photos, n)).isFile()) {
            note(QStringLiteral("rumika-bench: %1 is missing; make the photo set first with "
                                "scripts/make-photo-set.sh %2")
                     .arg(photoPath(m_photos, n), m_photos));
            return 2;
        }
    }
    note(QStringLiteral("rumika-bench: %1 runs each, photos in %2").arg(m_runs).arg(m_photos));
    note(QStringLiteral("machine: %1 cores (nproc), %2; load average at start %3")
             .arg(QThread::idealThreadCount())
             .arg(cpuModel(), loadAverage()));

    m_bench = std::make_unique<BenchWindow>(m_home);
    if (wanted("import"))
        importPhoto();
    if (wanted("load") || wanted("save") || wanted("export") || wanted("print") || wanted("history"))
        fillAlbum();
    if (wanted("load"))
        loadAlbum();
    if (wanted("save"))
        saveAlbum();
    if (wanted("export"))
        exportAlbum();
    if (wanted("print"))
        printAlbum();
    if (wanted("history"))
        history();
    m_bench.reset();
    if (wanted("startup"))
        startUp();
    if (wanted("memory"))
        peakMemory();

    note(QString());
    printTable(m_rows);
    note(QStringLiteral("load average at the end %1").arg(loadAverage()));
    return 0;
}

// The child of the memory scenario: a fresh process that shows the window,
// loads the album of the thirty photos and reports its peak resident size (and
// the peak before the load), in kB, and how many slots show a picture.
int peakMemoryChild(const QString &photos)
{
    BenchHome home;
    BenchWindow bench(home);
    bench.settle();
    const qint64 before = statusKb(QStringLiteral("VmHWM"));

    // The album is laid out on disk as a save leaves it, without the program's help.
    const QString folder = bench.window().store().albumFilesFolder(AlbumName);
    QDir().mkpath(folder);
    AlbumFileData data;
    data.fontSize = QStringLiteral("8");
    for (int s = 0; s < PhotoCount; ++s)
        QFile::copy(photoPath(photos, s + 1), folder + '/' + slotFileName(s));
    QFile file(bench.window().store().albumFile(AlbumName));
    if (!file.open(QIODevice::WriteOnly) || file.write(writeAlbumFile(data)) < 0)
        return 1;
    file.close();

    bench.album().setName(AlbumName);
    bench.window().store().load();
    bench.window().store().loading().waitForPictures();
    bench.settle();
    int shown = 0;
    for (int s = 0; s < PhotoCount; ++s)
        shown += bench.frame(s)->showsPicture() ? 1 : 0;
    std::printf("%lld %lld %d\n", statusKb(QStringLiteral("VmHWM")), before, shown);
    return 0;
}

// Packs a picture into a HEIC file as an iPhone stores a photo, for
// scripts/make-heic-photo-set.sh: tiles of 512 × 512 in a grid (the picture
// padded to whole tiles), the picture's values taken as Display P3 with its
// ICC profile, a 320-pixel thumbnail, the date taken in EXIF. The picture is
// stored as the sensor gives it; with `turn` 6 the photo was taken upright,
// and the container turns it a quarter clockwise (and EXIF orientation 6 says
// so again) to show it as a portrait.
int packHeic(const QString &source, const QString &target, int turn, const QString &taken)
{
    QImage stored(source);
    if (stored.isNull())
        return 1;
    stored = stored.convertToFormat(QImage::Format_RGB32);
    constexpr int Tile = 512;
    const QSize covered((stored.width() + Tile - 1) / Tile * Tile,
                        (stored.height() + Tile - 1) / Tile * Tile);
    QImage padded(covered, QImage::Format_RGB32);
    padded.fill(Qt::black);
    QPainter(&padded).drawImage(0, 0, stored);
    rumika::test::HeifRecipe recipe;
    recipe.picture = padded;
    recipe.quality = 50;
    recipe.tileSize = QSize(Tile, Tile);
    recipe.gridSize = stored.size();
    recipe.turn = turn;
    recipe.exifOrientation = turn;
    recipe.dateTimeOriginal = taken;
    recipe.iccProfile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    recipe.thumbnail = stored.scaled(stored.size().scaled(320, 320, Qt::KeepAspectRatio),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QFile file(target);
    const QByteArray bytes = rumika::test::heifFile(recipe);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? 0 : 1;
}

} // namespace

} // namespace rumika::bench

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rumika"));
    QStringList args = QCoreApplication::arguments().mid(1);

    // Like the program itself.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    if (args.value(0) == QLatin1String("--peak-memory")) {
        rumika::bench::heicPhotos = args.contains(QLatin1String("--heic"));
        return rumika::bench::peakMemoryChild(args.value(1));
    }
    if (args.value(0) == QLatin1String("--pack-heic") && args.size() == 5)
        return rumika::bench::packHeic(args.at(1), args.at(2), args.at(3).toInt(), args.at(4));

    QString photos = QStringLiteral("/tmp/rumika-photos");
    int runs = 3;
    QStringList only;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = std::max(1, args[++i].toInt());
        } else if (args[i] == QLatin1String("--heic")) {
            rumika::bench::heicPhotos = true;
        } else if (args[i] == QLatin1String("--only") && i + 1 < args.size()) {
            only = args[++i].split(QLatin1Char(','));
        } else if (args[i].startsWith(QLatin1String("--"))) {
            std::fprintf(stderr,
                         "usage: rumika-bench [PHOTO FOLDER] [--heic] [--runs N] "
                         "[--only import,load,save,export,print,history,startup,memory]\n");
            return 2;
        } else {
            photos = QDir(args[i]).absolutePath();
        }
    }
    rumika::bench::Bench bench(photos, runs, only);
    return bench.run();
}
