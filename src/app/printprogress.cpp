#include "app/printprogress.h"

#include <QProgressDialog>
#include <QPushButton>
#include <algorithm>

namespace rumika {

PrintProgress::PrintProgress(QWidget *window)
    : m_window(window)
{
}

PrintProgress::~PrintProgress() = default;

QString PrintProgress::title()
{
    return QStringLiteral("印刷しています");
}

QString PrintProgress::label(qsizetype n, qsizetype total)
{
    return QStringLiteral("印刷しています… ページ %1 / %2").arg(n).arg(total);
}

void PrintProgress::start(qsizetype total)
{
    m_total = total;
    m_cancelled = false;
    m_dialog = std::make_unique<QProgressDialog>(m_window.data());
    m_dialog->setObjectName(QStringLiteral("printProgress"));
    m_dialog->setWindowTitle(title());
    m_dialog->setWindowModality(Qt::WindowModal);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"));
    cancel->setObjectName(QStringLiteral("printCancel"));
    m_dialog->setCancelButton(cancel);
    // The dialog hides itself on a cancel; the job hears of it at its next wait.
    QObject::connect(m_dialog.get(), &QProgressDialog::canceled, m_dialog.get(),
                     [this] { m_cancelled = true; });
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->setRange(0, int(total));
    m_dialog->show();
    advance(0);
}

void PrintProgress::advance(qsizetype done)
{
    if (!m_dialog)
        return;
    // The bar shows the pages done; the label names the one in hand, the page
    // after them (being decoded and drawn), and the last once all are done.
    m_dialog->setLabelText(
        label(std::clamp<qsizetype>(done + 1, 1, std::max<qsizetype>(m_total, 1)), m_total));
    m_dialog->setValue(int(done));
}

void PrintProgress::finish()
{
    m_dialog.reset();
}

} // namespace rumika
