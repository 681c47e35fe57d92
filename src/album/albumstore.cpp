#include "album/albumstore.h"

#include "album/album.h"
#include "album/albumeditor.h"
#include "album/pictureloading.h"
#include "album/albumfile.h"
#include "album/workfiles.h"
#include "pictures/picturefile.h"
#include "pictures/picturekind.h"
#include "platform/files.h"
#include "platform/numbers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <system_error>

namespace rumika {

namespace {

// The journal of a save under way lies in the album's picture folder, where the
// album list does not show it. It holds the hash of the new album file, then one
// line per slot file: "put 007" (007.new becomes 007) or "drop 007".
const QString JournalName = QStringLiteral("saving.journal");
const QString NewSuffix = QStringLiteral(".new");

QChar widenChar(QChar c)
{
    static const QString halfKana =
        QStringLiteral("｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ");
    static const QString fullKana =
        QStringLiteral("。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハ"
                       "ヒフヘホマミムメモヤユヨラリルレロワン゛゜");
    const ushort u = c.unicode();
    if (u == '\\')
        return QChar(0xFFE5);
    if (u == ' ')
        return QChar(0x3000);
    if (u >= 0x21 && u <= 0x7E)
        return QChar(u - 0x21 + 0xFF01);
    const qsizetype kana = halfKana.indexOf(c);
    if (kana >= 0)
        return fullKana.at(kana);
    return c;
}

QByteArray hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// writeFileReplacing links its finished text under "<album>.XXXXXX" and renames it
// over the album file; a crash between the two leaves that name behind, and the
// album list would show it as an album of its own. It is known by its name and
// by holding exactly the text the journal names. True when one was removed.
bool removeUnrenamedText(const QString &dataFolder, const QString &name, const QByteArray &hash)
{
    bool removed = false;
    const QStringList files = QDir(dataFolder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &file : files) {
        if (file.size() != name.size() + 7 || !file.startsWith(name + u'.'))
            continue;
        bool random = true;
        for (const QChar c : file.right(6))
            random = random && c.isLetterOrNumber() && c.unicode() < 0x80;
        QFile text(dataFolder + file);
        if (random && text.open(QIODevice::ReadOnly) && hashOf(text.readAll()) == hash) {
            text.close();
            removed = text.remove() || removed;
        }
    }
    return removed;
}

} // namespace

bool albumNameNeedsWidening(const QString &name)
{
    static const QString reserved = QStringLiteral("\\/:,;*?<>|\"");
    for (const QChar c : name)
        if (reserved.contains(c))
            return true;
    // "." and ".." would name the data folder or its parent.
    return name == QLatin1String(".") || name == QLatin1String("..");
}

QString widenAlbumName(const QString &name)
{
    QString wide;
    wide.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        QChar c = widenChar(name.at(i));
        // A half-width voiced mark joins the kana before it where a full-width
        // voiced kana exists (ｶﾞ becomes ガ, not カ゛).
        if (i + 1 < name.size() && (name.at(i + 1) == QChar(0xFF9E) || name.at(i + 1) == QChar(0xFF9F))) {
            const QString joined =
                QString(c)
                    .append(name.at(i + 1) == QChar(0xFF9E) ? QChar(0x3099) : QChar(0x309A))
                    .normalized(QString::NormalizationForm_C);
            if (joined.size() == 1) {
                wide += joined;
                ++i;
                continue;
            }
        }
        wide += c;
    }
    return wide;
}

AlbumFileData fileDataOf(const Album &album)
{
    AlbumFileData data;
    data.fontSize = QString::number(album.fontSize());
    data.fontName = album.fontName();
    for (int s = 0; s < SlotCount; ++s) {
        data.comments[s] = album.comment(s);
        data.titles[s] = album.slotTitle(s);
    }
    return data;
}

AlbumStore::AlbumStore(const Context &context)
    : m_context(context)
{
}

AlbumStore::~AlbumStore() = default;

QString AlbumStore::albumFile(const QString &name) const
{
    return m_context.dataFolder + name;
}

QString AlbumStore::albumFilesFolder(const QString &name) const
{
    return m_context.dataFolder + name + QStringLiteral(".files");
}

bool AlbumStore::exists(const QString &name) const
{
    return isPlainFileName(name) && QFileInfo(albumFile(name)).isFile();
}

void AlbumStore::recoverInterruptedSave(const QString &name) const
{
    if (!isPlainFileName(name))
        return;
    const QString folder = albumFilesFolder(name);
    QFile journal(folder + '/' + JournalName);
    if (journal.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = journal.readAll().split('\n');
        journal.close();
        const QByteArray hash = lines.first().trimmed();
        QFile album(albumFile(name));
        const bool newAlbumWritten = album.open(QIODevice::ReadOnly) && hashOf(album.readAll()) == hash;
        if (newAlbumWritten) {
            // The new text is in place: bring the pictures in line with it.
            bool done = true;
            for (const QByteArray &line : lines.mid(1)) {
                const QList<QByteArray> words = line.trimmed().split(' ');
                bool number = false;
                const int slot = words.size() == 2 && words[1].size() == 3 ? words[1].toInt(&number) : -1;
                if (!number || slot < 0 || slot >= SlotCount)
                    continue;
                const QString file = folder + '/' + QString::fromLatin1(words[1]);
                if (words[0] == "put" && QFile::exists(file + NewSuffix))
                    done = renameReplacing(file + NewSuffix, file) && done;
                else if (words[0] == "drop" && QFile::exists(file))
                    done = QFile::remove(file) && done;
            }
            // A step that failed keeps the journal and the copies, so the next
            // open tries again instead of dropping pictures the text names.
            if (!done)
                return;
            // The pictures are in their places on disk before the journal,
            // which would finish them after a power cut, goes.
            if (!syncFolder(folder))
                return;
        }
        // The text linked under a temporary name goes whichever way the save
        // went: a save that changed only pictures wrote the very text that
        // stands, so the new text can be in place while that name is left. It is
        // gone on disk before the journal that lets it be known.
        if (removeUnrenamedText(m_context.dataFolder, name, hash) && !syncFolder(m_context.dataFolder))
            return;
        QFile::remove(journal.fileName());
    }
    // Copies of a save that never reached its text file are dropped: the old
    // album stands as it was.
    for (int s = 0; s < SlotCount; ++s)
        QFile::remove(folder + '/' + slotFileName(s) + NewSuffix);
}

QString AlbumStore::settleName()
{
    Album &album = *m_context.album;
    const QString name = album.name();
    if (m_context.fixedAlbumMode || !albumNameNeedsWidening(name))
        return name;
    album.setName(widenAlbumName(name));
    return album.name();
}

bool AlbumStore::savingReplaces(const QString &name) const
{
    return !m_context.fixedAlbumMode && exists(name);
}

SaveReport AlbumStore::save()
{
    if (m_context.loading)
        m_context.loading->waitForCopies();
    Album &album = *m_context.album;
    SaveReport report;
    const QString name = settleName();
    report.name = name;
    if (!isPlainFileName(name))
        return report;

    const QString folder = albumFilesFolder(name);
    // A journal the recovery had to keep names pictures still to be moved; a new
    // save over it would drop them.
    auto journalLeft = [&] { return QFile::exists(folder + '/' + JournalName); };
    recoverInterruptedSave(name);
    if (journalLeft())
        return report;
    auto failed = [&] {
        for (int s = 0; s < SlotCount; ++s)
            QFile::remove(folder + '/' + slotFileName(s) + NewSuffix);
        QFile::remove(folder + '/' + JournalName);
        return report;
    };
    const bool newFolder = !QFileInfo(folder).isDir();
    if (!QDir().mkpath(folder))
        return failed();

    // 1. The pictures, beside the old ones: the old album is untouched so far.
    //    A stored picture that is the slot's picture already (the same file,
    //    or the same bytes) stays as it is, with its time: the desktop's
    //    thumbnails are known by that time, and rewriting a family's hundreds
    //    of megabytes at every save is needless. So does a picture that this
    //    program cannot show and whose work copy is gone.
    QByteArray journal;
    for (int s = 0; s < SlotCount; ++s) {
        const QString stored = folder + '/' + slotFileName(s);
        const QString work = workPicturePath(m_context.workFolder, s);
        if (album.hasPicture(s)) {
            const bool storedAlready = QFileInfo::exists(stored)
                && (sameContents(work, stored) || (album.pictureUnreadable(s) && !QFileInfo::exists(work)));
            if (storedAlready)
                continue;
            if (!copyFileReplacing(work, stored + NewSuffix))
                return failed();
            journal += "put " + slotFileName(s).toLatin1() + '\n';
        } else {
            journal += "drop " + slotFileName(s).toLatin1() + '\n';
        }
    }

    const AlbumFileData data = fileDataOf(album);
    bool replaced = false;
    const QByteArray bytes = writeAlbumFile(data, &replaced);

    // 2. The journal, which lets the next open finish or undo this save.
    if (!writeFileReplacing(folder + '/' + JournalName, hashOf(bytes) + '\n' + journal))
        return failed();
    // The copies and the journal are on disk, under their names, before the
    // text that needs them (and so is the picture folder of a first save).
    if (!syncFolder(folder) || (newFolder && !syncFolder(m_context.dataFolder)))
        return failed();

    // 3. The text file, replaced whole in one step.
    if (!writeFileReplacing(albumFile(name), bytes))
        return failed();
    // The new text is on disk before any old picture is replaced. Past this
    // point the text may stand: a step that fails leaves the journal and the
    // copies for the next open (or save) to finish.
    if (!syncFolder(m_context.dataFolder))
        return report;

    // 4. The pictures take their places; what a crash leaves undone here the
    //    journal finishes.
    recoverInterruptedSave(name);
    if (journalLeft()) {
        // A picture could not take its place: the journal and the copies stay
        // for the next open to finish, and the album stays marked as edited.
        return report;
    }

    album.setEdited(false);
    report.outcome = SaveReport::Outcome::Saved;
    report.charactersReplaced = replaced;
    return report;
}

AlbumStore::StoredHeader AlbumStore::readStoredHeader(const QString &path)
{
    StoredHeader header;
    header.isFile = QFileInfo(path).isFile();
    if (header.isFile)
        header.info = probePicture(path, isPngFile(path) ? PictureRoute::Png : PictureRoute::Loader);
    return header;
}

void AlbumStore::readHeadersAhead(const QString &name)
{
    if (!exists(name))
        return;
    const QString folder = albumFilesFolder(name);
    try {
        m_headersAhead = std::async(std::launch::async, [folder]() -> std::optional<StoredHeaders> {
            if (QFileInfo::exists(folder + '/' + JournalName))
                return std::nullopt;
            StoredHeaders headers;
            for (int s = 0; s < SlotCount; ++s)
                headers[size_t(s)] = readStoredHeader(folder + '/' + slotFileName(s));
            return headers;
        });
        m_headersAheadName = name;
    } catch (const std::system_error &) {
        // No thread to be had: load() reads the headers itself.
    }
}

LoadReport AlbumStore::load()
{
    // Pictures of the album before are no longer wanted.
    if (m_context.loading)
        m_context.loading->stop();
    Album &album = *m_context.album;
    LoadReport report;
    const QString name = album.name();
    report.name = name;
    if (!exists(name))
        return report;
    // Headers read ahead for this album, unless a save was waiting: the
    // pictures are then those the recovery below leaves.
    std::optional<StoredHeaders> headersAhead;
    if (m_headersAhead.valid()) {
        headersAhead = m_headersAhead.get();
        if (m_headersAheadName != name)
            headersAhead.reset();
    }
    recoverInterruptedSave(name);
    QFile file(albumFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return report;
    report.outcome = LoadReport::Outcome::Loaded;
    const AlbumFileReadResult read = readAlbumFile(file.readAll());
    file.close();
    bool damaged = read.damaged;
    const AlbumFileData &data = read.data;

    const double size = numericValue(data.fontSize);
    if (size >= 8 && size <= 12 && size == std::floor(size))
        album.setFontSize(int(size));
    else
        damaged = true;
    // A font this computer lacks (an album made on another computer) is no
    // damage: its name is kept, and written back by the next save, while the
    // window shows the texts in a substitute.
    if (!data.fontName.isEmpty())
        album.setFontName(data.fontName);

    for (int s = 0; s < data.slotCount; ++s)
        album.setComment(s, data.comments[s]);
    if (data.slotCount == SlotCount) {
        for (int s = 0; s < SlotCount; ++s)
            album.setSlotTitle(s, data.titles[s]);
    } else {
        for (int s = data.slotCount; s < SlotCount; ++s) {
            album.clearPicture(s);
            album.setSlotTitle(s, QString());
            album.setComment(s, QString());
        }
    }

    clearWorkFiles(m_context.workFolder);

    // Each stored picture becomes its slot's work picture and the slot takes
    // its size from the header; the pixels follow in the background.
    const QString folder = albumFilesFolder(name);
    QList<int> pending;
    QSet<int> copiesBehind;
    for (int s = 0; s < data.slotCount; ++s) {
        const QString stored = folder + '/' + slotFileName(s);
        const StoredHeader header = headersAhead ? (*headersAhead)[size_t(s)] : readStoredHeader(stored);
        if (!header.isFile) {
            album.clearPicture(s);
            continue;
        }
        const std::optional<PictureInfo> &info = header.info;
        const QString work = workPicturePath(m_context.workFolder, s);
        // A second name of the stored file costs nothing. Where the data
        // folder lies on another disk (a USB disk, a second partition) the
        // picture is copied instead, behind the window, which shows the pages
        // at once; what needs the work pictures waits for the copies.
        const bool linked = addSecondName(stored, work);
        if (!info) {
            // A picture this program cannot show (a format it does not read, a
            // damaged file) is kept all the same: the slot holds it, and a
            // save leaves the stored file as it is.
            if (!linked)
                copyFileReplacing(stored, work);
            album.setUnreadablePicture(s, pictureKindName(stored));
            report.unreadableSlots.append(s);
            continue;
        }
        if (!linked)
            copiesBehind.insert(s);
        album.setPicture(s, QImage(), info->size);
        pending.append(s);
    }

    // The pixels follow in the background, the slots in view first.
    if (m_context.loading)
        m_context.loading->start(name, folder, pending, copiesBehind);

    album.setEdited(false);
    if (m_context.editor)
        m_context.editor->startNewHistory();
    report.damaged = damaged;
    return report;
}

bool AlbumStore::remove(const QString &name) const
{
    if (!isPlainFileName(name))
        return false;
    // The text goes first: once it is gone the album is gone, and a picture
    // left behind is no album (the next save under the name drops it). The
    // other way round, a text that would not go would name pictures that have.
    if (QFileInfo::exists(albumFile(name)) && !QFile::remove(albumFile(name)))
        return false;
    const QString folder = albumFilesFolder(name);
    QDir dir(folder);
    if (!dir.exists())
        return true;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &f : files)
        dir.remove(f);
    QDir(m_context.dataFolder).rmdir(name + QStringLiteral(".files"));
    return true;
}

} // namespace rumika
