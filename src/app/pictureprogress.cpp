/*
 * Shows an export's progress in a window-modal dialog with no cancel button: start creates it,
 * advance updates its count and label, and finish destroys it. Calls to advance before start or
 * after finish do nothing.
 */
#include "app/pictureprogress.h"

#include <QProgressDialog>

namespace rumika {

PictureProgress::PictureProgress(QWidget *window, const QString &caption)
    : m_window(window)
    , m_caption(caption)
{
}

PictureProgress::~PictureProgress() = default;

void PictureProgress::start(qsizetype total)
{
    m_total = total;
    // If the window is already gone, the QPointer yields null and the dialog has no parent.
    m_dialog = std::make_unique<QProgressDialog>(m_window.data());
    m_dialog->setWindowTitle(m_caption);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setCancelButton(nullptr);
    // A zero minimum duration shows the dialog at once.
    m_dialog->setMinimumDuration(0);
    m_dialog->setRange(0, int(total));
    advance(0);
}

void PictureProgress::advance(qsizetype done)
{
    if (!m_dialog)
        return;
    m_dialog->setLabelText(QStringLiteral("画像を作成しています… %1 / %2").arg(done).arg(m_total));
    m_dialog->setValue(int(done));
}

void PictureProgress::finish()
{
    m_dialog.reset();
}

} // namespace rumika
