#include "album/albumeditor.h"

#include "album/workfiles.h"
#include "pictures/picturefile.h"
#include "pictures/picturekind.h"
#include "pictures/slotpictureloader.h"
#include "platform/datetaken.h"
#include "platform/files.h"

#include <QFile>
#include <QFileInfo>
#include <QUndoCommand>
#include <functional>

namespace rumika {

namespace {

// Everything of one slot that a step changes and gives back.
struct SlotState
{
    bool hasPicture = false;
    bool unreadable = false;
    QString kind;
    QImage image;
    QSize naturalSize;
    QString title;
    QString comment;
    std::shared_ptr<KeptPicture> file; // the work picture, when the slot has one
};

SlotState capture(AlbumEditor &editor, int slot)
{
    const Album &album = editor.album();
    SlotState state;
    state.hasPicture = album.hasPicture(slot);
    state.unreadable = album.pictureUnreadable(slot);
    state.kind = album.unreadableKind(slot);
    state.image = album.picture(slot);
    state.naturalSize = album.naturalSize(slot);
    state.title = album.slotTitle(slot);
    state.comment = album.comment(slot);
    if (state.hasPicture)
        state.file = editor.keep(slot);
    return state;
}

// The same slot with its picture taken away; title and comment stay.
SlotState withoutPicture(SlotState state)
{
    state.hasPicture = false;
    state.unreadable = false;
    state.image = QImage();
    state.file = nullptr;
    return state;
}

void apply(AlbumEditor &editor, int slot, const SlotState &state)
{
    Album &album = editor.album();
    editor.putBack(slot, state.hasPicture ? state.file : nullptr);
    if (!state.hasPicture) {
        album.clearPicture(slot);
    } else if (state.unreadable) {
        album.setUnreadablePicture(slot, state.kind);
    } else {
        album.setPicture(slot, state.image, state.naturalSize);
        if (state.image.isNull())
            editor.decodeAgain(slot);
    }
    album.setSlotTitle(slot, state.title);
    album.setComment(slot, state.comment);
}

// A step that sets one slot to another state: an import, a delete.
class SlotStep : public QUndoCommand
{
public:
    SlotStep(AlbumEditor &editor, int slot, SlotState before, SlotState after, const QString &text)
        : QUndoCommand(text)
        , m_editor(editor)
        , m_slot(slot)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }
    void undo() override
    {
        apply(m_editor, m_slot, m_before);
        m_editor.album().setEdited(true);
    }
    void redo() override
    {
        apply(m_editor, m_slot, m_after);
        if (m_done)
            m_editor.album().setEdited(true);
        m_done = true;
    }

private:
    AlbumEditor &m_editor;
    int m_slot;
    SlotState m_before;
    SlotState m_after;
    bool m_done = false;
};

// The exchange of two slots, which is its own undo.
class ExchangeStep : public QUndoCommand
{
public:
    ExchangeStep(int a, int b, std::function<bool(int, int)> exchange)
        : QUndoCommand(QStringLiteral("写真の入れ替え"))
        , m_a(a)
        , m_b(b)
        , m_exchange(std::move(exchange))
    {
    }
    void undo() override { m_exchange(m_a, m_b); }
    void redo() override
    {
        // The first time, the exchange is done already: it could fail, and a
        // step that failed is no step.
        if (m_done)
            m_exchange(m_a, m_b);
        m_done = true;
    }

private:
    int m_a;
    int m_b;
    std::function<bool(int, int)> m_exchange;
    bool m_done = false;
};

QString textOf(const Album &album, TextField field, int index)
{
    switch (field) {
    case TextField::SlotTitle:
        return album.slotTitle(index);
    case TextField::Comment:
        return album.comment(index);
    case TextField::PageTitle:
        return album.pageTitle(index);
    }
    return QString();
}

// Typing into one box: the changes until the focus leaves it are one step.
class TextStep : public QUndoCommand
{
public:
    TextStep(AlbumEditor &editor, TextField field, int index, QString before, QString after, bool mergeable)
        : QUndoCommand(field == TextField::PageTitle       ? QStringLiteral("ページの題の入力")
                           : field == TextField::SlotTitle ? QStringLiteral("写真の題の入力")
                                                           : QStringLiteral("コメントの入力"))
        , m_editor(editor)
        , m_field(field)
        , m_index(index)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_mergeable(mergeable)
    {
    }
    int id() const override { return 1000 + int(m_field) * 100 + m_index; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const TextStep *>(other);
        if (!next->m_mergeable)
            return false;
        m_after = next->m_after;
        return true;
    }
    void undo() override { set(m_before, true); }
    void redo() override
    {
        set(m_after, m_done);
        m_done = true;
    }

private:
    void set(const QString &text, bool again)
    {
        Album &album = m_editor.album();
        switch (m_field) {
        case TextField::SlotTitle:
            album.setSlotTitle(m_index, text);
            break;
        case TextField::Comment:
            album.setComment(m_index, text);
            break;
        case TextField::PageTitle:
            album.setPageTitle(m_index, text);
            break;
        }
        if (again)
            album.setEdited(true);
    }

    AlbumEditor &m_editor;
    TextField m_field;
    int m_index;
    QString m_before;
    QString m_after;
    bool m_mergeable;
    bool m_done = false;
};

// The album's font: its name and size, as one step each.
class FontStep : public QUndoCommand
{
public:
    FontStep(AlbumEditor &editor, QString nameBefore, int sizeBefore, QString nameAfter, int sizeAfter)
        : QUndoCommand(QStringLiteral("書体の変更"))
        , m_editor(editor)
        , m_nameBefore(std::move(nameBefore))
        , m_sizeBefore(sizeBefore)
        , m_nameAfter(std::move(nameAfter))
        , m_sizeAfter(sizeAfter)
    {
    }
    void undo() override { set(m_nameBefore, m_sizeBefore, true); }
    void redo() override
    {
        // A font change is no edit of its own; taking one back or doing it
        // again is.
        set(m_nameAfter, m_sizeAfter, m_done);
        m_done = true;
    }

private:
    void set(const QString &name, int size, bool again)
    {
        m_editor.album().setFontName(name);
        m_editor.album().setFontSize(size);
        if (again)
            m_editor.album().setEdited(true);
    }

    AlbumEditor &m_editor;
    QString m_nameBefore;
    int m_sizeBefore;
    QString m_nameAfter;
    int m_sizeAfter;
    bool m_done = false;
};

QString keptName(const FileIdentity &file)
{
    return QStringLiteral("undo-%1-%2").arg(file.device, 0, 16).arg(file.inode, 0, 16);
}

} // namespace

QString dateTakenText(const QString &path)
{
    const std::optional<QDateTime> taken = dateTaken(path);
    return taken ? formatDateTime(*taken) : QString();
}

QString fileDateText(const QString &path)
{
    return formatDateTime(QFileInfo(path).lastModified());
}

KeptPicture::~KeptPicture()
{
    QFile::remove(m_path);
}

AlbumEditor::AlbumEditor(Album &album, const QString &workFolder, QObject *parent)
    : QObject(parent)
    , m_album(album)
    , m_workFolder(workFolder)
{
    m_history.setUndoLimit(HistorySteps);
}

AlbumEditor::~AlbumEditor()
{
    // The steps go before the kept pictures' registry they point into.
    m_history.clear();
}

std::shared_ptr<KeptPicture> AlbumEditor::keep(int slot)
{
    const QString work = workPicturePath(m_workFolder, slot);
    const std::optional<FileIdentity> file = fileIdentity(work);
    if (!file)
        return nullptr;
    const QString path = m_workFolder + u'/' + keptName(*file);
    if (std::shared_ptr<KeptPicture> held = m_kept[path].lock())
        return held;
    QFile::remove(path);
    // A second name costs nothing; a file system without them gets a copy.
    if (!addSecondName(work, path) && !copyFileReplacing(work, path))
        return nullptr;
    auto kept = std::make_shared<KeptPicture>(path);
    m_kept[path] = kept;
    return kept;
}

bool AlbumEditor::putBack(int slot, const std::shared_ptr<KeptPicture> &kept)
{
    const QString work = workPicturePath(m_workFolder, slot);
    // A slot without a picture may keep its old work picture: the next save
    // drops the stored one, and a picture put into the slot replaces it.
    if (!kept)
        return true;
    const std::optional<FileIdentity> wanted = fileIdentity(kept->path());
    if (wanted && wanted == fileIdentity(work))
        return true;
    // The kept file takes the work picture's name in one step, under a second
    // name of its own: the kept one stays for a later undo or redo.
    const QString temporary = swapTemporaryPath(m_workFolder, slot);
    QFile::remove(temporary);
    if (!addSecondName(kept->path(), temporary) && !copyFileReplacing(kept->path(), temporary))
        return false;
    if (!renameReplacing(temporary, work)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

void AlbumEditor::decodeAgain(int slot)
{
    const QString path = workPicturePath(m_workFolder, slot);
    const PictureRoute route = isPngFile(path) ? PictureRoute::Png : PictureRoute::Loader;
    if (const std::optional<SlotPictureData> picture = loadSlotPicture(path, route, m_devicePixelRatio))
        m_album.setPicture(slot, picture->image, picture->naturalSize);
    else if (QFileInfo::exists(path))
        m_album.setUnreadablePicture(slot, pictureKindName(path));
}

ImportReport AlbumEditor::importPicture(int slot, const QString &path, ImportComment comment)
{
    ImportReport report;
    PictureError error = PictureError::None;
    const std::optional<SlotPictureData> picture =
        loadSlotPicture(path, routeForName(QFileInfo(path).fileName()), m_devicePixelRatio, &error);
    SlotState before = capture(*this, slot);
    if (!picture) {
        // The slot is left without a picture, whatever it showed before; its
        // title and comment stay. A failed import is no edit, but it can be
        // taken back.
        report.outcome = error == PictureError::TooLarge ? ImportReport::Outcome::TooLarge
                                                         : ImportReport::Outcome::Unreadable;
        if (before.hasPicture) {
            SlotState after = withoutPicture(before);
            endTyping();
            m_history.push(new SlotStep(*this, slot, std::move(before), std::move(after),
                                        QStringLiteral("写真の読み込み")));
        }
        return report;
    }
    if (!copyFileReplacing(path, workPicturePath(m_workFolder, slot))) {
        // The picture is fine but the work folder took no copy of it (a full
        // or failing disk): the slot keeps what it had, which the copy left.
        report.outcome = ImportReport::Outcome::NotCopied;
        return report;
    }
    SlotState after = before;
    after.hasPicture = true;
    after.unreadable = false;
    after.kind.clear();
    after.image = picture->image;
    after.naturalSize = picture->naturalSize;
    after.file = keep(slot);
    QString text = comment == ImportComment::DateTaken ? dateTakenText(path) : QString();
    if (text.isEmpty())
        text = fileDateText(path);
    after.comment = text;
    endTyping();
    m_history.push(
        new SlotStep(*this, slot, std::move(before), std::move(after), QStringLiteral("写真の読み込み")));
    m_album.setEdited(true);
    report.outcome = ImportReport::Outcome::Imported;
    return report;
}

void AlbumEditor::deletePicture(int slot)
{
    if (!m_album.hasPicture(slot))
        return;
    SlotState before = capture(*this, slot);
    SlotState after = withoutPicture(before);
    endTyping();
    m_history.push(
        new SlotStep(*this, slot, std::move(before), std::move(after), QStringLiteral("写真の削除")));
    m_album.setEdited(true);
}

bool AlbumEditor::exchangeSlots(int a, int b)
{
    if (a == b || !m_album.hasPicture(a))
        return false;
    // The two work pictures change names in one step, so whatever fails no
    // picture is ever lost and the slots stay as they were.
    const auto exchange = [this](int first, int second) {
        const QString firstFile = workPicturePath(m_workFolder, first);
        const QString secondFile = workPicturePath(m_workFolder, second);
        const bool firstHas = m_album.hasPicture(first);
        const bool secondHas = m_album.hasPicture(second);
        bool moved = true;
        if (firstHas && secondHas) {
            moved = exchangeFiles(firstFile, secondFile, swapTemporaryPath(m_workFolder, second));
        } else if (firstHas || secondHas) {
            const QString from = firstHas ? firstFile : secondFile;
            const QString to = firstHas ? secondFile : firstFile;
            moved = (!QFile::exists(to) || QFile::remove(to)) && QFile::rename(from, to);
        }
        if (!moved)
            return false;
        m_album.swapSlots(first, second);
        return true;
    };
    if (!exchange(a, b))
        return false;
    endTyping();
    m_history.push(new ExchangeStep(a, b, exchange));
    return true;
}

void AlbumEditor::typeSlotTitle(int slot, const QString &title)
{
    type(TextField::SlotTitle, slot, title);
}

void AlbumEditor::typeComment(int slot, const QString &comment)
{
    type(TextField::Comment, slot, comment);
}

void AlbumEditor::typePageTitle(int page, const QString &title)
{
    type(TextField::PageTitle, page, title);
}

void AlbumEditor::type(TextField field, int index, const QString &text)
{
    const QString before = textOf(m_album, field, index);
    if (before == text)
        return;
    m_history.push(new TextStep(*this, field, index, before, text, !m_typingEnded));
    m_typingEnded = false;
}

void AlbumEditor::endTyping()
{
    m_typingEnded = true;
}

void AlbumEditor::undo()
{
    endTyping();
    m_history.undo();
    endTyping();
}

void AlbumEditor::redo()
{
    endTyping();
    m_history.redo();
    endTyping();
}

void AlbumEditor::setFontName(const QString &name)
{
    if (m_album.fontName() == name)
        return;
    endTyping();
    m_history.push(new FontStep(*this, m_album.fontName(), m_album.fontSize(), name, m_album.fontSize()));
}

void AlbumEditor::setFontSize(int points)
{
    if (m_album.fontSize() == points)
        return;
    endTyping();
    m_history.push(new FontStep(*this, m_album.fontName(), m_album.fontSize(), m_album.fontName(), points));
}

void AlbumEditor::newAlbum()
{
    m_history.clear();
    clearWorkFiles(m_workFolder);
    for (int s = 0; s < SlotCount; ++s) {
        m_album.clearPicture(s);
        m_album.setSlotTitle(s, QString());
        m_album.setComment(s, QString());
    }
    endTyping();
}

void AlbumEditor::startNewHistory()
{
    m_history.clear();
    endTyping();
}

} // namespace rumika
