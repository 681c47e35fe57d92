#pragma once

#include "album/album.h"
#include "album/recovery.h"
#include "app/environment.h"
#include "app/sessionprompts.h"
#include "platform/folders.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QScrollBar;
class QTimer;

namespace rumika {

enum class Command;
class AlbumEditor;
class AlbumPanel;
class AlbumStore;
class ExportDialog;
class HoverMask;
class NoticeBar;
class NoticePrompts;
class PageSheet;
class PictureLoading;
class PictureWatch;
class PrintDialog;
class PrintJobWatch;
class RecoveryKeeper;
class SlotActions;
class SlotFrame;
class ToolButton;
class WindowMessages;
class WorkFolderLock;

// The main window: the whole album on ten page sheets, with the version banner,
// the font band, the toolbar, the page view and its scroll bars.
//
//   +--------------------------------------------------------------+
//   | toolbar buttons on the dark banner               Ver. 21.00   |
//   | 書体 [font list]  文字サイズ [size]     (light green band)      |
//   +--------------------------------------------------------------+-+
//   |   [sheet p-1]   [   sheet p (centred)   ]   [sheet p+1]      |^|
//   |                  page view (pale green)                       |v|
//   +--------------------------------------------------------------+-+
//   | <====== page selector (horizontal bar, pages 0..9) ======>   |
//
// The album itself is a plain object the window owns; the widgets show it and
// write the user's edits into it. The parts are found from outside by their
// object names: versionBanner, fontList, fontSizeList, pageView, sheet0..sheet9
// (slotFrame0..slotFrame29 on them), verticalBar, horizontalBar, albumPanel,
// command1..command10 (commandButtonName()), mainHoverMask, panelHoverMask and
// sendLabel.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(const Environment &environment, QWidget *parent = nullptr);
    ~MainWindow() override;

    Album &album() { return m_album; }
    // The album's owner: every change of the user's goes through it.
    AlbumEditor &editor() { return *m_editor; }
    const Folders &folders() const { return m_folders; }
    bool fixedAlbumMode() const { return !m_environment.albumNameArgument.isEmpty(); }
    QString caption() const { return windowTitle(); }

    int currentPage() const { return m_currentPage; }
    SlotActions &slotActions() { return *m_slotActions; }
    AlbumStore &store() { return *m_store; }
    // A command-line album name that cannot name a file was refused at start.
    bool refusedAlbumName() const { return m_refusedAlbumName; }

    WindowMessages &windowMessages() { return *m_messages; }
    // News that comes without the user's doing, shown above the pages.
    NoticeBar &noticeBar() { return *m_noticeBar; }
    // A text from another program passes through the hidden label "sendLabel";
    // "SEND" is its resting caption.
    void setSendCaption(const QString &text);
    // The key handler that texts from other programs reach. It takes no action;
    // the last key it received is kept so it can be seen.
    void keyDown(int keyCode, int shift);
    std::optional<std::pair<int, int>> lastKeyDown() const { return m_lastKeyDown; }

    // The toolbar's commands (toolbuttons.h).
    void runCommand(Command command);
    void newAlbum();

    // Places and shows the sheets around the current page.
    void layoutPages();
    // The exit: in the one-album mode the album is saved or removed; otherwise the
    // user is asked before unsaved edits are discarded. True when the program may end.
    bool queryExit();
    // The exit at the end of the session (a logout, SIGTERM, SIGHUP): the same
    // steps, but nothing waits for an answer. Unsaved edits outside the one-album
    // mode are not asked about, and what the exit would have said is held and
    // said at the next start. Then the program ends. While the window is still
    // starting, the question on screen is closed with the answer that keeps
    // data (a recovery copy stays, held messages stay held), nothing of the
    // exit runs, and ended() tells the caller not to show the window.
    void endSession();
    bool ended() const { return m_ended; }

Q_SIGNALS:
    // The first paint is done, children and all: the window stands whole on
    // the screen. What the start left for later comes next.
    void firstPainted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Tab and Shift+Tab in reading order over all pages (see setupKeyboard).
    bool focusNextPrevChild(bool next) override;

private:
    void startUp();
    void showHeldMessages();
    // Whether the exit may ask the user (the close box) or must not (a session end).
    enum class ExitAsking { AskTheUser, NobodyToAsk };
    bool runExit(ExitAsking asking);
    QString heldMessagesFile() const;
    void setupBanner();
    void setupPageView();
    void setupScrollBars();
    // The pages are built in their order: the first at the start, the others
    // as they come into view, and all once the window has been painted
    // (completeWindow). Every use of a page goes through sheet(), which builds
    // what is missing.
    void setupSheets();
    PageSheet *sheet(int page);
    void buildSheetsUpTo(int lastPage);
    void buildSheet(int page);
    QList<PageSheet *> builtSheets() const;
    // After the first paint, or a while after the start of a window never shown.
    void completeWindow();
    void buildNextSheet();
    void bindSlot(int slot);
    void bindSlotFrame(int slot);
    void bindCommentBox(int slot);
    void applyAlbumFont();
    void applyAlbumFontTo(PageSheet *sheet);
    int fontEntry(const QString &name) const;
    void fillFontLists();
    void setSheetsTop(double top);
    void placeSheetTop(PageSheet *sheet);
    void refreshSlot(int slot);
    void setupSlotActions();
    void setupToolbar();
    // The loading of pictures and the album store, from the start.
    void setupStore();
    // The album panel opens on a command: it is made after the first paint,
    // or when a command needs it sooner.
    AlbumPanel *panel();
    void setupAlbumPanel();
    SlotFrame *slotFrame(int slot);
    ToolButton *toolButton(Command command) const;
    void placeHoverMask(Command command);
    void hideHoverMask();
    void openWithDesktop(const QUrl &url);
    // Moves the keyboard focus to the page view when it is inside `leaving`, which
    // the program is about to hide.
    void parkFocusOutside(QWidget *leaving);
    void exportHtml();
    void setupWindowMessages();
    void setupNoticeBar();
    void setupPictureWatch();
    void setupHistory();
    void reloadSlotPicture(int slot);
    void placeParts();
    void print();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Names and descriptions for screen readers, kept up to date.
    void setupAccessibility();
    void describeSlot(int slot);
    // Everything the mouse does, by keys: the tab order, the slot keys.
    void setupKeyboard();
    // The font band's captions and lists, and the album panel's close button,
    // placed for the desktop's text size.
    void fitPartsToText();
    QList<QWidget *> keyboardOrder();
    // Gives `target` the focus, turning to its page and scrolling it into view.
    void focusByKeys(QWidget *target, Qt::FocusReason reason);
    void scrollIntoView(QWidget *target);
    // Exchanges the slot with the one `step` away, the focus following the picture.
    void moveSlotByKeys(int slot, int step);

    Environment m_environment;
    // Every part of the window asks through this, so that at the end of a session
    // nothing waits for an answer.
    SessionPrompts m_prompts;
    bool m_ended = false;
    bool m_startingUp = true;
    bool m_painted = false;
    // The album font the slot titles and comments have: name and size.
    std::optional<std::pair<QString, int>> m_appliedAlbumFont;
    // The copy of unsaved edits that outlives an end that is not ordinary.
    RecoveryKeeper *m_recovery = nullptr;
    Folders m_folders;
    std::unique_ptr<WorkFolderLock> m_workLock;
    Album m_album;
    std::unique_ptr<AlbumEditor> m_editor;
    int m_currentPage = 0;
    QRectF m_savedCommentGeometry; // the focused comment box before it grew

    QLabel *m_banner = nullptr;
    QLabel *m_band = nullptr;
    QComboBox *m_fontList = nullptr;
    QComboBox *m_fontSizeList = nullptr;
    QWidget *m_pageView = nullptr;
    QScrollBar *m_vScroll = nullptr;
    QScrollBar *m_hScroll = nullptr;
    std::array<PageSheet *, PageCount> m_sheets{}; // null until built
    double m_sheetsTop = 0;                        // mm, in the page view
    std::unique_ptr<SlotActions> m_slotActions;
    // Declared before the store, which uses it, so that it goes after it.
    std::unique_ptr<PictureLoading> m_loading;
    std::unique_ptr<AlbumStore> m_store;
    AlbumPanel *m_panel = nullptr;
    ExportDialog *m_exportDialog = nullptr;
    // Made at its first use and kept, hidden, afterwards.
    PrintDialog *m_printDialog = nullptr;
    // Follows the jobs printers took, made at the first one.
    PrintJobWatch *m_jobWatch = nullptr;
    QList<ToolButton *> m_buttons;
    HoverMask *m_mainMask = nullptr;
    HoverMask *m_panelMask = nullptr;
    HoverMask *m_placedMask = nullptr; // the hover highlight last placed
    bool m_refusedAlbumName = false;
    std::unique_ptr<WindowMessages> m_messages;
    NoticeBar *m_noticeBar = nullptr;
    PictureWatch *m_pictureWatch = nullptr;
    std::unique_ptr<NoticePrompts> m_notices;
    QLabel *m_sendLabel = nullptr;
    std::optional<std::pair<int, int>> m_lastKeyDown;
    // Where the focus was when the album panel opened, to go back to when it closes.
    QPointer<QWidget> m_focusBeforePanel;
};

} // namespace rumika
