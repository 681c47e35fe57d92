/*
 * Carries out the slot commands of the album window. It asks and tells through Prompts, runs
 * menus, drags and the full-screen view on the window, and hands every change to the album to the
 * AlbumEditor in its Context. The window sets m_currentSlot when a mouse button goes down;
 * openMenu and swapSlots read it, and startDrag also sets it. Commands that read work picture
 * files call workPicturesReady first, so that pictures still being copied are there. Failures
 * become warning messages under the window's caption.
 */
#include "app/slotactions.h"

#include "album/album.h"
#include "album/workfiles.h"
#include "platform/homepage.h"
#include "app/fullscreenview.h"
#include "pictures/picturefile.h"
#include "app/slotframe.h"
#include "pictures/slotpictureloader.h"
#include "platform/files.h"
#include "platform/launcher.h"
#include "platform/prompts.h"

#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QWidget>

namespace rumika {

// Two entries, the first chosen when the dialog opens: every format the
// program takes, a phone's HEIC and AVIF and the web's WebP among them; then
// the entry users know, its text unchanged. The dialog shows each entry's text
// without its last group, the patterns, which match names in any letter case
// (a camera writes "IMG_0001.JPG", an iPhone "IMG_0001.HEIC"), and JPEG's,
// HEIF's and TIFF's other endings too.
const QString SlotActions::PictureFilter = QStringLiteral(
    "すべてのピクチャ (*.jpg;*.png;*.gif;*.bmp;*.ico;*.heic;*.avif;*.webp;*.tif) "
    "(*.[jJ][pP][gG] *.[jJ][pP][eE][gG] *.[jJ][pP][eE] *.[pP][nN][gG] *.[gG][iI][fF] *.[bB][mM][pP] "
    "*.[iI][cC][oO] *.[hH][eE][iI][cC] *.[hH][eE][iI][fF] *.[hH][iI][fF] *.[aA][vV][iI][fF] "
    "*.[wW][eE][bB][pP] *.[tT][iI][fF] *.[tT][iI][fF][fF]);;"
    "ピクチャ (*.bmp;*.jpg;*.gif;*.png;*.ico) (*.[bB][mM][pP] *.[jJ][pP][gG] *.[jJ][pP][eE][gG] "
    "*.[jJ][pP][eE] *.[gG][iI][fF] *.[pP][nN][gG] *.[iI][cC][oO])");

// The context is copied, so later changes to the caller's Context are not seen; the objects its
// pointers refer to must outlive this one.
SlotActions::SlotActions(const Context &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

// Every message from here is a warning with only OK; caption is called each time, so it must be
// set.
void SlotActions::tell(const QString &text)
{
    m_context.prompts->ask(
        {text, PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok, m_context.caption()});
}

namespace {

// A picture the program could read but will not unpack whole: the user is told
// it is too large, and where the limit lies, rather than that the file is bad.
static_assert(maxPicturePixels == 120'000'000 && maxPictureSide == 32767, "the message names these limits");
// The static_assert ties the numbers in this text to maxPicturePixels and maxPictureSide: changing
// either limit stops the build until the text is changed as well.
const QString TooLargeText = QStringLiteral("この画像は大きすぎるため読み込めません。\n"
                                            "（JPEG 以外の画像は 1億2000万画素、一辺 32767 画素まで）");

} // namespace

void SlotActions::tellImportFailed()
{
    tell(m_context.caption() + QStringLiteral(" では読み込めないファイルです"));
}

// Null data, an empty URL list or a first URL that is not a local file passes an empty path on to
// importFile; URLs after the first are ignored.
void SlotActions::importDroppedFile(int slot, const QMimeData *data)
{
    QString path;
    if (data) {
        const QList<QUrl> urls = data->urls();
        if (!urls.isEmpty() && urls.first().isLocalFile())
            path = urls.first().toLocalFile();
    }
    importFile(slot, path, ImportComment::DateTaken);
}

bool SlotActions::importFile(int slot, const QString &path, ImportComment comment)
{
    // Every outcome other than Imported shows its own message and returns false.
    switch (m_context.editor->importPicture(slot, path, comment).outcome) {
    case ImportReport::Outcome::Imported:
        return true;
    case ImportReport::Outcome::TooLarge:
        tell(TooLargeText);
        return false;
    case ImportReport::Outcome::Unreadable:
        tellImportFailed();
        return false;
    case ImportReport::Outcome::NotCopied:
        tell(QStringLiteral("画像を作業フォルダ %1 にコピーできませんでした。\n"
                            "空き容量を確かめて下さい。")
                 .arg(QDir::toNativeSeparators(m_context.workFolder)));
        return false;
    }
    // Reached only for an outcome value outside the listed cases.
    return false;
}

void SlotActions::workPicturesReady()
{
    if (m_context.workPicturesReady)
        m_context.workPicturesReady();
}

// Waits for the work pictures before the editor exchanges their files. An empty source slot, or a
// drop onto the same slot, returns false without a message.
bool SlotActions::swapSlots(int target)
{
    workPicturesReady();
    const int source = m_currentSlot;
    if (target == source || !m_context.album->hasPicture(source))
        return false;
    if (!m_context.editor->exchangeSlots(source, target)) {
        tell(QStringLiteral("画像を移動できませんでした。\n"
                            "作業フォルダ %1 のファイルを確認して下さい。")
                 .arg(QDir::toNativeSeparators(m_context.workFolder)));
        return false;
    }
    return true;
}

void SlotActions::openMenu(const QPoint &globalPos)
{
    // The slot is read once, so the chosen command acts on the slot the menu was opened for.
    const int slot = m_currentSlot;
    const bool filled = m_context.album->hasPicture(slot);
    QMenu menu(m_context.window);
    menu.setObjectName(QStringLiteral("slotMenu"));
    QAction *load = menu.addAction(QStringLiteral("読込"));
    QAction *remove = menu.addAction(QStringLiteral("削除"));
    QAction *full = menu.addAction(QStringLiteral("全画面表示"));
    QAction *handOff = menu.addAction(QStringLiteral("トモレへ画像を送る"));
    // An empty slot shows only the load entry.
    for (QAction *a : {remove, full, handOff})
        a->setVisible(filled);
    // exec blocks until an entry is chosen or the menu closes; a closed menu returns null, which
    // matches no entry.
    QAction *chosen = menu.exec(globalPos);
    if (chosen == load)
        loadFromDialog(slot);
    else if (chosen == remove)
        deletePicture(slot);
    else if (chosen == full)
        showFullScreen(slot);
    else if (chosen == handOff)
        handOffPicture(slot);
}

void SlotActions::loadFromDialog(int slot)
{
    // An empty title and folder leave the dialog's defaults; a cancel gives an empty path and
    // nothing happens.
    const QString path = m_context.prompts->openFileName(QString(), QString(), PictureFilter);
    if (path.isEmpty())
        return;
    // A load from the menu takes the comment's date from the file, while a drop uses the date the
    // picture was taken.
    importFile(slot, path, ImportComment::FileDate);
}

void SlotActions::deletePicture(int slot)
{
    const PromptAnswer answer =
        m_context.prompts->ask({QStringLiteral("画像を削除しますか？"), PromptIcon::Warning,
                                PromptButtons::YesNo, PromptAnswer::Yes, QStringLiteral("削除")});
    // Any answer other than Yes keeps the picture.
    if (answer != PromptAnswer::Yes)
        return;
    m_context.editor->deletePicture(slot);
}

void SlotActions::showFullScreen(int slot)
{
    const Album &album = *m_context.album;
    if (!album.hasPicture(slot))
        return;
    // An unreadable picture is not shown; the message names its kind when the album knows it.
    if (album.pictureUnreadable(slot)) {
        const QString kind = album.unreadableKind(slot);
        tell((kind.isEmpty() ? QStringLiteral("この写真は表示できません。")
                             : QStringLiteral("この写真（%1）は表示できない形式です。").arg(kind))
             + QStringLiteral("\nファイルはアルバムにそのまま残ります。"));
        return;
    }
    workPicturesReady();
    const QString file = workPicturePath(m_context.workFolder, slot);
    // The screen's size is all the full-screen view can show: decode that much of
    // the work picture, not the slot's small copy and not the whole photo.
    QSize bound(1920, 1080);
    // Without a window or screen, the bound stays at 1920 by 1080. With one, it is the screen's
    // size in device pixels; for example, 1280x800 at a ratio of 2 gives 2560x1600.
    if (const QScreen *screen = m_context.window ? m_context.window->screen() : nullptr)
        bound = screen->size() * screen->devicePixelRatio();
    QImage image = decodePicture(file, PictureRoute::Loader, bound);
    // A work file that cannot be decoded falls back to the album's in-memory picture.
    if (image.isNull())
        image = album.picture(slot);
    FullScreenView view(image, album.naturalSize(slot), m_context.window);
    view.setWindowIcon(m_context.window ? m_context.window->windowIcon() : QIcon());
    view.showMaximized();
    // The view runs modally and returns when it is closed.
    view.exec();
}

void SlotActions::handOffPicture(int slot)
{
    workPicturesReady();
    // The sibling program reads the picture from this fixed name in the hand-off folder; any file
    // already there is replaced.
    const QString sendFile = m_context.handOffFolder + QStringLiteral("/sendAlb.sys");
    if (!copyFileReplacing(workPicturePath(m_context.workFolder, slot), sendFile)) {
        tell(QStringLiteral("トモレへ送る画像を用意できませんでした。"));
        return;
    }
    const QString folder = m_context.programFolder;
    // This changes the current folder of the whole process, not only the folder of the program
    // that is started.
    QDir::setCurrent(folder);
    // The name without an extension is tried before the .exe name; the first one that exists as a
    // file is started with the argument pmrumika, and either way the method returns.
    for (const QString &name : {QStringLiteral("tomore"), QStringLiteral("tomore.exe")}) {
        const QString program = QDir(folder).filePath(name);
        if (QFileInfo(program).isFile()) {
            if (!m_context.launcher->startDetached(program, {QStringLiteral("pmrumika")}, folder))
                tell(QStringLiteral("トモレを起動できませんでした。"));
            return;
        }
    }
    // Reached only when neither program file exists; Yes opens the home page so the program can be
    // installed.
    const PromptAnswer answer = m_context.prompts->ask(
        {QStringLiteral("Pelimoソラネシリーズ トモレ Ver%1 をインストールする必要があります。\n"
                        "インストールしますか？")
             .arg(RUMIKA_VERSION_MAJOR),
         PromptIcon::None, PromptButtons::YesNo, PromptAnswer::Yes, m_context.caption()});
    if (answer == PromptAnswer::Yes)
        m_context.launcher->openUrl(QUrl(homePageAddress()));
}

void SlotActions::startDrag(int slot)
{
    if (!m_context.album->hasPicture(slot))
        return;
    // The source slot for swapSlots, which a drop on another slot then moves.
    m_currentSlot = slot;
    // The drag is parented to the window and offers only a move; exec returns when the button is
    // released.
    auto *drag = new QDrag(m_context.window);
    drag->setMimeData(SlotFrame::dragData(slot));
    const QImage picture = m_context.album->picture(slot);
    // The drag image is the picture scaled to fit 96 by 96, keeping its aspect ratio; for example,
    // 400x300 becomes 96x72.
    if (!picture.isNull())
        drag->setPixmap(
            QPixmap::fromImage(picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    drag->exec(Qt::MoveAction);
}

} // namespace rumika
