/*
 * Wraps another Prompts so that, once the session is ending, nothing waits for the user: questions
 * return their default answer, file dialogs return empty, and OK-only messages are collected in
 * m_held. holdFromNowOn sets m_holding for good and dismisses any box on screen; after that, ask
 * both answers and holds. The free functions keep held messages as a JSON array in a file, add to
 * it when keeping, and read it back with a heading that says when each message was held.
 */
#include "app/sessionprompts.h"

#include "platform/files.h"
#include "platform/datetaken.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace rumika {

namespace {

// The file is the program's own: UTF-8 JSON, so album names and texts that the
// album files' code page lacks are kept as they are.
const QString TextKey = QStringLiteral("text");
// Keys of each entry object; reading needs the text key, while the others may be missing.
const QString TitleKey = QStringLiteral("title");
const QString IconKey = QStringLiteral("icon");
const QString WhenKey = QStringLiteral("when");

// A missing, unreadable or non-array file gives an empty array, so keeping starts afresh and
// reading finds nothing.
QJsonArray readEntries(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(in.readAll()).array();
}

} // namespace

SessionPrompts::SessionPrompts(Prompts &user)
    : m_user(user)
{
}

PromptAnswer SessionPrompts::ask(const Prompt &prompt)
{
    // m_holding is checked again after the user's box returns, because holdFromNowOn can run while
    // the box is up and dismiss it; that answer is then discarded for the default.
    if (!m_holding) {
        const PromptAnswer answer = m_user.ask(prompt);
        if (!m_holding)
            return answer;
        // The session ended while the box was up: the message was not read.
    }
    // Only OK-only prompts are held; a question takes its default answer and is not kept for
    // later.
    if (prompt.buttons == PromptButtons::Ok)
        m_held.append(prompt);
    return prompt.defaultAnswer;
}

PromptAnswer SessionPrompts::askUnheld(const Prompt &prompt)
{
    // Never adds to m_held, even while holding.
    return m_holding ? prompt.defaultAnswer : m_user.ask(prompt);
}

void SessionPrompts::holdFromNowOn()
{
    // Repeated calls do nothing, so dismiss runs only once.
    if (m_holding)
        return;
    m_holding = true;
    m_user.dismiss();
}

QString SessionPrompts::openFileName(const QString &title, const QString &folder, const QString &filter)
{
    return m_holding ? QString() : m_user.openFileName(title, folder, filter);
}

QString SessionPrompts::saveFileName(const QString &title, const QString &suggested, const QString &filter)
{
    return m_holding ? QString() : m_user.saveFileName(title, suggested, filter);
}

bool keepHeldMessages(const QString &file, const QList<Prompt> &messages, const QDateTime &when)
{
    // Nothing to add leaves the file untouched and counts as success.
    if (messages.isEmpty())
        return true;
    QJsonArray entries = readEntries(file);
    // All messages of one call get the same time.
    for (const Prompt &message : messages) {
        entries.append(QJsonObject{{TextKey, message.text},
                                   {TitleKey, message.title},
                                   {IconKey, int(message.icon)},
                                   {WhenKey, formatDateTime(when)}});
    }
    // The whole array is written again, old entries first; the result of the write is the return
    // value.
    return writeFileReplacing(file, QJsonDocument(entries).toJson());
}

void forgetHeldMessages(const QString &file)
{
    QFile::remove(file);
}

QList<Prompt> readHeldMessages(const QString &file)
{
    const QJsonArray entries = readEntries(file);
    QList<Prompt> messages;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString text = entry.value(TextKey).toString();
        // Entries without text are skipped, so a damaged entry does not show an empty box.
        if (text.isEmpty())
            continue;
        const int icon = entry.value(IconKey).toInt();
        Prompt message;
        message.text =
            QStringLiteral("前回の終了時（%1）のお知らせです。\n\n").arg(entry.value(WhenKey).toString())
            + text;
        // An icon number outside the range None to Question falls back to Information.
        message.icon = icon >= int(PromptIcon::None) && icon <= int(PromptIcon::Question)
            ? PromptIcon(icon)
            : PromptIcon::Information;
        message.title = entry.value(TitleKey).toString();
        messages.append(message);
    }
    return messages;
}

} // namespace rumika
