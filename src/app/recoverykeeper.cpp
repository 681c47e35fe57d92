#include "app/recoverykeeper.h"

#include "album/albumeditor.h"
#include "album/workfiles.h"
#include "app/sessionprompts.h"
#include "platform/datetaken.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/workfolderlock.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

namespace rumika {

RecoveryKeeper::RecoveryKeeper(const Context &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

void RecoveryKeeper::stop()
{
    if (m_timer)
        m_timer->stop();
}

void RecoveryKeeper::remove()
{
    removeRecoveryCopy(m_context.pictureFolder);
}

std::optional<RecoveryCopy> RecoveryKeeper::offerCopies()
{
    // A copy in this program's own folder moves into a folder of its own
    // first, where it is one of the copies of programs that ended abnormally:
    // the own folder's work pictures are cleared and replaced whatever is
    // answered, and a copy is never lost before the user has decided on it.
    moveOwnCopyAside();
    QList<RecoveryCopy> copies;
    for (const QString &folder : m_context.lock->abandonedFolders()) {
        std::optional<RecoveryCopy> copy = readRecoveryCopy(folder);
        // In the one-album mode only a copy of that album is offered; the
        // others wait for a start that can open them.
        if (copy && (m_context.fixedAlbumName.isEmpty() || copy->name == m_context.fixedAlbumName))
            copies.append(std::move(*copy));
    }
    // The newest first: most likely the work the user remembers.
    std::sort(copies.begin(), copies.end(),
              [](const RecoveryCopy &a, const RecoveryCopy &b) { return a.when > b.when; });
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const RecoveryCopy &copy = copies.at(i);
        const QString name = copy.name.isEmpty() ? QStringLiteral("（名前なし）") : copy.name;
        QString text =
            QStringLiteral("ルミカが前回正しく終了しなかったため、保存されていない編集が残っています。\n"
                           "%1 の時点のアルバム「%2」を復元しますか？\n\n"
                           "「いいえ」を選ぶと、この編集は破棄されます。\n"
                           "「キャンセル」を選ぶと、次回の起動時にもう一度お聞きします。")
                .arg(formatDateTime(copy.when), name);
        if (copies.size() - i > 1)
            text += QStringLiteral("\n（ほかにも %1 件の編集が残っています）").arg(copies.size() - i - 1);
        const PromptAnswer answer = m_context.prompts->ask(
            {text, PromptIcon::Question, PromptButtons::YesNoCancel, PromptAnswer::Yes, m_context.caption});
        // A session that ends meanwhile decides nothing: every copy stays.
        if (m_context.prompts->holding())
            return std::nullopt;
        if (answer == PromptAnswer::No) {
            if (discardConfirmed())
                removeRecoveryCopy(copy.folder);
            if (m_context.prompts->holding())
                return std::nullopt;
            continue;
        }
        if (answer != PromptAnswer::Yes)
            continue; // closed, or キャンセル: asked again at the next start
        // One album is open at a time: the copies not yet decided on wait for
        // the next start. The chosen one's pictures come into this program's
        // folder, named by their slots.
        clearWorkFiles(m_context.pictureFolder);
        takeRecoveredPictures(copy, m_context.pictureFolder);
        removeRecoveryCopy(copy.folder);
        return copy;
    }
    return std::nullopt;
}

bool RecoveryKeeper::discardConfirmed()
{
    return m_context.prompts->ask({QStringLiteral("保存されていない編集を破棄します。よろしいですか？\n"
                                                  "破棄した編集は元に戻せません。"),
                                   PromptIcon::Warning, PromptButtons::YesNo, PromptAnswer::No,
                                   m_context.caption})
        == PromptAnswer::Yes;
}

void RecoveryKeeper::moveOwnCopyAside()
{
    if (!readRecoveryCopy(m_context.pictureFolder))
        return;
    const QString aside = m_context.workFolder + QStringLiteral("/instance-kept-")
        + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QDir().mkpath(aside))
        return;
    const QStringList names = QDir(m_context.pictureFolder).entryList(QDir::Files);
    static const QRegularExpression picture(QStringLiteral("^(0[0-2][0-9]|kept-[0-9a-f]+)$"));
    // The copy's file moves last: until then the copy stands where it was.
    for (const QString &file : names) {
        if (picture.match(file).hasMatch())
            renameReplacing(m_context.pictureFolder + u'/' + file, aside + u'/' + file);
    }
    renameReplacing(m_context.pictureFolder + u'/' + RecoveryFileName, aside + u'/' + RecoveryFileName);
}

void RecoveryKeeper::restore(const RecoveryCopy &copy)
{
    restoreRecoveredTexts(copy, m_context.editor->album());
    for (int slot : copy.pictures)
        m_context.editor->decodeAgain(slot);
    m_context.editor->album().setEdited(true);
    m_context.editor->startNewHistory();
}

void RecoveryKeeper::startKeeping(Prompts &notices)
{
    // Within a second of the first edit of a burst (not postponed by each key
    // typed), the copy follows the album.
    m_notices = &notices;
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("recoveryTimer"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &RecoveryKeeper::keepNow);
    const auto changed = [this] {
        if (!m_timer->isActive())
            m_timer->start();
    };
    connect(&m_context.editor->album(), &Album::pageTitleChanged, this, changed);
    connect(&m_context.editor->album(), &Album::slotTitleChanged, this, changed);
    connect(&m_context.editor->album(), &Album::commentChanged, this, changed);
    connect(&m_context.editor->album(), &Album::pictureChanged, this, changed);
    connect(&m_context.editor->album(), &Album::fontChanged, this, changed);
    connect(&m_context.editor->album(), &Album::nameChanged, this, changed);
    connect(&m_context.editor->album(), &Album::editedChanged, this, changed);
    if (m_context.editor->album().isEdited())
        keepNow();
}

void RecoveryKeeper::keepNow()
{
    // Page titles are never saved, so an album that has any still has
    // something to lose.
    bool unsaved = m_context.editor->album().isEdited();
    for (int p = 0; p < PageCount; ++p)
        unsaved = unsaved || !m_context.editor->album().pageTitle(p).isEmpty();
    if (unsaved)
        keepTelling();
    else
        removeRecoveryCopy(m_context.pictureFolder);
}

void RecoveryKeeper::keepTelling()
{
    const bool written =
        writeRecoveryCopy(m_context.pictureFolder, m_context.editor->album(), QDateTime::currentDateTime());
    // Said once when the copy stops being kept (a full disk would otherwise
    // say it at every edit), and again only after a copy was kept meanwhile.
    if (!written && !m_failureTold) {
        m_failureTold = true;
        // It comes a second after an edit, in the middle of typing.
        m_notices->ask(
            {QStringLiteral("編集中のアルバムの控えを作業フォルダ %1 に書き込めませんでした。\n"
                            "空き容量を確かめて下さい。控えがないと、プログラムが異常終了したときに"
                            "保存していない編集が失われます。")
                 .arg(QDir::toNativeSeparators(m_context.pictureFolder)),
             PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok, m_context.caption});
    }
    if (written)
        m_failureTold = false;
}

} // namespace rumika
