#include "platform/prompts.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>

namespace rumika {

QtPrompts::QtPrompts(QWidget *parent)
    : m_parent(parent)
{
}

PromptAnswer QtPrompts::ask(const Prompt &prompt)
{
    if (m_prepare)
        m_prepare();
    QMessageBox box(m_parent);
    box.setWindowTitle(prompt.title);
    // Texts spell their line breaks as CR LF, which a Qt label would show as a
    // stray blank before each break.
    box.setText(QString(prompt.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    switch (prompt.icon) {
    case PromptIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case PromptIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case PromptIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case PromptIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case PromptIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    auto standard = [](PromptAnswer a) {
        switch (a) {
        case PromptAnswer::Ok:
            return QMessageBox::Ok;
        case PromptAnswer::Yes:
            return QMessageBox::Yes;
        case PromptAnswer::No:
            return QMessageBox::No;
        case PromptAnswer::Cancel:
            return QMessageBox::Cancel;
        }
        return QMessageBox::Ok;
    };
    switch (prompt.buttons) {
    case PromptButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case PromptButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case PromptButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case PromptButtons::YesNoCancel:
        // Esc and the close box press キャンセル.
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    box.setDefaultButton(standard(prompt.defaultAnswer));
    // Qt names the buttons by their texts; the row that holds them takes the
    // focus too, and a screen reader would read it as a nameless pane.
    if (auto *row = box.findChild<QDialogButtonBox *>())
        row->setAccessibleName(QStringLiteral("答えのボタン"));
    m_open = &box;
    m_dismissed = false;
    const int pressed = box.exec();
    m_open = nullptr;
    if (m_dismissed)
        return PromptAnswer::Cancel;
    switch (pressed) {
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    default:
        break;
    }
    // Closing a Yes/No box with Esc or its close box counts as its safe answer.
    return prompt.buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Ok;
}

void QtPrompts::dismiss()
{
    if (!m_open)
        return;
    m_dismissed = true;
    m_open->reject();
}

QString QtPrompts::openFileName(const QString &title, const QString &folder, const QString &filter)
{
    if (m_prepare)
        m_prepare();
    // A filter spells the text the user reads and then, in its last brackets,
    // the patterns Qt matches ("ピクチャ (*.bmp;*.jpg) (*.bmp *.jpg)"): the dialog
    // shows the text alone.
    return QFileDialog::getOpenFileName(m_parent, title, folder, filter, nullptr,
                                        QFileDialog::HideNameFilterDetails);
}

QString QtPrompts::saveFileName(const QString &title, const QString &suggested, const QString &filter)
{
    if (m_prepare)
        m_prepare();
    // The dialog itself asks before it replaces a file.
    return QFileDialog::getSaveFileName(m_parent, title, suggested, filter, nullptr,
                                        QFileDialog::HideNameFilterDetails);
}

} // namespace rumika
