/*
 * Builds the album panel as a fixed set of child widgets placed in design twips, and leaves it
 * hidden until showPanel sets the mode, rereads the data folder's file list and focuses the name
 * box. The name box and the album's name follow each other both ways. Clicking a listed file,
 * pressing Return or pressing the main button all end in the name box or in openOrSave, which
 * hands the work to the store and the prompts and then closes the panel. Deleting asks first and
 * keeps the panel open.
 */
#include "app/albumpanel.h"

#include "platform/translation.h"
#include "album/album.h"
#include "album/albumstore.h"
#include "app/reportmessages.h"
#include "app/textscale.h"
#include "platform/prompts.h"
#include "platform/units.h"

#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace rumika {

namespace {

const QString OpenCaption = QStringLiteral("開く");
const QString SaveCaption = QStringLiteral("保存");

// A place in twips of the design, grown with the desktop's text size.
QRect scaled(double left, double top, double width, double height)
{
    const double s = textScale();
    return units::twipsToPx(left * s, top * s, width * s, height * s);
}

QFont panelFont(double points)
{
    // At a text scale of 1.25 a 12-point panel font becomes 15 points.
    QFont font = designFont();
    font.setPointSizeF(points * textScale());
    return font;
}

} // namespace

AlbumPanel::AlbumPanel(Album &album, AlbumStore &store, Prompts &prompts, const QString &dataFolder,
                       QWidget *parent)
    : QWidget(parent)
    , m_album(album)
    , m_store(store)
    , m_prompts(prompts)
    , m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("albumPanel"));
    setGeometry(scaled(0, 0, 4575, 5055));
    // The desktop's window colour, a high-contrast one as well; the heading
    // keeps the banner's.
    setAutoFillBackground(true);

    // The leading full-width space sets the caption in from the heading's left edge.
    m_heading = new QLabel(QStringLiteral("　") + OpenCaption, this);
    m_heading->setGeometry(scaled(0, 0, 4575, 720));
    m_heading->setAutoFillBackground(true);
    QPalette hp = m_heading->palette();
    hp.setColor(QPalette::Window, QColor(64, 64, 64));
    hp.setColor(QPalette::WindowText, QColor(192, 255, 192));
    m_heading->setPalette(hp);
    m_heading->setFont(panelFont(12));

    m_folderLabel = new QLabel(QDir::toNativeSeparators(dataFolder), this);
    m_folderLabel->move(scaled(360, 840, 0, 0).topLeft());
    m_folderLabel->adjustSize();

    m_fileList = new QListWidget(this);
    m_fileList->setObjectName(QStringLiteral("albumList"));
    m_fileList->setGeometry(scaled(360, 1080, 2895, 2970));
    m_fileList->setFont(panelFont(12));
    m_fileList->setAccessibleName(QStringLiteral("アルバムの一覧"));
    m_fileList->setAccessibleDescription(QDir::toNativeSeparators(dataFolder));
    // Focusing the box also fires the event filter, so the chosen name ends up selected.
    connect(m_fileList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_nameBox->setText(item->text());
        m_nameBox->setFocus(Qt::MouseFocusReason);
    });

    m_deleteButton = new QPushButton(QStringLiteral("削除"), this);
    m_deleteButton->setGeometry(scaled(3480, 1080, 855, 495));
    connect(m_deleteButton, &QPushButton::clicked, this, &AlbumPanel::deleteNamed);
    m_deleteButton->setAccessibleDescription(QStringLiteral("ファイル名のアルバムを削除します"));

    auto *nameCaption = new QLabel(QStringLiteral("ファイル名"), this);
    nameCaption->setFont(panelFont(9.75));
    nameCaption->move(scaled(360, 4200, 0, 0).topLeft());
    nameCaption->adjustSize();

    m_nameBox = new QLineEdit(this);
    m_nameBox->setObjectName(QStringLiteral("nameBox"));
    m_nameBox->setGeometry(scaled(360, 4440, 2895, 270));
    m_nameBox->setMinimumHeight(int(22 * textScale()));
    nameCaption->setBuddy(m_nameBox);
    m_nameBox->setAccessibleName(QStringLiteral("ファイル名"));
    m_nameBox->setAccessibleDescription(QStringLiteral("アルバムの名前"));
    m_nameBox->installEventFilter(this);
    m_nameBox->setText(album.name());
    // Setting the box from nameChanged emits textChanged and setName again; the inequality check
    // ends that echo after one round.
    connect(m_nameBox, &QLineEdit::textChanged, &m_album, &Album::setName);
    connect(&m_album, &Album::nameChanged, m_nameBox, [this] {
        if (m_nameBox->text() != m_album.name())
            m_nameBox->setText(m_album.name());
    });
    connect(m_nameBox, &QLineEdit::returnPressed, this, &AlbumPanel::openOrSave);

    m_mainButton = new QPushButton(OpenCaption, this);
    m_mainButton->setGeometry(scaled(3480, 4320, 855, 495));
    connect(m_mainButton, &QPushButton::clicked, this, &AlbumPanel::openOrSave);

    // The panel starts hidden; only showPanel shows it.
    hide();
}

bool AlbumPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Focus on the name box selects the whole name, so typing replaces it. The
    // selection waits for the focus change to finish, which would undo it.
    if (watched == m_nameBox && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, m_nameBox, [box = m_nameBox] { box->selectAll(); });
    return QWidget::eventFilter(watched, event);
}

void AlbumPanel::showPanel(Mode mode)
{
    m_mode = mode;
    // This replaces the constructor's Open caption, which is there even though the stored mode
    // starts as Save.
    const QString caption = mode == Mode::Save ? SaveCaption : OpenCaption;
    m_heading->setText(QStringLiteral("　") + caption);
    m_mainButton->setText(caption);
    refreshList();
    show();
    // Raises the panel above its sibling widgets on the main window.
    raise();
    m_nameBox->setFocus(Qt::OtherFocusReason);
    m_nameBox->selectAll();
}

void AlbumPanel::refreshList()
{
    m_fileList->clear();
    // Lists files only, in case-insensitive name order.
    const QStringList names =
        QDir(m_dataFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    m_fileList->addItems(names);
}

void AlbumPanel::openOrSave()
{
    // An empty name does nothing and leaves the panel open.
    if (m_nameBox->text().isEmpty())
        return;
    if (m_mode == Mode::Open)
        tellLoad(m_prompts, m_store.load());
    else
        save();
    // The panel closes even when the user declined to replace an album.
    closePanel();
    // Reread here too, so the list shows a file a save has just written.
    refreshList();
}

void AlbumPanel::save()
{
    // The name is settled first, so the question names the album as it will be
    // saved; an album is only replaced when the user agrees.
    const QString name = m_store.settleName();
    // A No answer returns before anything is written.
    if (m_store.savingReplaces(name) && !askOverwrite(m_prompts, name))
        return;
    tellSave(m_prompts, m_store.save());
}

void AlbumPanel::closePanel()
{
    Q_EMIT closing();
    hide();
}

void AlbumPanel::deleteNamed()
{
    const QString name = m_nameBox->text();
    // An empty name, or one the store does not know, is passed over without a question.
    if (name.isEmpty() || !m_store.exists(name))
        return;
    const PromptAnswer answer =
        m_prompts.ask({name + QStringLiteral(" を削除しますか？"), PromptIcon::Warning, PromptButtons::YesNo,
                       PromptAnswer::Yes, QStringLiteral("削除")});
    if (answer == PromptAnswer::Yes && !m_store.remove(name))
        tellRemoveFailed(m_prompts, name);
    // Reread whatever the answer was, so the list matches the folder.
    refreshList();
}

} // namespace rumika
