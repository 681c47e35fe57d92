#pragma once

#include "platform/batchrunner.h"

#include <QPointer>
#include <memory>

class QProgressDialog;
class QWidget;

namespace rumika {

// The window's progress display while the pages of a print job are drawn: a
// window titled "印刷しています", modal to the main window, whose bar shows the
// pages done and whose label names the page in hand (being decoded and drawn)
// as "n / N", and a "キャンセル" button. A cancel stops the job before anything
// reaches the printer.
class PrintProgress : public BatchProgress
{
public:
    explicit PrintProgress(QWidget *window);
    ~PrintProgress() override;

    void start(qsizetype total) override;
    void advance(qsizetype done) override;
    bool cancelRequested() const override { return m_cancelled; }
    void finish() override;

    static QString title();
    // The label while page n of total is in hand.
    static QString label(qsizetype n, qsizetype total);

private:
    QPointer<QWidget> m_window;
    qsizetype m_total = 0;
    bool m_cancelled = false;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace rumika
