/*
 * Builds each edit of the kill test from the seed and the edit's number alone. This lets the
 * editing child and the checking test rebuild the same sequence on their own. EditedAlbum::apply
 * replays a step onto the album the test expects, and editPicturePath names the file the child
 * writes before dropping it.
 */
#include "editsteps.h"

#include <QRandomGenerator>

namespace rumika::test {

EditStep editStep(quint64 seed, int number)
{
    // A new generator for each edit, seeded with seed times 7919 plus the number, lets any edit be
    // recomputed without the earlier ones. The order of the draws below is part of the agreement,
    // so reordering them changes every step.
    QRandomGenerator random(quint32(seed * 7919 + quint64(number)));
    EditStep step;
    // Of the ten outcomes, 0 to 2 give a slot title, 3 to 5 a comment, 6 and 7 a page title, 8 a
    // font size and 9 a picture.
    const int kind = random.bounded(10);
    step.kind = kind < 3 ? EditStep::Kind::SlotTitle
        : kind < 6       ? EditStep::Kind::Comment
        : kind < 8       ? EditStep::Kind::PageTitle
        : kind < 9       ? EditStep::Kind::FontSize
                         : EditStep::Kind::Picture;
    step.index = random.bounded(step.kind == EditStep::Kind::PageTitle ? PageCount : SlotCount);
    step.text = QStringLiteral("編集%1").arg(number);
    if (step.kind == EditStep::Kind::Comment)
        step.text += QStringLiteral(",行\n  二行目 %1").arg(random.bounded(1000));
    step.size = 8 + random.bounded(5);
    step.colour = QColor::fromRgb(random.bounded(256), random.bounded(256), random.bounded(256));
    return step;
}

void EditedAlbum::apply(const EditStep &step, int number)
{
    switch (step.kind) {
    case EditStep::Kind::SlotTitle:
        slotTitles[step.index] = step.text;
        break;
    case EditStep::Kind::Comment:
        comments[step.index] = step.text;
        datedComment[step.index] = false;
        break;
    case EditStep::Kind::PageTitle:
        pageTitles[step.index] = step.text;
        break;
    case EditStep::Kind::FontSize:
        fontSize = step.size;
        break;
    case EditStep::Kind::Picture:
        pictureStep[step.index] = number;
        datedComment[step.index] = comments[step.index].isEmpty();
        break;
    }
}

QString editPicturePath(const QString &home, int number)
{
    return home + QStringLiteral("/in/%1.png").arg(number);
}

} // namespace rumika::test
