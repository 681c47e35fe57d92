#include "app/mainwindow.h"

#include "app/noticebar.h"
#include "app/accessibility.h"
#include "app/albumpanel.h"
#include "app/appicon.h"
#include "app/textscale.h"
#include "album/albumeditor.h"
#include "album/albumstore.h"
#include "album/pictureloading.h"
#include "album/picturewatch.h"
#include "album/recovery.h"
#include "album/workfiles.h"
#include "platform/homepage.h"
#include "app/toolbuttons.h"
#include "app/windowmessages.h"
#include "app/exportdialog.h"
#include "app/pictureprogress.h"
#include "app/recoverykeeper.h"
#include "app/reportmessages.h"
#include "html/htmlexport.h"
#include "platform/files.h"
#include "print/copies.h"
#include "app/printdialog.h"
#include "app/printjobwatch.h"
#include "app/printprogress.h"
#include "print/printdelivery.h"
#include "print/printjob.h"
#include "platform/launcher.h"
#include "platform/workfolderlock.h"
#include "app/commentbox.h"
#include "app/emptyslotpicture.h"
#include "app/pagesheet.h"
#include "pictures/sheetlayout.h"
#include "app/slotactions.h"
#include "app/slotframe.h"
#include "pictures/slotgeometry.h"
#include "pictures/picturefile.h"
#include "platform/datetaken.h"
#include "platform/prompts.h"
#include "platform/terminationsignals.h"
#include "platform/translation.h"
#include "platform/units.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace rumika {

namespace {

const QString MainCaption = QStringLiteral("ルミカ[Pelimoソラネ]");

// More copies than this are surely a typing slip.
constexpr long long MaxCopies = 999;

// The page view starts 96 pixels from the top, under the banner and the band.
constexpr int PageViewTop = 96;

// An album opened at the start has its pictures decoded after the window's
// first paint; a window not shown by then (one built by a test) gets them
// after this long all the same.
constexpr int UnshownWindowLoadingMs = 500;

// The font families by the names a user knows, each once: Qt lists a family that
// several foundries make as "C059 [urw]", "C059 [UKWN]", and a font name with a
// foundry in brackets is not what an album file holds.
QStringList listedFontFamilies()
{
    QStringList families;
    for (QString family : QFontDatabase::families()) {
        if (family.startsWith(u'.'))
            continue;
        const qsizetype open = family.lastIndexOf(u'[');
        if (family.endsWith(u']') && open >= 0 && family.indexOf(u']', open) == family.size() - 1) {
            family.truncate(open);
            while (!family.isEmpty() && family.back().isSpace())
                family.chop(1);
        }
        if (!families.contains(family))
            families.append(family);
    }
    families.sort(Qt::CaseInsensitive);
    return families;
}

QColor vbColour(unsigned bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void setBackground(QWidget *w, const QColor &colour)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
}

// Keeps Ctrl+Z and Ctrl+Y from the text boxes of a window, which would take
// them for their own undo: left unclaimed, the keys reach the window's
// shortcuts for the album's history.
class HistoryKeys : public QObject
{
public:
    explicit HistoryKeys(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        auto *box = qobject_cast<QWidget *>(watched);
        const bool historyKey = key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
            || key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_Y)
            || key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
        if (!historyKey || !box || !(box == m_window || m_window->isAncestorOf(box)))
            return false;
        event->ignore();
        return true;
    }

private:
    QWidget *m_window;
};

} // namespace

MainWindow::MainWindow(const Environment &environment, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_prompts(*environment.prompts)
{
    m_environment.prompts = &m_prompts;
    if (m_environment.termination) {
        // From the first question of the start on: a logout must not wait for
        // someone to answer it.
        connect(m_environment.termination, &TerminationSignals::terminationRequested, this,
                &MainWindow::endSession);
        connect(qApp, &QGuiApplication::commitDataRequest, this, &MainWindow::endSession);
    }
    startUp();
    m_startingUp = false;
    if (m_prompts.holding()) {
        // The session ended while the window was starting: what was not said
        // is kept for the next start, and the window is never shown.
        keepHeldMessages(heldMessagesFile(), m_prompts.held(), QDateTime::currentDateTime());
        m_ended = true;
    }
}

MainWindow::~MainWindow() = default;

void MainWindow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        // After the whole first paint, children and all: a turn of the loop.
        QTimer::singleShot(0, this, [this] {
            Q_EMIT firstPainted();
            completeWindow();
        });
    }
}

void MainWindow::completeWindow()
{
    m_loading->release();
    // What the first paint does not show: the watch on the work pictures
    // (the pictures are decoded from here on, as the files are now), the
    // socket of other programs' messages, the album panel, the other pages,
    // the window's icon.
    giveApplicationIcon();
    if (!m_pictureWatch)
        setupPictureWatch();
    m_messages->listen();
    panel();
    buildNextSheet();
}

void MainWindow::buildNextSheet()
{
    // One page a turn of the event loop: what the user does meanwhile is
    // not kept waiting.
    const auto missing = std::find(m_sheets.begin(), m_sheets.end(), nullptr);
    if (missing == m_sheets.end())
        return;
    buildSheetsUpTo(int(missing - m_sheets.begin()));
    QTimer::singleShot(0, this, &MainWindow::buildNextSheet);
}

void MainWindow::startUp()
{
    QString folderError;
    m_folders = findFolders(m_environment.programFolder, &folderError);
    m_workLock = std::make_unique<WorkFolderLock>(m_folders.workFolder);
    m_folders.pictureFolder = m_workLock->pictureFolder();
    m_workLock->keepFolderIfHolding(RecoveryFileName);
    m_editor = std::make_unique<AlbumEditor>(m_album, m_folders.pictureFolder);
    m_editor->setDevicePixelRatio(devicePixelRatioF());
    m_album.setEdited(false);
    // Before anything else: what the last run could not say at its end (why
    // its save failed), then an album whose edits outlived an end that was not
    // ordinary. Clearing the work pictures and the abandoned folders waits for
    // the answer, since the copy's pictures lie among them.
    showHeldMessages();
    RecoveryKeeper::Context keeping;
    keeping.editor = m_editor.get();
    keeping.pictureFolder = m_folders.pictureFolder;
    keeping.workFolder = m_folders.workFolder;
    keeping.lock = m_workLock.get();
    keeping.prompts = &m_prompts;
    keeping.fixedAlbumName = m_environment.albumNameArgument;
    keeping.caption = MainCaption;
    m_recovery = new RecoveryKeeper(keeping, this);
    const std::optional<RecoveryCopy> recovered = m_recovery->offerCopies();
    m_workLock->removeAbandonedFolders(RecoveryFileName);
    if (!recovered)
        clearWorkFiles(m_folders.pictureFolder);

    setWindowTitle(MainCaption);
    const QRect restored = units::twipsToPx(0, 0, 10950, 7740);
    resize(restored.size());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    setupStore();
    // The headers of an album named on the command line are read beside the
    // building of the window, on the core its thread leaves.
    if (fixedAlbumMode() && !recovered && isPlainFileName(m_environment.albumNameArgument))
        m_store->readHeadersAhead(m_environment.albumNameArgument);
    setupBanner();
    setupPageView();
    setupScrollBars();
    setupSlotActions();
    setupSheets();
    setupToolbar();
    setupWindowMessages();
    setupNoticeBar();
    fillFontLists();
    m_currentPage = 0;
    // The pictures of an album opened now are decoded, and the pages out of
    // view built, once the window has been painted (see paintEvent): until
    // then the cores are the window's.
    m_loading->hold();
    QTimer::singleShot(UnshownWindowLoadingMs, this, &MainWindow::completeWindow);

    if (fixedAlbumMode()) {
        const QString name = m_environment.albumNameArgument;
        for (Command command : {Command::New, Command::Save, Command::Open})
            toolButton(command)->hide();
        m_album.setName(name);
        setWindowTitle(MainCaption + QStringLiteral(" - ") + name);
        if (!isPlainFileName(name)) {
            // Such a name would reach outside the data folder: nothing is opened,
            // saved or removed under it.
            m_refusedAlbumName = true;
            m_environment.prompts->ask({QStringLiteral("「%1」はアルバムの名前に使えません。\n"
                                                       "/ や制御文字を含まない名前で起動して下さい。")
                                            .arg(name),
                                        PromptIcon::Critical, PromptButtons::Ok, PromptAnswer::Ok,
                                        MainCaption});
        } else if (!recovered && m_store->exists(name)) {
            tellLoad(*m_environment.prompts, m_store->load());
        }
    }
    if (recovered)
        m_recovery->restore(*recovered);
    m_recovery->startKeeping(*m_notices);
    setupHistory();
    setupAccessibility();
    setupKeyboard();
    fitPartsToText();

    // Keys typed before the user clicks into a box go nowhere, rather than into
    // the first page title that the tab order would give the focus to.
    m_pageView->setFocus(Qt::OtherFocusReason);

    if (!folderError.isEmpty()) {
        m_environment.prompts->ask({QStringLiteral("フォルダ %1 を作成できませんでした。\n"
                                                   "写真の読み込みや保存ができないことがあります。")
                                        .arg(QDir::toNativeSeparators(folderError)),
                                    PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok, MainCaption});
    }
}

void MainWindow::setupBanner()
{
    // Before the first widget: the window's parts are read through these.
    installAccessibleInterfaces();
    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("versionBanner"));
    m_banner->setGeometry(units::twipsToPx(0, 0, 10575, 975));
    // The version stands at the banner's top right, above the toolbar buttons.
    m_banner->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_banner->setText(QStringLiteral("Ver. %1.%2     ")
                          .arg(RUMIKA_VERSION_MAJOR)
                          .arg(RUMIKA_VERSION_MINOR, 2, 10, QLatin1Char('0')));
    setBackground(m_banner, vbColour(0x404040));
    QPalette p = m_banner->palette();
    p.setColor(QPalette::WindowText, vbColour(0xC0FFC0));
    m_banner->setPalette(p);

    m_band = new QLabel(this);
    m_band->setGeometry(units::twipsToPx(0, 960, 10575, 495));
    setBackground(m_band, vbColour(0x80FF80));

    auto *fontCaption = new QLabel(QStringLiteral("書体"), this);
    fontCaption->move(units::twipsToPx(120), units::twipsToPx(1080));
    fontCaption->adjustSize();
    m_fontList = new QComboBox(this);
    m_fontList->setObjectName(QStringLiteral("fontList"));
    m_fontList->setGeometry(units::twipsToPx(600, 1080, 2295, 300));
    m_fontList->setFocusPolicy(Qt::ClickFocus);
    fontCaption->setBuddy(m_fontList);

    auto *sizeCaption = new QLabel(QStringLiteral("文字サイズ"), this);
    sizeCaption->move(units::twipsToPx(3120), units::twipsToPx(1080));
    sizeCaption->adjustSize();
    m_fontSizeList = new QComboBox(this);
    m_fontSizeList->setObjectName(QStringLiteral("fontSizeList"));
    m_fontSizeList->setGeometry(units::twipsToPx(4080, 1080, 1215, 300));
    m_fontSizeList->setFocusPolicy(Qt::ClickFocus);
    sizeCaption->setBuddy(m_fontSizeList);
    for (QLabel *caption : {fontCaption, sizeCaption}) {
        QPalette cp = caption->palette();
        cp.setColor(QPalette::WindowText, Qt::black);
        caption->setPalette(cp);
    }
}

void MainWindow::setupPageView()
{
    m_pageView = new QWidget(this);
    m_pageView->setObjectName(QStringLiteral("pageView"));
    setBackground(m_pageView, vbColour(0xC0FFC0));
    const QRect designed = units::twipsToPx(0, 1440, 8175, 5775);
    m_pageView->setGeometry(0, PageViewTop, designed.width(), designed.height());
}

void MainWindow::setupScrollBars()
{
    m_vScroll = new QScrollBar(Qt::Vertical, this);
    m_vScroll->setObjectName(QStringLiteral("verticalBar"));
    m_vScroll->setGeometry(units::twipsToPx(8400, 1320, 255, 5655));
    m_vScroll->setSingleStep(5);
    m_vScroll->setPageStep(10);
    m_vScroll->setRange(0, 0);
    connect(m_vScroll, &QScrollBar::valueChanged, this,
            [this](int value) { setSheetsTop(sheetlayout::sheetTopForScroll(value)); });

    m_hScroll = new QScrollBar(Qt::Horizontal, this);
    m_hScroll->setObjectName(QStringLiteral("horizontalBar"));
    m_hScroll->setGeometry(units::twipsToPx(4440, 7200, 2895, 255));
    m_hScroll->setRange(0, PageCount - 1);
    m_hScroll->setSingleStep(1);
    m_hScroll->setPageStep(1);
    connect(m_hScroll, &QScrollBar::valueChanged, this, [this](int value) {
        m_currentPage = value;
        layoutPages();
    });
}

void MainWindow::setupSheets()
{
    m_sheetsTop = sheetlayout::sheetTopForScroll(m_vScroll->value());
    connect(&m_album, &Album::fontChanged, this, &MainWindow::applyAlbumFont);
    // The first page; the others as they come into view (layoutPages), and
    // all of them once the window has been painted.
    sheet(0)->show();
}

PageSheet *MainWindow::sheet(int page)
{
    buildSheetsUpTo(page);
    return m_sheets.at(page);
}

void MainWindow::buildSheetsUpTo(int lastPage)
{
    for (int p = 0; p <= lastPage; ++p) {
        if (!m_sheets.at(p))
            buildSheet(p);
    }
}

void MainWindow::buildSheet(int p)
{
    auto *sheet = new PageSheet(p, m_pageView);
    m_sheets[p] = sheet;
    sheet->hide();
    sheet->setObjectName(QStringLiteral("sheet%1").arg(p));
    placeSheetTop(sheet);
    // Moving over the background hides the toolbar's highlight.
    sheet->setMouseTracking(true);
    sheet->inner()->setMouseTracking(true);
    sheet->installEventFilter(this);
    sheet->inner()->installEventFilter(this);

    sheet->titleBox()->setText(m_album.pageTitle(p));
    connect(sheet->titleBox(), &QLineEdit::textChanged, &m_album,
            [this, p](const QString &text) { m_editor->typePageTitle(p, text); });
    connect(&m_album, &Album::pageTitleChanged, sheet, [this, p, sheet](int page) {
        if (page == p && sheet->titleBox()->text() != m_album.pageTitle(p))
            sheet->titleBox()->setText(m_album.pageTitle(p));
    });
    // Tab runs page by page: page title, then title and comment of each slot.
    QWidget *previous = p > 0 ? m_sheets.at(p - 1)->commentBox(SlotsPerPage - 1) : nullptr;
    QWidget *order[] = {sheet->titleBox(),      sheet->slotTitleBox(0), sheet->commentBox(0),
                        sheet->slotTitleBox(1), sheet->commentBox(1),   sheet->slotTitleBox(2),
                        sheet->commentBox(2)};
    for (QWidget *w : order) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    if (m_appliedAlbumFont)
        applyAlbumFontTo(sheet);
    for (int k = 0; k < SlotsPerPage; ++k)
        bindSlot(slotOf(p, k));
}

void MainWindow::bindSlot(int slot)
{
    PageSheet *sheet = m_sheets.at(pageOfSlot(slot));
    const int k = positionOfSlot(slot);
    QLineEdit *title = sheet->slotTitleBox(k);
    CommentBox *comment = sheet->commentBox(k);
    // The album's texts, before the boxes pass what they are given on as typing.
    title->setText(m_album.slotTitle(slot));
    title->setCursorPosition(0);
    // Its undo would compete with the album's (setupHistory).
    comment->setUndoRedoEnabled(false);
    comment->setPlainText(m_album.comment(slot));

    connect(title, &QLineEdit::textChanged, &m_album,
            [this, slot](const QString &text) { m_editor->typeSlotTitle(slot, text); });
    connect(&m_album, &Album::slotTitleChanged, title, [this, slot, title](int s) {
        if (s == slot && title->text() != m_album.slotTitle(slot)) {
            title->setText(m_album.slotTitle(slot));
            // A title longer than its box shows its start, as it was typed.
            title->setCursorPosition(0);
        }
    });
    connect(comment, &QPlainTextEdit::textChanged, &m_album,
            [this, slot, comment] { m_editor->typeComment(slot, comment->toPlainText()); });
    connect(&m_album, &Album::commentChanged, comment, [this, slot, comment](int s) {
        if (s == slot && comment->toPlainText() != m_album.comment(slot))
            comment->setPlainText(m_album.comment(slot));
    });
    connect(&m_album, &Album::pictureChanged, this, [this, slot](int s) {
        if (s == slot)
            refreshSlot(slot);
    });
    bindCommentBox(slot);
    bindSlotFrame(slot);
    refreshSlot(slot);
    describeSlot(slot);
}

void MainWindow::bindCommentBox(int slot)
{
    PageSheet *sheet = m_sheets.at(pageOfSlot(slot));
    const int k = positionOfSlot(slot);
    CommentBox *box = sheet->commentBox(k);
    connect(box, &CommentBox::focusEntered, this, [this, sheet, box] {
        m_savedCommentGeometry = units::geometryMm(box);
        units::setGeometryMm(box,
                             sheetlayout::enlargedCommentRect(m_savedCommentGeometry, sheet->innerSizeMm()));
        QPalette p = box->palette();
        p.setColor(QPalette::Base, vbColour(0xC0FFFF));
        box->setPalette(p);
        box->raise();
        QTextCursor cursor = box->textCursor();
        cursor.movePosition(QTextCursor::End);
        box->setTextCursor(cursor);
    });
    connect(box, &CommentBox::focusLeft, this, [this, box] {
        if (m_savedCommentGeometry.isValid())
            units::setGeometryMm(box, m_savedCommentGeometry);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, Qt::white);
        box->setPalette(p);
        box->lower();
    });
    connect(box, &CommentBox::escapePressed, this,
            [sheet, k] { sheet->frame(k)->setFocus(Qt::OtherFocusReason); });
}

void MainWindow::setupSlotActions()
{
    SlotActions::Context context;
    context.album = &m_album;
    context.editor = m_editor.get();
    context.prompts = m_environment.prompts;
    context.launcher = m_environment.launcher;
    context.window = this;
    context.workFolder = m_folders.pictureFolder;
    context.handOffFolder = m_folders.workFolder;
    context.programFolder = m_folders.programFolder;
    context.caption = [this] { return caption(); };
    context.workPicturesReady = [this] {
        if (m_loading)
            m_loading->waitForCopies();
    };
    m_slotActions = std::make_unique<SlotActions>(context);
}

void MainWindow::bindSlotFrame(int slot)
{
    SlotFrame *frame = slotFrame(slot);
    SlotActions *actions = m_slotActions.get();
    // By the mouse.
    connect(frame, &SlotFrame::pressed, actions,
            [actions](int slot, Qt::MouseButton button, bool, const QPoint &globalPos) {
                actions->setCurrentSlot(slot);
                if (button == Qt::RightButton)
                    actions->openMenu(globalPos);
            });
    connect(frame, &SlotFrame::dragStarted, actions, &SlotActions::startDrag);
    connect(frame, &SlotFrame::pictureDoubleClicked, actions, &SlotActions::showFullScreen);
    connect(frame, &SlotFrame::filesDropped, actions, &SlotActions::importDroppedFile);
    connect(frame, &SlotFrame::slotDropped, actions, [actions](int target, int source) {
        actions->setCurrentSlot(source);
        actions->swapSlots(target);
    });
    // By keys (see setupKeyboard).
    connect(frame, &SlotFrame::menuRequested, actions, [actions](int slot, const QPoint &globalPos) {
        actions->setCurrentSlot(slot);
        actions->openMenu(globalPos);
    });
    connect(frame, &SlotFrame::openRequested, actions, &SlotActions::showFullScreen);
    connect(frame, &SlotFrame::deleteRequested, actions, &SlotActions::deletePicture);
    connect(frame, &SlotFrame::moveRequested, this, &MainWindow::moveSlotByKeys);
}

void MainWindow::setupToolbar()
{
    struct Button
    {
        Command command;
        const char *toolTip;
        int left;
    };
    const Button buttons[] = {{Command::New, "新規", 0},
                              {Command::Open, "開く", 720},
                              {Command::Save, "保存", 1440},
                              {Command::Print, "印刷", 2160},
                              {Command::Pictures, "マイ ピクチャを開く", 2880},
                              {Command::Html, "hrm作成", 3600},
                              {Command::HomePage, "Pelimoホームページへアクセスします", 9480},
                              {Command::Manual, "説明書", 10200}};
    for (const Button &b : buttons) {
        auto *button = new ToolButton(b.command, commandIcon(b.command), QString::fromUtf8(b.toolTip), this);
        button->setGeometry(units::twipsToPx(b.left, 240, 720, 720));
        connect(button, &ToolButton::clicked, this, &MainWindow::runCommand);
        connect(button, &ToolButton::hovered, this, &MainWindow::placeHoverMask);
        m_buttons.append(button);
    }
    m_mainMask = new HoverMask(this);
    m_mainMask->setObjectName(QStringLiteral("mainHoverMask"));
    m_mainMask->setGeometry(units::twipsToPx(0, 0, 615, 495));
    m_placedMask = m_mainMask;

    // Moving over the background hides the highlight.
    for (QWidget *w : std::initializer_list<QWidget *>{this, m_pageView, m_banner, m_band}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // (And the sheets, as each is built.)
    for (QLabel *caption : findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        caption->setMouseTracking(true);
        caption->installEventFilter(this);
    }
}

void MainWindow::setupStore()
{
    PictureLoading::Context pictures;
    pictures.album = &m_album;
    pictures.workFolder = m_folders.pictureFolder;
    pictures.devicePixelRatio = devicePixelRatioF();
    // The page in the middle of the view and the two beside it.
    pictures.slotsInView = [this] {
        QList<int> slotNumbers;
        const int middle = m_hScroll ? m_hScroll->value() : 0;
        for (int page : {middle, middle - 1, middle + 1})
            for (int k = 0; k < SlotsPerPage && page >= 0 && page < PageCount; ++k)
                slotNumbers.append(page * SlotsPerPage + k);
        return slotNumbers;
    };
    m_loading = std::make_unique<PictureLoading>(pictures);
    m_loading->picturesFailed = [this](const QString &name, const QList<int> &slotNumbers) {
        tellPicturesFailed(*m_environment.prompts, name, slotNumbers);
    };

    AlbumStore::Context context;
    context.album = &m_album;
    context.editor = m_editor.get();
    context.loading = m_loading.get();
    context.dataFolder = m_folders.dataFolder;
    context.workFolder = m_folders.pictureFolder;
    context.fixedAlbumMode = fixedAlbumMode();
    m_store = std::make_unique<AlbumStore>(context);
}

AlbumPanel *MainWindow::panel()
{
    if (!m_panel)
        setupAlbumPanel();
    return m_panel;
}

void MainWindow::setupAlbumPanel()
{
    m_panel = new AlbumPanel(m_album, *m_store, *m_environment.prompts, m_folders.dataFolder, this);
    m_panel->move(0, 0);
    connect(m_panel, &AlbumPanel::closing, this, [this] { parkFocusOutside(m_panel); });
    auto *close = new ToolButton(Command::ClosePanel, commandIcon(Command::ClosePanel),
                                 QStringLiteral("閉じる"), m_panel);
    close->setGeometry(units::twipsToPx(3840, 0, 720, 720));
    connect(close, &ToolButton::clicked, this, &MainWindow::runCommand);
    connect(close, &ToolButton::hovered, this, &MainWindow::placeHoverMask);
    m_buttons.append(close);
    m_panelMask = new HoverMask(m_panel);
    m_panelMask->setObjectName(QStringLiteral("panelHoverMask"));
    m_panelMask->setGeometry(units::twipsToPx(0, 0, 615, 495));
    for (QWidget *w : std::initializer_list<QWidget *>{m_panel, m_panel->heading()}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    if (fixedAlbumMode())
        m_panel->nameBox()->setEnabled(false);
    // The panel grew with a larger text: its close button keeps to its right end.
    if (textScale() > 1.0)
        close->move(m_panel->width() - close->width() - units::twipsToPx(15), close->y());

    // Escape closes the album panel as its close button does. Opened by keys
    // from a toolbar button, the panel gives the focus back to it; opened by
    // a click, the focus rests on the page view as before (a text box would
    // take the next key unseen).
    auto *closePanel = new QShortcut(QKeySequence(Qt::Key_Escape), m_panel);
    closePanel->setContext(Qt::WidgetWithChildrenShortcut);
    connect(closePanel, &QShortcut::activated, m_panel, &AlbumPanel::closePanel);
    connect(m_panel, &AlbumPanel::closing, this, [this] {
        QWidget *back = m_focusBeforePanel;
        m_focusBeforePanel = nullptr;
        if (qobject_cast<ToolButton *>(back) && back->isVisibleTo(this) && !m_panel->isAncestorOf(back))
            back->setFocus(Qt::OtherFocusReason);
    });
}

SlotFrame *MainWindow::slotFrame(int slot)
{
    return sheet(pageOfSlot(slot))->frame(positionOfSlot(slot));
}

ToolButton *MainWindow::toolButton(Command command) const
{
    for (ToolButton *b : m_buttons)
        if (b->command() == command)
            return b;
    return nullptr;
}

void MainWindow::placeHoverMask(Command command)
{
    // The panel's close button lies on the album panel, under the panel's own mask.
    m_placedMask = command == Command::ClosePanel ? m_panelMask : m_mainMask;
    m_placedMask->setGeometry(toolButton(command)->geometry());
    m_placedMask->show();
    m_placedMask->raise();
}

void MainWindow::hideHoverMask()
{
    m_placedMask->hide();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove)
        hideHoverMask();
    // The panel shows before it takes the focus: this is where the user was.
    if (watched == m_panel && event->type() == QEvent::Show)
        m_focusBeforePanel = focusWidget();
    return QWidget::eventFilter(watched, event);
}

void MainWindow::runCommand(Command command)
{
    switch (command) {
    case Command::New:
        newAlbum();
        break;
    case Command::Open:
        if (m_album.isEdited()) {
            const PromptAnswer answer =
                m_environment.prompts->ask({QStringLiteral("現在の編集を破棄しますか？"), PromptIcon::None,
                                            PromptButtons::YesNo, PromptAnswer::No, caption()});
            if (answer != PromptAnswer::Yes)
                break;
        }
        panel()->showPanel(AlbumPanel::Mode::Open);
        break;
    case Command::Save:
        panel()->showPanel(AlbumPanel::Mode::Save);
        break;
    case Command::ClosePanel:
        m_panel->closePanel();
        break;
    case Command::Print:
        print();
        break;
    case Command::Pictures:
        openWithDesktop(QUrl::fromLocalFile(m_folders.picturesFolder));
        break;
    case Command::Html:
        exportHtml();
        break;
    case Command::HomePage:
        openWithDesktop(QUrl(homePageAddress()));
        break;
    case Command::Manual:
        openWithDesktop(QUrl::fromLocalFile(m_folders.programFolder + QStringLiteral("/rumika.htm")));
        break;
    default:
        break;
    }
}

void MainWindow::openWithDesktop(const QUrl &url)
{
    if (!m_environment.launcher->openUrl(url)) {
        m_environment.prompts->ask(
            {QStringLiteral("%1 を開けませんでした。")
                 .arg(url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString()),
             PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok, caption()});
    }
}

void MainWindow::newAlbum()
{
    const PromptAnswer answer = m_environment.prompts->ask(
        {QStringLiteral("現在のdevaを破棄して、新規作成しますか？"), PromptIcon::Warning,
         PromptButtons::YesNo, PromptAnswer::Yes, QStringLiteral("新規作成")});
    if (answer != PromptAnswer::Yes)
        return;
    for (PageSheet *sheet : builtSheets()) {
        parkFocusOutside(sheet);
        sheet->hide();
    }
    m_editor->newAlbum();
    m_currentPage = 0;
    m_hScroll->setValue(0);
    layoutPages();
}

void MainWindow::exportHtml()
{
    if (!m_exportDialog) {
        m_exportDialog = new ExportDialog(this);
        m_exportDialog->setWindowIcon(windowIcon());
    }
    m_loading->waitForCopies();
    HtmlExport job(m_album, m_folders.pictureFolder, specialFolder(SpecialFolder::Desktop));
    // The dialog asks for the title and the file name; cancelling it ends here.
    if (m_exportDialog->ask() != ExportDialog::Outcome::Create)
        return;
    const QString title = m_exportDialog->title();
    const QString fileName = m_exportDialog->fileName();
    // The names are checked and the folders made before the PNG question, which
    // comes before any picture is written.
    ExportReport report;
    if (const std::optional<ExportReport> refusal = job.prepare(title, fileName)) {
        report = *refusal;
    } else {
        const PngPictures png =
            job.hasPngPicture() ? askPngPictures(*m_environment.prompts, caption()) : PngPictures::Convert;
        PictureProgress progress(this, caption());
        report = job.run(title, fileName, png, &progress);
    }
    tellExport(*m_environment.prompts, caption(), report);
}

void MainWindow::setupWindowMessages()
{
    m_sendLabel = new QLabel(QStringLiteral("SEND"), this);
    m_sendLabel->setObjectName(QStringLiteral("sendLabel"));
    m_sendLabel->setGeometry(units::twipsToPx(7200, 960, 435, 180));
    m_sendLabel->hide();
    m_messages = std::make_unique<WindowMessages>(this, m_vScroll, m_hScroll);
    connect(m_messages.get(), &WindowMessages::textReceived, this, [this](const QString &text) {
        setSendCaption(text);
        setSendCaption(QStringLiteral("SEND"));
    });
}

void MainWindow::setupHistory()
{
    // Ctrl+Z and Ctrl+Y (or Ctrl+Shift+Z) take back and do again the album's
    // last change wherever the focus is in the window. The text boxes' own
    // undo would compete with it: their keys come here instead (eventFilter).
    const auto add = [this](const QKeySequence &keys, void (AlbumEditor::*step)()) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, m_editor.get(), [this, step] {
            m_loading->waitForCopies();
            (m_editor.get()->*step)();
        });
    };
    add(QKeySequence::Undo, &AlbumEditor::undo);
    add(QKeySequence(Qt::CTRL | Qt::Key_Y), &AlbumEditor::redo);
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &AlbumEditor::redo);
    // (Each comment box's own undo is off from its start: bindSlot.)
    qApp->installEventFilter(new HistoryKeys(this));
    // Typing in one box is one step until the focus leaves it.
    connect(qApp, &QApplication::focusChanged, m_editor.get(), &AlbumEditor::endTyping);
}

void MainWindow::setupPictureWatch()
{
    m_pictureWatch = new PictureWatch(m_album, m_folders.pictureFolder, this);
    connect(m_pictureWatch, &PictureWatch::rewritten, this, &MainWindow::reloadSlotPicture);
}

void MainWindow::reloadSlotPicture(int slot)
{
    // Another program wrote a new picture into the file in place: it is the
    // slot's picture now, and already the stored one, so it is no edit.
    const bool edited = m_album.isEdited();
    m_editor->decodeAgain(slot);
    m_album.setEdited(edited);
}

void MainWindow::setupNoticeBar()
{
    m_noticeBar = new NoticeBar(this);
    m_notices = std::make_unique<NoticePrompts>(*m_noticeBar);
    connect(m_noticeBar, &NoticeBar::changed, this, &MainWindow::placeParts);
}

void MainWindow::setSendCaption(const QString &text)
{
    if (m_sendLabel->text() == text)
        return;
    m_sendLabel->setText(text);
    if (text == QLatin1String("SEND"))
        return;
    // A text that is not a key press is passed over: the handler would do nothing
    // with it anyway.
    if (const auto key = parseKeyMessage(text))
        keyDown(key->first, key->second);
}

void MainWindow::keyDown(int keyCode, int shift)
{
    m_lastKeyDown = std::make_pair(keyCode, shift);
}

void MainWindow::print()
{
    if (!m_printDialog) {
        m_printDialog = new PrintDialog(m_folders.workFolder, *m_environment.prompts,
                                        InstalledPrinters::fromSystem(), this);
    }
    if (m_printDialog->openModal() == PrintDialog::Outcome::Cancel)
        return;
    PrintOptions options = m_printDialog->options();
    PrintTarget target = m_printDialog->target();
    if (!m_album.name().isEmpty())
        target.title = m_album.name();
    if (target.isPdfFile()) {
        // A file is written once; copies are for paper.
        options.copies = 1;
        target.pdfFile = askPdfFileName(*m_environment.prompts, m_album.name());
        if (target.pdfFile.isEmpty())
            return;
    } else if (options.copies > MaxCopies) {
        // The copies box has no upper limit; a pasted "9e9" would keep the
        // printer busy for ever.
        m_environment.prompts->ask({QStringLiteral("印刷部数は %1 部までにして下さい。").arg(MaxCopies),
                                    PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok, caption()});
        return;
    }
    m_loading->waitForCopies();
    // The print dialog is gone by now; the progress window shows the pages
    // being drawn, and the main window takes no input until it closes.
    PrintProgress progress(this);
    const PrintReport report =
        deliverAlbum(m_album, target, options, m_folders.pictureFolder, m_hScroll->value(), &progress);
    tellPrint(*m_environment.prompts, caption(), report);
    if (report.job > 0) {
        if (!m_jobWatch) {
            m_jobWatch = new PrintJobWatch(
                [this](const QString &printer, const JobStatus &status) {
                    // Long after the print was asked for, while the user may be typing.
                    tellPrintJobHeld(*m_notices, caption(), printer, status);
                },
                this);
        }
        m_jobWatch->follow(target.printer, report.job);
    }
}

void MainWindow::refreshSlot(int slot)
{
    SlotFrame *frame = slotFrame(slot);
    if (m_album.pictureUnreadable(slot)) {
        // Over the whole frame, like the empty slot's placeholder.
        const QString kind = m_album.unreadableKind(slot);
        frame->showUnreadable(kind.isEmpty() ? QStringLiteral("この写真は表示できません\n"
                                                              "（ファイルはそのまま残ります）")
                                             : QStringLiteral("この写真（%1）は表示できません\n"
                                                              "（ファイルはそのまま残ります）")
                                                   .arg(kind),
                              slotPictureRectMm(EmptySlotPictureSize));
    } else if (m_album.hasPicture(slot))
        frame->showPicture(m_album.picture(slot), slotPictureRectMm(m_album.naturalSize(slot)));
    else
        frame->showEmpty(emptySlotPicture(frame->devicePixelRatioF()));
}

void MainWindow::fillFontLists()
{
    for (int size = 8; size <= 12; ++size)
        m_fontSizeList->addItem(QString::number(size));
    m_fontSizeList->setCurrentIndex(0);
    m_album.setFontSize(8);

    m_fontList->addItems(listedFontFamilies());
    m_fontList->setCurrentIndex(std::max(fontEntry(m_fontList->font().family()), 0));
    m_album.setFontName(m_fontList->currentText());
    applyAlbumFont();

    connect(m_fontList, &QComboBox::currentTextChanged, m_editor.get(), &AlbumEditor::setFontName);
    connect(m_fontSizeList, &QComboBox::currentTextChanged, m_editor.get(),
            [this](const QString &text) { m_editor->setFontSize(text.toInt()); });
}

int MainWindow::fontEntry(const QString &name) const
{
    const int exact = m_fontList->findText(name);
    if (exact >= 0)
        return exact;
    // The list shows the names of the user's language (IPA Pゴシック under a
    // Japanese locale), while a name may come in another spelling (IPAPGothic),
    // or be a substitute: compare the fonts they stand for.
    const QString family = QFontInfo(QFont(name)).family();
    const int same = m_fontList->findText(family);
    if (same >= 0)
        return same;
    for (int i = 0; i < m_fontList->count(); ++i) {
        if (QFontInfo(QFont(m_fontList->itemText(i))).family() == family)
            return i;
    }
    return -1;
}

void MainWindow::applyAlbumFont()
{
    // The album font is for slot titles and comments; page titles keep their own.
    const QString name = m_album.fontName();
    const int size = m_album.fontSize();
    if (m_fontList->currentText() != name) {
        const int i = fontEntry(name);
        if (i >= 0) {
            const QSignalBlocker keepName(m_fontList);
            m_fontList->setCurrentIndex(i);
        }
    }
    if (m_fontSizeList->currentText() != QString::number(size)) {
        const int i = m_fontSizeList->findText(QString::number(size));
        if (i >= 0)
            m_fontSizeList->setCurrentIndex(i);
    }
    // Each setting reaches the sixty boxes once: the start sets the size,
    // the name and the album's own, most of them the same.
    if (m_appliedAlbumFont == std::make_pair(name, size))
        return;
    m_appliedAlbumFont = {name, size};
    for (PageSheet *sheet : builtSheets())
        applyAlbumFontTo(sheet);
}

void MainWindow::applyAlbumFontTo(PageSheet *sheet)
{
    const auto &[name, size] = *m_appliedAlbumFont;
    // A font this computer lacks shows as the page titles' font does, rather
    // than as whatever Latin font fontconfig would offer in its place.
    QFont titleFont;
    titleFont.setFamilies({name, WindowsUiFontName});
    titleFont.setPointSizeF(1.2 * size);
    QFont commentFont = titleFont;
    commentFont.setPointSizeF(size);
    for (int k = 0; k < SlotsPerPage; ++k) {
        sheet->slotTitleBox(k)->setFont(titleFont);
        sheet->commentBox(k)->setFont(commentFont);
    }
}

QList<PageSheet *> MainWindow::builtSheets() const
{
    QList<PageSheet *> sheets;
    for (PageSheet *sheet : m_sheets) {
        if (sheet)
            sheets.append(sheet);
    }
    return sheets;
}

void MainWindow::setSheetsTop(double top)
{
    m_sheetsTop = top;
    for (PageSheet *sheet : builtSheets())
        placeSheetTop(sheet);
}

void MainWindow::placeSheetTop(PageSheet *sheet)
{
    QRectF g = units::geometryMm(sheet);
    g.moveTop(m_sheetsTop);
    units::setGeometryMm(sheet, g);
}

void MainWindow::parkFocusOutside(QWidget *leaving)
{
    // Hiding the widget that holds the focus makes Qt pass the focus along the tab
    // chain to the next shown box, a page title with its whole text selected, where
    // the next key would replace the title unseen. The page view, where keys do
    // nothing, takes it instead. The window's own focus widget is asked, not the
    // application's: while a message box is up, that is the one the window gives
    // the focus back to when it is active again.
    QWidget *focus = focusWidget();
    if (focus && (focus == leaving || leaving->isAncestorOf(focus)))
        m_pageView->setFocus(Qt::OtherFocusReason);
}

void MainWindow::layoutPages()
{
    const double viewWidth = units::pxToMm(m_pageView->width());
    const auto placement = sheetlayout::placePages(viewWidth, sheetlayout::SheetWidth, m_currentPage);
    for (int p = 0; p < PageCount; ++p) {
        if (!placement.visible.at(p)) {
            if (PageSheet *sheet = m_sheets.at(p)) {
                parkFocusOutside(sheet);
                sheet->hide();
            }
            continue;
        }
        PageSheet *sheet = this->sheet(p);
        QRectF g = units::geometryMm(sheet);
        g.moveLeft(placement.left.at(p));
        units::setGeometryMm(sheet, g);
        sheet->show();
    }
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Below this size everything keeps its last placement.
    const QSize outer = frameGeometry().size();
    if (outer.width() < units::twipsToPx(7500) || outer.height() < units::twipsToPx(6000))
        return;
    placeParts();
}

void MainWindow::placeParts()
{
    const int w = width();
    const int h = height();
    // Notices stand between the font band and the pages, which move down
    // while any is shown.
    int top = PageViewTop;
    if (m_noticeBar && m_noticeBar->isVisibleTo(this)) {
        const int barHeight = m_noticeBar->heightForWidth(w) > 0 ? m_noticeBar->heightForWidth(w)
                                                                 : m_noticeBar->sizeHint().height();
        m_noticeBar->setGeometry(0, PageViewTop, w, barHeight);
        m_noticeBar->raise();
        top += barHeight;
    }
    m_pageView->setGeometry(0, top, w, h - top - m_hScroll->height());
    m_banner->resize(w, m_banner->height());
    m_band->resize(w, m_band->height());
    m_vScroll->setGeometry(w - m_vScroll->width(), top, m_vScroll->width(), m_pageView->height());
    m_hScroll->setGeometry(0, h - m_hScroll->height(), w - m_vScroll->width(), m_hScroll->height());

    const auto vertical =
        sheetlayout::placeVertically(units::pxToMm(m_pageView->height()), sheetlayout::SheetHeight);
    if (!vertical.scrolls) {
        setSheetsTop(vertical.centredTop);
        m_vScroll->setEnabled(false);
    } else {
        m_vScroll->setMaximum(vertical.scrollMaximum);
        m_vScroll->setValue(0);
        setSheetsTop(sheetlayout::sheetTopForScroll(0));
        m_vScroll->setEnabled(true);
    }
    layoutPages();
}

QString MainWindow::heldMessagesFile() const
{
    return m_folders.workFolder + QStringLiteral("/held-messages.json");
}

void MainWindow::showHeldMessages()
{
    // The file goes once every message was on screen; a session that ends
    // meanwhile leaves them all for the next start.
    for (const Prompt &message : readHeldMessages(heldMessagesFile())) {
        m_prompts.askUnheld(message);
        if (m_prompts.holding())
            return;
    }
    forgetHeldMessages(heldMessagesFile());
}

bool MainWindow::queryExit()
{
    return runExit(ExitAsking::AskTheUser);
}

void MainWindow::endSession()
{
    if (m_ended)
        return;
    m_prompts.holdFromNowOn();
    if (m_startingUp)
        return; // the start sees it, see the constructor
    runExit(ExitAsking::NobodyToAsk);
    keepHeldMessages(heldMessagesFile(), m_prompts.held(), QDateTime::currentDateTime());
    m_ended = true;
    // Any window or box still open closes with the program.
    QCoreApplication::quit();
}

bool MainWindow::runExit(ExitAsking asking)
{
    if (fixedAlbumMode() && !m_refusedAlbumName) {
        bool content = false;
        for (int p = 0; p < PageCount; ++p)
            content = content || m_album.pageHasContent(p);
        if (content) {
            // A save that fails leaves the album edited, so the question below
            // still stands between the user and the loss.
            tellSave(*m_environment.prompts, m_store->save());
        } else {
            m_store->remove(m_album.name());
            m_album.setEdited(false);
        }
    }
    if (m_album.isEdited() && asking == ExitAsking::AskTheUser) {
        const PromptAnswer answer =
            m_environment.prompts->ask({QStringLiteral("現在の編集を破棄しますか？"), PromptIcon::None,
                                        PromptButtons::YesNo, PromptAnswer::No, caption()});
        if (answer != PromptAnswer::Yes)
            return false;
    }
    m_recovery->stop();
    if (m_album.isEdited() && asking == ExitAsking::NobodyToAsk) {
        // Edits that the session's end could not save, or had nobody to ask
        // about, stay with their work pictures for the next start to offer.
        m_recovery->keepTelling();
        return true;
    }
    m_recovery->remove();
    clearWorkFiles(m_folders.pictureFolder);
    return true;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_ended) {
        event->accept();
        return;
    }
    if (!queryExit()) {
        event->ignore();
        return;
    }
    event->accept();
    // The program ends at once: the other windows close with it.
    QCoreApplication::quit();
}

void MainWindow::setupAccessibility()
{
    m_pageView->setAccessibleName(QStringLiteral("アルバムのページ"));
    m_vScroll->setAccessibleName(QStringLiteral("ページの上下の位置"));
    m_hScroll->setAccessibleName(QStringLiteral("ページの選択"));
    m_hScroll->setAccessibleDescription(QStringLiteral("表示するページを選びます"));
    m_fontList->setAccessibleName(QStringLiteral("書体"));
    m_fontList->setAccessibleDescription(QStringLiteral("写真の題とコメントの書体"));
    m_fontSizeList->setAccessibleName(QStringLiteral("文字サイズ"));
    m_fontSizeList->setAccessibleDescription(QStringLiteral("写真の題とコメントの文字サイズ"));
    m_band->setAccessibleName(QStringLiteral("書体と文字サイズ"));
    // Each slot says whether it holds a picture, with its title and date; a
    // change is announced by Qt as the description changes.
    const auto described = [this](int slot) { describeSlot(slot); };
    connect(&m_album, &Album::pictureChanged, this, described);
    connect(&m_album, &Album::slotTitleChanged, this, described);
    connect(&m_album, &Album::commentChanged, this, described);
}

void MainWindow::describeSlot(int slot)
{
    // A slot is described as its page is built (bindSlot).
    if (!m_sheets.at(pageOfSlot(slot)))
        return;
    SlotFrame *frame = slotFrame(slot);
    const QString description = slotAccessibleDescription(m_album, slot);
    // Qt tells a screen reader of the change, whether or not the slot has the
    // focus: a picture dropped, deleted or exchanged is heard of.
    if (frame->accessibleDescription() != description)
        frame->setAccessibleDescription(description);
}

void MainWindow::fitPartsToText()
{
    const double scale = textScale();
    if (scale <= 1.0)
        return;
    // Larger text: each list stands after its caption, as wide as the design
    // times the text's growth and as tall as its text, in the band's middle.
    const int gap = units::twipsToPx(120);
    int left = units::twipsToPx(120);
    for (QComboBox *list : {m_fontList, m_fontSizeList}) {
        const int height = std::min(list->sizeHint().height(), m_band->height());
        const int top = m_band->y() + (m_band->height() - height) / 2;
        for (QLabel *caption : findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (caption->buddy() == list) {
                caption->adjustSize();
                caption->move(left, m_band->y() + (m_band->height() - caption->height()) / 2);
                left += caption->width() + gap;
            }
        }
        list->setGeometry(left, top, int(list->width() * scale), height);
        left += list->width() + 3 * gap;
    }
}

void MainWindow::setupKeyboard()
{
    // Tab reaches the font lists; a click still gives them the focus, the
    // wheel over them does not.
    m_fontList->setFocusPolicy(Qt::StrongFocus);
    m_fontSizeList->setFocusPolicy(Qt::StrongFocus);

    // The slots' keys are bound with each slot (bindSlotFrame).
    // (The album panel's keys come with the panel: setupAlbumPanel.)
}

QList<QWidget *> MainWindow::keyboardOrder()
{
    QList<QWidget *> order;
    const auto add = [&order](QWidget *w) {
        if (w && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
            order.append(w);
    };
    if (m_panel && m_panel->isVisible()) {
        // The panel lies over the toolbar and the font band: while it is open,
        // Tab stays in it.
        add(m_panel->fileList());
        add(m_panel->deleteButton());
        add(m_panel->nameBox());
        add(m_panel->mainButton());
        add(toolButton(Command::ClosePanel));
        return order;
    }
    QList<ToolButton *> buttons;
    for (ToolButton *b : m_buttons) {
        if (b->command() != Command::ClosePanel && b->isVisibleTo(this))
            buttons.append(b);
    }
    std::sort(buttons.begin(), buttons.end(),
              [](const ToolButton *a, const ToolButton *b) { return a->x() < b->x(); });
    for (ToolButton *b : buttons)
        add(b);
    add(m_fontList);
    add(m_fontSizeList);
    if (m_noticeBar->isVisibleTo(this)) {
        for (QPushButton *close : m_noticeBar->findChildren<QPushButton *>()) {
            if (close->isVisibleTo(m_noticeBar))
                add(close);
        }
    }
    // Every page, shown or not: focusByKeys turns to the page of the next box.
    buildSheetsUpTo(PageCount - 1);
    for (const PageSheet *sheet : m_sheets) {
        add(sheet->titleBox());
        for (int k = 0; k < SlotsPerPage; ++k) {
            add(sheet->frame(k));
            add(sheet->slotTitleBox(k));
            add(sheet->commentBox(k));
        }
    }
    return order;
}

bool MainWindow::focusNextPrevChild(bool next)
{
    const QList<QWidget *> order = keyboardOrder();
    if (order.isEmpty())
        return QWidget::focusNextPrevChild(next);
    QWidget *focus = focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < order.size() && focus; ++i) {
        if (order.at(i) == focus || order.at(i)->isAncestorOf(focus)) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        // From outside the order (the page view, a scroll bar): into the
        // current page, at its title, or back to what comes before it.
        if (m_panel && m_panel->isVisible()) {
            at = next ? -1 : 0;
        } else {
            at = order.indexOf(sheet(m_currentPage)->titleBox());
            if (next)
                --at;
        }
    }
    const qsizetype count = order.size();
    const qsizetype target = ((at + (next ? 1 : -1)) % count + count) % count;
    focusByKeys(order.at(target), next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MainWindow::focusByKeys(QWidget *target, Qt::FocusReason reason)
{
    for (int p = 0; p < PageCount; ++p) {
        // The page that takes the focus is the current one, and the page
        // selector shows it.
        if (m_sheets.at(p) && m_sheets.at(p)->isAncestorOf(target) && p != m_currentPage) {
            m_hScroll->setValue(p);
            break;
        }
    }
    target->setFocus(reason);
    scrollIntoView(target);
}

void MainWindow::scrollIntoView(QWidget *target)
{
    if (!m_pageView->isAncestorOf(target) || !m_vScroll->isEnabled())
        return;
    // The bar counts millimetres; a little of what lies around shows too.
    constexpr double MarginMm = 2;
    const QRect place(target->mapTo(m_pageView, QPoint(0, 0)), target->size());
    int value = m_vScroll->value();
    if (place.bottom() >= m_pageView->height())
        value += int(std::ceil(units::pxToMm(place.bottom() - m_pageView->height()) + MarginMm));
    if (place.top() < 0)
        value -= int(std::ceil(units::pxToMm(-place.top()) + MarginMm));
    m_vScroll->setValue(std::clamp(value, m_vScroll->minimum(), m_vScroll->maximum()));
}

void MainWindow::moveSlotByKeys(int slot, int step)
{
    const int target = slot + step;
    if (target < 0 || target >= SlotCount || !m_album.hasPicture(slot))
        return;
    m_slotActions->setCurrentSlot(slot);
    if (m_slotActions->swapSlots(target))
        focusByKeys(slotFrame(target), Qt::OtherFocusReason);
}

} // namespace rumika
