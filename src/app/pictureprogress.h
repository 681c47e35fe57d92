#pragma once

#include "platform/batchrunner.h"

#include <QPointer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

namespace rumika {

// The window's progress display while the pictures of an export are made: a
// progress dialog over the window, modal to it and titled with its caption,
// that counts "画像を作成しています… done / total". It has no cancel button:
// once begun, every picture is written.
class PictureProgress : public BatchProgress
{
public:
    PictureProgress(QWidget *window, const QString &caption);
    ~PictureProgress() override;

    void start(qsizetype total) override;
    void advance(qsizetype done) override;
    bool cancelRequested() const override { return false; }
    void finish() override;

private:
    QPointer<QWidget> m_window;
    QString m_caption;
    qsizetype m_total = 0;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace rumika
