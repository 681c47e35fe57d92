#include "app/albumpanel.h"

#include "album/album.h"
#include "album/albumstore.h"
#include "app/reportmessages.h"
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
const QString PanelFont = QStringLiteral("ＭＳ Ｐゴシック");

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
    setGeometry(units::twipsToPx(0, 0, 4575, 5055));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    setPalette(p);

    m_heading = new QLabel(QStringLiteral("　") + OpenCaption, this);
    m_heading->setGeometry(units::twipsToPx(0, 0, 4575, 720));
    m_heading->setAutoFillBackground(true);
    QPalette hp = m_heading->palette();
    hp.setColor(QPalette::Window, QColor(64, 64, 64));
    hp.setColor(QPalette::WindowText, QColor(192, 255, 192));
    m_heading->setPalette(hp);
    m_heading->setFont(QFont(PanelFont, 12));

    m_folderLabel = new QLabel(QDir::toNativeSeparators(dataFolder), this);
    m_folderLabel->move(units::twipsToPx(360), units::twipsToPx(840));
    m_folderLabel->adjustSize();

    m_fileList = new QListWidget(this);
    m_fileList->setObjectName(QStringLiteral("FileAlb"));
    m_fileList->setGeometry(units::twipsToPx(360, 1080, 2895, 2970));
    m_fileList->setFont(QFont(PanelFont, 12));
    m_fileList->setAccessibleName(QStringLiteral("アルバムの一覧"));
    m_fileList->setAccessibleDescription(QDir::toNativeSeparators(dataFolder));
    connect(m_fileList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_nameBox->setText(item->text());
        m_nameBox->setFocus(Qt::MouseFocusReason);
    });

    m_deleteButton = new QPushButton(QStringLiteral("削除"), this);
    m_deleteButton->setGeometry(units::twipsToPx(3480, 1080, 855, 495));
    connect(m_deleteButton, &QPushButton::clicked, this, &AlbumPanel::deleteNamed);
    m_deleteButton->setAccessibleDescription(QStringLiteral("ファイル名のアルバムを削除します"));

    auto *nameCaption = new QLabel(QStringLiteral("ファイル名"), this);
    QFont captionFont(PanelFont);
    captionFont.setPointSizeF(9.75);
    nameCaption->setFont(captionFont);
    nameCaption->move(units::twipsToPx(360), units::twipsToPx(4200));
    nameCaption->adjustSize();

    m_nameBox = new QLineEdit(this);
    m_nameBox->setObjectName(QStringLiteral("TextAlb"));
    m_nameBox->setGeometry(units::twipsToPx(360, 4440, 2895, 270));
    m_nameBox->setMinimumHeight(22);
    nameCaption->setBuddy(m_nameBox);
    m_nameBox->setAccessibleName(QStringLiteral("ファイル名"));
    m_nameBox->setAccessibleDescription(QStringLiteral("アルバムの名前"));
    m_nameBox->installEventFilter(this);
    m_nameBox->setText(album.name());
    connect(m_nameBox, &QLineEdit::textChanged, &m_album, &Album::setName);
    connect(&m_album, &Album::nameChanged, m_nameBox, [this] {
        if (m_nameBox->text() != m_album.name())
            m_nameBox->setText(m_album.name());
    });
    connect(m_nameBox, &QLineEdit::returnPressed, this, &AlbumPanel::openOrSave);

    m_mainButton = new QPushButton(OpenCaption, this);
    m_mainButton->setGeometry(units::twipsToPx(3480, 4320, 855, 495));
    connect(m_mainButton, &QPushButton::clicked, this, &AlbumPanel::openOrSave);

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

void AlbumPanel::showPanel(int mode)
{
    if (mode == SaveMode) {
        m_heading->setText(QStringLiteral("　") + SaveCaption);
        m_mainButton->setText(SaveCaption);
    } else if (mode == OpenMode) {
        m_heading->setText(QStringLiteral("　") + OpenCaption);
        m_mainButton->setText(OpenCaption);
    }
    refreshList();
    show();
    raise();
    m_nameBox->setFocus(Qt::OtherFocusReason);
    m_nameBox->selectAll();
}

void AlbumPanel::refreshList()
{
    m_fileList->clear();
    const QStringList names =
        QDir(m_dataFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    m_fileList->addItems(names);
}

void AlbumPanel::openOrSave()
{
    if (m_nameBox->text().isEmpty())
        return;
    if (m_mainButton->text().contains(OpenCaption))
        tellLoad(m_prompts, m_store.load());
    else
        save();
    closePanel();
    refreshList();
}

void AlbumPanel::save()
{
    // The name is settled first, so the question names the album as it will be
    // saved; an album is only replaced when the user agrees.
    const QString name = m_store.settleName();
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
    if (name.isEmpty() || !m_store.exists(name))
        return;
    const PromptAnswer answer =
        m_prompts.ask({name + QStringLiteral(" を削除しますか？"), PromptIcon::Warning, PromptButtons::YesNo,
                       PromptAnswer::Yes, QStringLiteral("削除")});
    if (answer == PromptAnswer::Yes && !m_store.remove(name))
        tellRemoveFailed(m_prompts, name);
    refreshList();
}

} // namespace rumika
