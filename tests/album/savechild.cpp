// The saving side of the kill test: saves album 1, 2, 3, ... of a seed over one
// album name until it is killed. Before each save it prints "start k", after it
// "saved k"; the lines go straight to the pipe, so what the test reads after the
// kill is exactly what had happened.
//
//   savechild DATAFOLDER WORKFOLDER ALBUMNAME SEED

#include "album/album.h"
#include "album/albumstore.h"
#include "crashalbums.h"

#include <QCoreApplication>
#include <QDir>

using namespace rumika;
using namespace rumika::test;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        qWarning("usage: savechild DATAFOLDER WORKFOLDER ALBUMNAME SEED");
        return 2;
    }
    const QString workFolder = args.at(2);
    const quint64 seed = args.at(4).toULongLong();
    QDir().mkpath(workFolder);

    Album album;
    album.setName(args.at(3));
    AlbumStore::Context context;
    context.album = &album;
    context.dataFolder = QDir(args.at(1)).absolutePath() + '/';
    context.workFolder = workFolder;
    context.fixedAlbumMode = true;
    AlbumStore store(context);

    for (int k = 1;; ++k) {
        if (!applyCrashAlbum(crashAlbum(seed, k), album, workFolder))
            return 2;
        say("start " + QByteArray::number(k));
        const SaveReport report = store.save();
        if (report.outcome != SaveReport::Outcome::Saved || report.charactersReplaced) {
            say("failed " + QByteArray::number(k)
                + (report.charactersReplaced ? " with characters replaced" : ""));
            return 1;
        }
        say("saved " + QByteArray::number(k));
    }
}
