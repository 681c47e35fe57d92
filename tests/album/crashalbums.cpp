#include "crashalbums.h"

#include "album/workfiles.h"

#include <QFile>
#include <QImage>
#include <QStringList>
#include <random>
#include <unistd.h>

namespace rumika::test {

namespace {

// Every fragment survives the album file unchanged in CP932: no double quotes,
// no escape characters, no blanks at either end of a value.
const QStringList Words = {
    QStringLiteral("夏休み"),       QStringLiteral("京都"),     QStringLiteral("花火大会"),
    QStringLiteral("おばあちゃん"), QStringLiteral("運動会"),   QStringLiteral("桜"),
    QStringLiteral("雪の朝"),       QStringLiteral("ルミカ"),   QStringLiteral("ﾊﾝｶｸｶﾅ"),
    QStringLiteral("Tokyo"),        QStringLiteral("2024"),     QStringLiteral("海"),
    QStringLiteral("誕生日"),       QStringLiteral("犬のポチ"), QStringLiteral("①②"),
    QStringLiteral("髙橋"),
};
const QStringList Joints = {
    QStringLiteral(""),  QStringLiteral("、"), QStringLiteral(","),  QStringLiteral("，"),
    QStringLiteral(" "), QStringLiteral("と"), QStringLiteral("。"), QStringLiteral(", "),
};
const QStringList FontNames = {
    QString(),
    QStringLiteral("IPAGothic"),
    QStringLiteral("IPAPGothic"),
    QStringLiteral("ＭＳ ゴシック"),
};

quint64 mix(quint64 x)
{
    // splitmix64: spreads near seeds (seed, album number, slot) far apart.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

QString phrase(std::mt19937_64 &random)
{
    const int count = 1 + int(random() % 4);
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += Joints.at(qsizetype(random() % Joints.size()));
        text += Words.at(qsizetype(random() % Words.size()));
    }
    return text;
}

} // namespace

CrashAlbum crashAlbum(quint64 seed, int number)
{
    CrashAlbum album;
    album.seed = seed;
    album.number = number;
    // One save in four changes only pictures: the text is that of the album
    // before, so the text alone cannot tell the two saves apart.
    int textNumber = number;
    while (textNumber > 1 && mix(seed * 1000003u + quint64(textNumber) + 0x5EED) % 4 == 0)
        --textNumber;
    std::mt19937_64 text(mix(seed * 1000003u + quint64(textNumber)));
    album.text.fontSize = QString::number(8 + int(text() % 5));
    album.text.fontName = FontNames.at(qsizetype(text() % FontNames.size()));
    for (int s = 0; s < SlotCount; ++s) {
        if (text() % 2)
            album.text.titles[s] = phrase(text);
        if (text() % 5 < 3) {
            QStringList lines;
            const int count = 1 + int(text() % 4);
            for (int i = 0; i < count; ++i)
                lines.append(phrase(text));
            album.text.comments[s] = lines.join(u'\n');
        }
    }
    // Empty albums, full ones and everything between.
    std::mt19937_64 pictures(mix(seed * 1000003u + quint64(number) + 0xB10B));
    static const int Density[] = {0, 20, 50, 90, 100};
    const int density = Density[pictures() % 5];
    for (int s = 0; s < SlotCount; ++s)
        album.hasPicture[s] = int(pictures() % 100) < density;
    return album;
}

QByteArray crashPicture(const CrashAlbum &album, int slot)
{
    quint64 state = mix(mix(album.seed * 1000003u + quint64(album.number)) + quint64(slot));
    // A third tiny, a third up to 64 KB, a third up to 300 KB.
    static const qsizetype Limit[] = {4 * 1024, 64 * 1024, 300 * 1024};
    const qsizetype size = 1 + qsizetype(state % quint64(Limit[(state >> 32) % 3]));
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; i += 8) {
        state = mix(state);
        const qsizetype n = std::min<qsizetype>(8, size - i);
        memcpy(bytes.data() + i, &state, size_t(n));
    }
    return bytes;
}

bool applyCrashAlbum(const CrashAlbum &album, Album &model, const QString &workFolder)
{
    // The model's image is only what the slot shows; the save copies the work
    // picture, so one pixel stands for every picture.
    const QImage shown(1, 1, QImage::Format_RGB32);
    model.setFontSize(album.text.fontSize.toInt());
    model.setFontName(album.text.fontName);
    for (int s = 0; s < SlotCount; ++s) {
        model.setSlotTitle(s, album.text.titles[s]);
        model.setComment(s, album.text.comments[s]);
        const QString work = workPicturePath(workFolder, s);
        if (album.hasPicture[s]) {
            const QByteArray bytes = crashPicture(album, s);
            QFile file(work);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return false;
            model.setPicture(s, shown, shown.size());
        } else {
            QFile::remove(work);
            model.clearPicture(s);
        }
    }
    return true;
}

void say(const QByteArray &line)
{
    const QByteArray bytes = line + '\n';
    if (::write(STDOUT_FILENO, bytes.constData(), size_t(bytes.size())) != bytes.size())
        ::_exit(3);
}

} // namespace rumika::test
