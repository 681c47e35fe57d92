// Saves cut short by a power loss. A kill keeps what the page cache holds, so it
// proves nothing about the order in which data and names reach the disk. This
// test records the file-system calls of one save (powerlosssave, under strace),
// replays them on a model of the disk that knows what has been synced, and at
// every point of the save writes out each state a power loss could leave and
// opens it with the store: it must be the album before or the album after,
// whole, and the same again at a second open.
//
// The model is that of ext4 with ordered data:
// - a file's bytes survive as far as its last fsync or fdatasync; written bytes
//   not synced are lost, or survive block by block from the start (a cut at a
//   4096-byte boundary: the blocks before it new, the rest as last synced);
// - a folder's names (files created, linked, renamed or removed in it) survive
//   when that folder is synced; until then its first k changes survive, for
//   any k, in the order they were made, each folder on its own. Syncing a
//   file does not sync its name. A rename within a folder is one change; one
//   between two folders is a removal in the one and a link in the other.
// The states are bounded: files with unsynced bytes are taken all as synced,
// all as written, and each alone in each of its states; a file is cut at every
// block boundary when it has at most eight, else at the first, the middle and
// the last; the folders' choices of k at one point are at most
// MaxFolderCombinations, beyond which the test fails. Identical states are
// opened once.
//
//   RUMIKA_POWERLOSS_LONG=1 tst_powerloss   200 random albums instead of 4, every cut

#include "album/album.h"
#include "album/albumstore.h"
#include "album/workfiles.h"
#include "powerlossalbums.h"
#include "testhome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cctype>
#include <fcntl.h>
#include <functional>
#include <optional>

using namespace rumika;
using namespace rumika::test;

namespace {

// The calls that can change files, and those that make descriptors: a call of
// this list the model does not know fails the test when it touches the data
// folder, so nothing the save does escapes the model. (fchmod is left out: the
// model keeps no permissions.)
const char *const TracedCalls = "trace=openat,open,creat,openat2,write,pwrite64,writev,pwritev,pwritev2,"
                                "ftruncate,truncate,fallocate,lseek,fsync,fdatasync,sync,syncfs,"
                                "sync_file_range,link,linkat,symlink,symlinkat,rename,renameat,renameat2,"
                                "unlink,unlinkat,mkdir,mkdirat,mknod,mknodat,rmdir,close,close_range,dup,"
                                "dup2,dup3,fcntl,copy_file_range,sendfile";
constexpr qsizetype BlockSize = 4096;
// The states of one point are the product of each changed folder's choices of k:
// a save that syncs its folders keeps that to a few hundred. Beyond this the
// test fails rather than pass over states.
constexpr qint64 MaxFolderCombinations = 20000;

bool longRun()
{
    return qEnvironmentVariableIntValue("RUMIKA_POWERLOSS_LONG") > 0;
}

// ---------------------------------------------------------------------------
// The trace

// One system call as strace printed it: its arguments as text, its result.
struct Call
{
    int line = 0; // in the trace file
    QByteArray name;
    QList<QByteArray> args;
    qint64 result = -1;
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// strace -xx prints every byte of a string as \xHH.
QByteArray unescape(QByteArrayView text)
{
    QByteArray bytes;
    bytes.reserve(text.size() / 4 + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hexDigit(text[i + 2]) >= 0
            && hexDigit(text[i + 3]) >= 0) {
            bytes += char(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3]));
            i += 3;
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            bytes += text[++i];
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// Splits "name(arg, arg, ...) = result": commas inside strings, path
// decorations ("3</path>") and brackets do not split.
std::optional<Call> parseCall(const QByteArray &text)
{
    const qsizetype open = text.indexOf('(');
    if (open <= 0)
        return std::nullopt;
    Call call;
    call.name = text.left(open);
    for (const char c : call.name) {
        if (!(std::isalnum(uchar(c)) || c == '_'))
            return std::nullopt;
    }
    int depth = 0;
    bool quoted = false;
    bool decorated = false;
    qsizetype start = open + 1;
    qsizetype i = open + 1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (decorated) {
            decorated = c != '>';
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '<') {
            decorated = true;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth == 0)
                break;
            --depth;
        } else if (c == ',' && depth == 0) {
            call.args.append(text.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    if (i >= text.size())
        return std::nullopt;
    const QByteArray last = text.mid(start, i - start).trimmed();
    if (!last.isEmpty() || !call.args.isEmpty())
        call.args.append(last);
    const QByteArray rest = text.mid(i + 1).trimmed();
    if (!rest.startsWith("= "))
        return std::nullopt;
    bool ok = false;
    const QByteArray number = rest.mid(2).split(' ').first();
    call.result = number.split('<').first().toLongLong(&ok, 0);
    if (!ok)
        call.result = -1;
    return call;
}

// The calls of a trace file, threads' halves ("<unfinished ...>", "<... resumed>")
// joined again.
QList<Call> readTrace(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the trace %1").arg(path);
        return {};
    }
    QHash<QByteArray, QByteArray> unfinished;
    QList<Call> calls;
    int lineNumber = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        ++lineNumber;
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // Each line begins with the thread: "1234  " or "[pid 1234] ".
        QByteArray pid;
        if (line.startsWith("[pid ")) {
            const qsizetype end = line.indexOf("] ");
            pid = line.mid(5, end - 5).trimmed();
            line = line.mid(end + 2);
        } else {
            qsizetype digits = 0;
            while (digits < line.size() && std::isdigit(uchar(line[digits])))
                ++digits;
            pid = line.left(digits);
            line = line.mid(digits).trimmed();
        }
        if (line.startsWith("---") || line.startsWith("+++") || line.isEmpty())
            continue;
        if (line.endsWith(" <unfinished ...>")) {
            unfinished.insert(pid, line.chopped(17));
            continue;
        }
        if (line.startsWith("<... ")) {
            const qsizetype end = line.indexOf(" resumed>");
            if (end < 0 || !unfinished.contains(pid)) {
                *error = QStringLiteral("line %1 resumes no call").arg(lineNumber);
                return {};
            }
            line = unfinished.take(pid) + line.mid(end + 9);
        }
        std::optional<Call> call = parseCall(line);
        if (!call) {
            *error = QStringLiteral("line %1 cannot be read: %2")
                         .arg(lineNumber)
                         .arg(QString::fromUtf8(line.left(200)));
            return {};
        }
        call->line = lineNumber;
        calls.append(*call);
    }
    return calls;
}

// A descriptor argument: its number (AT_FDCWD too) and the path strace -y shows.
struct FdArg
{
    int fd = -1000;
    QByteArray path;
};

FdArg fdArg(const QByteArray &arg)
{
    FdArg result;
    const qsizetype lt = arg.indexOf('<');
    const QByteArray head = lt < 0 ? arg : arg.left(lt);
    bool ok = false;
    result.fd = head == "AT_FDCWD" ? AT_FDCWD : head.toInt(&ok);
    if (head != "AT_FDCWD" && !ok)
        result.fd = -1000;
    if (lt >= 0)
        result.path = unescape(QByteArrayView(arg).sliced(lt + 1, arg.lastIndexOf('>') - lt - 1));
    return result;
}

// A string argument; nullopt when it is no string or was cut short by strace.
std::optional<QByteArray> stringArg(const QByteArray &arg)
{
    if (arg.size() < 2 || !arg.startsWith('"') || !arg.endsWith('"'))
        return std::nullopt;
    return unescape(QByteArrayView(arg).sliced(1, arg.size() - 2));
}

QByteArray shortened(const Call &call)
{
    QByteArrayList args;
    for (const QByteArray &arg : call.args) {
        if (const std::optional<QByteArray> text = stringArg(arg))
            args.append(text->startsWith('/') ? '"' + *text + '"'
                                              : QByteArray::number(text->size()) + " bytes");
        else
            args.append(arg.left(arg.indexOf('<') < 0 ? arg.size() : arg.indexOf('<')));
    }
    return call.name + '(' + args.join(", ") + ") = " + QByteArray::number(call.result);
}

// ---------------------------------------------------------------------------
// The disk

constexpr int Gone = -1;

// One name of a folder changing: it stands for a node from now on, or for
// nothing (Gone).
struct NameChange
{
    QByteArray name;
    int node = Gone;
};
// What one call changes in one folder, in one step: one name for a link, two
// for a rename within the folder.
using FolderChange = QList<NameChange>;

struct Node
{
    bool folder = false;
    QByteArray data;   // a file's bytes as reads see them
    QByteArray synced; // and as a power loss leaves them, short of cuts
    int dataVersion = 0;
    int syncedVersion = 0;
    QMap<QByteArray, int> names;       // a folder's names as reads see them
    QMap<QByteArray, int> syncedNames; // those a power loss leaves, short of unsynced changes
    QList<FolderChange> unsynced;      // in the order they were made
};

Node folderNode()
{
    Node node;
    node.folder = true;
    return node;
}

// What a power loss can leave: every folder by its path, every file by its path
// and the number of its content in the model's store.
struct CrashState
{
    QByteArrayList folders;
    QMap<QByteArray, int> files;
    QByteArray key() const
    {
        QByteArray key;
        for (const QByteArray &folder : folders)
            key += "D " + folder + '\n';
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            key += "F " + it.key() + ' ' + QByteArray::number(it.value()) + '\n';
        return key;
    }
};

enum class DroppedSyncs { None, Folders, Files };

class DiskModel
{
public:
    // The disk as the snapshot shows it, everything on it synced, standing at
    // `root` where the save saw it.
    DiskModel(const QString &snapshot, const QString &root, const QByteArray &workingFolder,
              DroppedSyncs dropped)
        : m_root(QFile::encodeName(root))
        , m_cwd(workingFolder)
        , m_dropped(dropped)
    {
        m_nodes.append(folderNode());
        QDirIterator it(snapshot, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext())
            paths.append(it.next());
        paths.sort(); // a folder before what it holds
        for (const QString &path : paths) {
            const QList<QByteArray> components =
                QFile::encodeName(path).mid(QFile::encodeName(snapshot).size() + 1).split('/');
            Node node;
            node.folder = QFileInfo(path).isDir();
            if (!node.folder) {
                QFile file(path);
                file.open(QIODevice::ReadOnly);
                node.data = node.synced = file.readAll();
            }
            const int parent = lookUp(components.mid(0, components.size() - 1));
            m_nodes.append(node);
            m_nodes[parent].names.insert(components.last(), int(m_nodes.size() - 1));
            m_nodes[parent].syncedNames.insert(components.last(), int(m_nodes.size() - 1));
        }
    }

    // Number of calls that changed the model.
    int changes() const { return m_changes; }
    const QByteArray &content(int id) const { return m_contents[id]; }

    // Applies one call. An error for a call that changes the data folder in a way
    // the model does not know.
    QString apply(const Call &call)
    {
        if (call.result < 0)
            return {}; // failed calls change nothing
        const QByteArray &name = call.name;
        const QList<QByteArray> &a = call.args;
        if (name == "openat" && a.size() >= 3)
            return open(fdArg(a[0]), a[1], a[2], int(call.result));
        if (name == "open" && a.size() >= 2)
            return open(FdArg{AT_FDCWD, m_cwd}, a[0], a[1], int(call.result));
        if ((name == "write" || name == "pwrite64") && a.size() >= 2) {
            const FdArg fd = fdArg(a[0]);
            if (!m_files.contains(fd.fd))
                return untracked(fd);
            const std::optional<QByteArray> bytes = stringArg(a[1]);
            if (!bytes || bytes->size() < call.result)
                return QStringLiteral("the bytes written were cut short in the trace");
            OpenFile &file = m_files[fd.fd];
            const qint64 at = name == "write" ? file.position : a.value(3).toLongLong();
            writeAt(file.node, at, bytes->left(call.result));
            if (name == "write")
                file.position = at + call.result;
            return {};
        }
        if (name == "ftruncate" && a.size() == 2) {
            const FdArg fd = fdArg(a[0]);
            if (!m_files.contains(fd.fd))
                return untracked(fd);
            Node &node = m_nodes[m_files[fd.fd].node];
            node.data.resize(a[1].toLongLong(), '\0');
            node.dataVersion = ++m_changes;
            return {};
        }
        if (name == "lseek" && a.size() == 3) {
            const FdArg fd = fdArg(a[0]);
            if (m_files.contains(fd.fd))
                m_files[fd.fd].position = call.result;
            return {};
        }
        if ((name == "fsync" || name == "fdatasync") && a.size() == 1) {
            const FdArg fd = fdArg(a[0]);
            if (!m_files.contains(fd.fd))
                return untracked(fd);
            sync(m_files[fd.fd].node);
            return {};
        }
        if (name == "sync" || name == "syncfs") {
            for (int n = 0; n < m_nodes.size(); ++n)
                sync(n, true);
            return {};
        }
        if (name == "linkat" && a.size() == 5)
            return link(fdArg(a[0]), a[1], fdArg(a[2]), a[3]);
        if (name == "link" && a.size() == 2)
            return link(FdArg{AT_FDCWD, m_cwd}, a[0], FdArg{AT_FDCWD, m_cwd}, a[1]);
        if ((name == "renameat" || name == "renameat2") && a.size() >= 4) {
            if (a.value(4).contains("RENAME_EXCHANGE"))
                return insideOrNothing(call);
            return rename(fdArg(a[0]), a[1], fdArg(a[2]), a[3]);
        }
        if (name == "rename" && a.size() == 2)
            return rename(FdArg{AT_FDCWD, m_cwd}, a[0], FdArg{AT_FDCWD, m_cwd}, a[1]);
        if (name == "unlinkat" && a.size() == 3)
            return remove(fdArg(a[0]), a[1]);
        if ((name == "unlink" || name == "rmdir") && a.size() == 1)
            return remove(FdArg{AT_FDCWD, m_cwd}, a[0]);
        if (name == "mkdirat" && a.size() == 3)
            return makeFolder(fdArg(a[0]), a[1]);
        if (name == "mkdir" && a.size() == 2)
            return makeFolder(FdArg{AT_FDCWD, m_cwd}, a[0]);
        if (name == "close" && a.size() == 1) {
            m_files.remove(fdArg(a[0]).fd);
            return {};
        }
        if (name == "close_range" && a.size() >= 2) {
            const qint64 last = a[1].startsWith("~0") ? INT_MAX : a[1].toLongLong(nullptr, 0);
            for (const int fd : m_files.keys()) {
                if (fd >= a[0].toLongLong(nullptr, 0) && fd <= last)
                    m_files.remove(fd);
            }
            return {};
        }
        const bool dup = name == "dup" || name == "dup2" || name == "dup3"
            || (name == "fcntl" && a.size() >= 2 && a[1].startsWith("F_DUPFD"));
        if (dup) {
            const int from = fdArg(a[0]).fd;
            if (m_files.contains(from))
                m_files.insert(int(call.result), m_files[from]);
            else
                m_files.remove(int(call.result));
            return {};
        }
        if (name == "fcntl" || name == "sync_file_range")
            return {}; // no change to the disk
        return insideOrNothing(call);
    }

    // Every state a power loss at this point can leave, each given once; an
    // error when there would be more than the limit allows. Cuts at block
    // boundaries are taken all when a file has at most `allCutsUpTo` of them,
    // else the first, the middle and the last (all when negative).
    QString crashStates(int allCutsUpTo, const std::function<void(const CrashState &)> &visit)
    {
        QList<int> changing;
        qint64 combinations = 1;
        for (int n = 0; n < m_nodes.size(); ++n) {
            if (!m_nodes[n].folder || m_nodes[n].unsynced.isEmpty())
                continue;
            changing.append(n);
            combinations *= m_nodes[n].unsynced.size() + 1;
            if (combinations > MaxFolderCombinations)
                return QStringLiteral("more than %1 ways the folders' changes can reach the disk")
                    .arg(MaxFolderCombinations);
        }
        // Each folder's names with the first k of its unsynced changes made.
        QHash<int, QList<QMap<QByteArray, int>>> namesAfter;
        for (const int n : changing) {
            QMap<QByteArray, int> names = m_nodes[n].syncedNames;
            QList<QMap<QByteArray, int>> steps = {names};
            for (const FolderChange &change : m_nodes[n].unsynced) {
                applyChange(names, change);
                steps.append(names);
            }
            namesAfter.insert(n, steps);
        }
        QList<int> kept(changing.size(), 0);
        for (;;) {
            QHash<int, const QMap<QByteArray, int> *> names;
            for (qsizetype i = 0; i < changing.size(); ++i)
                names.insert(changing[i], &namesAfter[changing[i]][kept[i]]);
            visitData(names, allCutsUpTo, visit);
            qsizetype i = 0;
            while (i < changing.size() && ++kept[i] > m_nodes[changing[i]].unsynced.size())
                kept[i++] = 0;
            if (i == changing.size())
                return {};
        }
    }

private:
    struct OpenFile
    {
        int node = 0;
        qint64 position = 0;
    };

    // The path a call names, as components under the data folder; nullopt for a
    // path outside it.
    std::optional<QList<QByteArray>> resolve(const FdArg &base, const QByteArray &arg) const
    {
        const std::optional<QByteArray> given = stringArg(arg);
        if (!given)
            return std::nullopt;
        QByteArray path = *given;
        if (!path.startsWith('/'))
            path = (base.fd == AT_FDCWD && base.path.isEmpty() ? m_cwd : base.path) + '/' + path;
        QList<QByteArray> components;
        for (const QByteArray &component : path.split('/')) {
            if (component.isEmpty() || component == ".")
                continue;
            if (component == "..") {
                if (!components.isEmpty())
                    components.removeLast();
            } else {
                components.append(component);
            }
        }
        const QList<QByteArray> root = m_root.split('/').mid(1);
        if (components.size() < root.size() || components.mid(0, root.size()) != root)
            return std::nullopt;
        return components.mid(root.size());
    }

    int lookUp(const QList<QByteArray> &components) const
    {
        int node = 0;
        for (const QByteArray &component : components) {
            node = m_nodes[node].folder ? m_nodes[node].names.value(component, Gone) : Gone;
            if (node == Gone)
                return Gone;
        }
        return node;
    }

    // A descriptor the model did not see opened is fine when it is not on the
    // data folder (the save's output, its work pictures).
    QString untracked(const FdArg &fd) const
    {
        if (fd.path.startsWith(m_root + '/') || fd.path == m_root)
            return QStringLiteral("a descriptor on the data folder opened before the save");
        return {};
    }

    // A call the model does not follow is fine as long as it stays outside the
    // data folder.
    QString insideOrNothing(const Call &call) const
    {
        for (const QByteArray &arg : call.args) {
            // With -y every descriptor carries its path: "3</path>".
            const FdArg fd = arg.contains('<') ? fdArg(arg) : FdArg{};
            const bool tracked = fd.fd >= 0 && m_files.contains(fd.fd);
            const bool namedInside = fd.path.startsWith(m_root + '/') || fd.path == m_root;
            if (tracked || namedInside || resolve(FdArg{AT_FDCWD, m_cwd}, arg))
                return QStringLiteral("the model does not know this call on the data folder");
        }
        return {};
    }

    QString open(const FdArg &base, const QByteArray &pathArg, const QByteArray &flags, int fd)
    {
        m_files.remove(fd);
        const std::optional<QList<QByteArray>> path = resolve(base, pathArg);
        if (!path)
            return {};
        if (flags.contains("O_TMPFILE")) {
            if (lookUp(*path) == Gone)
                return QStringLiteral("an unnamed file in a folder the model lacks");
            m_nodes.append(Node{});
            m_files.insert(fd, OpenFile{int(m_nodes.size() - 1)});
            ++m_changes;
            return {};
        }
        int node = lookUp(*path);
        if (node == Gone) {
            if (!flags.contains("O_CREAT"))
                return QStringLiteral("opened a file the model lacks");
            const int parent = lookUp(path->mid(0, path->size() - 1));
            if (parent == Gone)
                return QStringLiteral("a file created in a folder the model lacks");
            m_nodes.append(Node{});
            node = int(m_nodes.size() - 1);
            changeNames(parent, {{path->last(), node}});
        }
        if (flags.contains("O_TRUNC") && !m_nodes[node].folder && !m_nodes[node].data.isEmpty()) {
            m_nodes[node].data.clear();
            m_nodes[node].dataVersion = ++m_changes;
        }
        m_files.insert(fd, OpenFile{node});
        return {};
    }

    void writeAt(int n, qint64 at, const QByteArray &bytes)
    {
        Node &node = m_nodes[n];
        if (node.data.size() < at + bytes.size())
            node.data.resize(at + bytes.size(), '\0');
        node.data.replace(at, bytes.size(), bytes);
        node.dataVersion = ++m_changes;
    }

    void sync(int n, bool everything = false)
    {
        Node &node = m_nodes[n];
        if (node.folder) {
            if (m_dropped == DroppedSyncs::Folders && !everything)
                return;
            for (const FolderChange &change : node.unsynced)
                applyChange(node.syncedNames, change);
            node.unsynced.clear();
        } else {
            if (m_dropped == DroppedSyncs::Files && !everything)
                return;
            node.synced = node.data;
            node.syncedVersion = node.dataVersion;
        }
        ++m_changes;
    }

    static void applyChange(QMap<QByteArray, int> &names, const FolderChange &change)
    {
        for (const NameChange &step : change) {
            if (step.node == Gone)
                names.remove(step.name);
            else
                names.insert(step.name, step.node);
        }
    }

    void changeNames(int folder, const FolderChange &change)
    {
        applyChange(m_nodes[folder].names, change);
        m_nodes[folder].unsynced.append(change);
        ++m_changes;
    }

    // The folder and last name of a path to be made; nullopt when outside.
    std::optional<std::pair<int, QByteArray>> place(const FdArg &base, const QByteArray &pathArg,
                                                    QString *error) const
    {
        const std::optional<QList<QByteArray>> path = resolve(base, pathArg);
        if (!path)
            return std::nullopt;
        const int parent = path->isEmpty() ? Gone : lookUp(path->mid(0, path->size() - 1));
        if (parent == Gone || !m_nodes[parent].folder) {
            *error = QStringLiteral("a name made in a folder the model lacks");
            return std::nullopt;
        }
        return std::pair(parent, path->last());
    }

    QString link(const FdArg &fromBase, const QByteArray &fromArg, const FdArg &toBase,
                 const QByteArray &toArg)
    {
        int node = Gone;
        const QByteArray from = stringArg(fromArg).value_or(QByteArray());
        if (from.startsWith("/proc/self/fd/")) {
            const int fd = from.mid(14).toInt();
            if (m_files.contains(fd))
                node = m_files[fd].node;
        } else if (const std::optional<QList<QByteArray>> path = resolve(fromBase, fromArg)) {
            node = lookUp(*path);
        }
        QString error;
        const std::optional<std::pair<int, QByteArray>> to = place(toBase, toArg, &error);
        if (!to)
            return error;
        if (node == Gone)
            return QStringLiteral("a file from outside linked into the data folder");
        changeNames(to->first, {{to->second, node}});
        return {};
    }

    QString rename(const FdArg &fromBase, const QByteArray &fromArg, const FdArg &toBase,
                   const QByteArray &toArg)
    {
        QString error;
        const std::optional<std::pair<int, QByteArray>> from = place(fromBase, fromArg, &error);
        const std::optional<std::pair<int, QByteArray>> to = place(toBase, toArg, &error);
        if (!error.isEmpty())
            return error;
        if (!from && !to)
            return {};
        const int node = from ? m_nodes[from->first].names.value(from->second, Gone) : Gone;
        if (!to)
            return QStringLiteral("a file moved out of the data folder");
        if (node == Gone)
            return QStringLiteral("a file from outside moved into the data folder");
        // Within one folder a rename is one step; between two folders each
        // folder takes its half on its own.
        if (from->first == to->first) {
            changeNames(to->first, {{from->second, Gone}, {to->second, node}});
        } else {
            changeNames(from->first, {{from->second, Gone}});
            changeNames(to->first, {{to->second, node}});
        }
        return {};
    }

    QString remove(const FdArg &base, const QByteArray &pathArg)
    {
        QString error;
        const std::optional<std::pair<int, QByteArray>> at = place(base, pathArg, &error);
        if (at)
            changeNames(at->first, {{at->second, Gone}});
        return error;
    }

    QString makeFolder(const FdArg &base, const QByteArray &pathArg)
    {
        QString error;
        const std::optional<std::pair<int, QByteArray>> at = place(base, pathArg, &error);
        if (!at)
            return error;
        m_nodes.append(folderNode());
        changeNames(at->first, {{at->second, int(m_nodes.size() - 1)}});
        return {};
    }

    // Where a file's unsynced bytes may be cut: at each block boundary within
    // what was written.
    QList<qsizetype> cutsOf(const Node &node, int allCutsUpTo) const
    {
        QList<qsizetype> cuts;
        for (qsizetype at = BlockSize; at < node.data.size(); at += BlockSize)
            cuts.append(at);
        if (allCutsUpTo >= 0 && cuts.size() > allCutsUpTo && cuts.size() > 3)
            cuts = {cuts.first(), cuts[cuts.size() / 2], cuts.last()};
        return cuts;
    }

    // The number in the store of what a file holds after a power loss: as
    // synced (variant 0), as written (1), or cut at cuts[variant - 2], the
    // blocks before the cut as written and the rest as synced.
    int contentId(int n, int variant, const QList<qsizetype> &cuts)
    {
        const Node &node = m_nodes[n];
        const QByteArray key = QByteArray::number(n) + ' ' + QByteArray::number(variant) + ' '
            + QByteArray::number(node.dataVersion) + ' ' + QByteArray::number(node.syncedVersion);
        const auto known = m_contentIds.constFind(key);
        if (known != m_contentIds.cend())
            return *known;
        QByteArray bytes;
        if (variant == 0)
            bytes = node.synced;
        else if (variant == 1)
            bytes = node.data;
        else
            bytes = node.data.left(cuts[variant - 2]) + node.synced.mid(cuts[variant - 2]);
        const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        int id = m_idOfHash.value(hash, -1);
        if (id < 0) {
            id = int(m_contents.size());
            m_contents.append(bytes);
            m_idOfHash.insert(hash, id);
        }
        m_contentIds.insert(key, id);
        return id;
    }

    // The files reachable under one choice of folder names, and for the files
    // with unsynced bytes: all as synced, all as written, and each one alone in
    // each of its states while the others are all as synced or all as written.
    void visitData(const QHash<int, const QMap<QByteArray, int> *> &names, int allCutsUpTo,
                   const std::function<void(const CrashState &)> &visit)
    {
        QByteArrayList folders;
        QMap<QByteArray, int> files; // path → node
        const std::function<void(int, const QByteArray &)> walk = [&](int folder, const QByteArray &path) {
            const QMap<QByteArray, int> &entries = *names.value(folder, &m_nodes[folder].syncedNames);
            for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
                const QByteArray child = path.isEmpty() ? it.key() : path + '/' + it.key();
                if (m_nodes[it.value()].folder) {
                    folders.append(child);
                    walk(it.value(), child);
                } else {
                    files.insert(child, it.value());
                }
            }
        };
        walk(0, QByteArray());
        QList<int> unsynced;
        for (const int n : files) {
            if (m_nodes[n].data != m_nodes[n].synced && !unsynced.contains(n))
                unsynced.append(n);
        }
        QHash<int, QList<qsizetype>> cuts;
        for (const int n : unsynced)
            cuts.insert(n, cutsOf(m_nodes[n], allCutsUpTo));
        const auto emitState = [&](int base, int alone, int variant) {
            CrashState state;
            state.folders = folders;
            for (auto it = files.cbegin(); it != files.cend(); ++it) {
                const int n = it.value();
                const int v = n == alone ? variant : (unsynced.contains(n) ? base : 1);
                state.files.insert(it.key(), contentId(n, v, cuts.value(n)));
            }
            visit(state);
        };
        for (const int base : {0, 1}) {
            emitState(base, Gone, 0);
            for (const int n : unsynced) {
                for (int variant = 0; variant < 2 + cuts[n].size(); ++variant)
                    emitState(base, n, variant);
            }
        }
    }

    QByteArray m_root; // the data folder, without a trailing "/"
    QByteArray m_cwd;  // of the saving program, for relative paths
    DroppedSyncs m_dropped;
    QList<Node> m_nodes; // 0 is the data folder
    QHash<int, OpenFile> m_files;
    int m_changes = 0;
    QHash<QByteArray, int> m_contentIds;
    QHash<QByteArray, int> m_idOfHash;
    QByteArrayList m_contents;
};

// ---------------------------------------------------------------------------
// Opening a state

// What an open gives, and what the data folder shows after it.
struct Opened
{
    bool found = false;
    bool damaged = false;
    AlbumFileData text;
    std::array<QByteArray, SlotCount> pictures;
    QStringList listed; // the album list: the data folder's files
    // After an open that found the album: what its picture folder holds besides
    // slot pictures (a journal, a copy).
    QStringList leftovers;
};

Opened expectedOpen(const std::optional<PowerLossAlbum> &album)
{
    Opened opened;
    opened.text = fileDataOf(Album());
    if (!album)
        return opened;
    opened.found = true;
    opened.text.fontSize = QString::number(album->text.fontSize.toInt());
    opened.text.fontName = album->text.fontName;
    opened.text.comments = album->text.comments;
    opened.text.titles = album->text.titles;
    opened.pictures = album->pictures;
    opened.listed = {PowerLossAlbumName};
    return opened;
}

Opened openAlbum(const QString &dataFolder, const QString &workFolder)
{
    Album album;
    album.setName(PowerLossAlbumName);
    AlbumStore::Context context;
    context.album = &album;
    context.dataFolder = dataFolder;
    context.workFolder = workFolder;
    context.fixedAlbumMode = true;
    AlbumStore store(context);
    const LoadReport report = store.load();
    Opened opened;
    opened.found = report.outcome == LoadReport::Outcome::Loaded;
    opened.damaged = report.damaged;
    opened.text = fileDataOf(album);
    for (int s = 0; s < SlotCount; ++s) {
        if (!album.hasPicture(s))
            continue;
        QFile work(workPicturePath(workFolder, s));
        opened.pictures[s] =
            work.open(QIODevice::ReadOnly) ? work.readAll() : QByteArray("(no work picture)");
    }
    opened.listed = QDir(dataFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    if (opened.found) {
        static const QRegularExpression slotFile(QStringLiteral("^\\d{3}$"));
        const QStringList held = QDir(store.albumFilesFolder(PowerLossAlbumName))
                                     .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString &file : held) {
            if (!slotFile.match(file).hasMatch())
                opened.leftovers.append(file);
        }
    }
    return opened;
}

// How `got` differs from `wanted`; empty when it does not.
QString difference(const Opened &got, const Opened &wanted)
{
    QStringList differences;
    if (got.found != wanted.found)
        differences.append(got.found ? QStringLiteral("an album opens") : QStringLiteral("no album opens"));
    if (got.damaged)
        differences.append(QStringLiteral("it opens damaged"));
    if (got.text.fontSize != wanted.text.fontSize || got.text.fontName != wanted.text.fontName)
        differences.append(QStringLiteral("font %1 %2").arg(got.text.fontSize, got.text.fontName));
    for (int s = 0; s < SlotCount; ++s) {
        if (got.text.comments[s] != wanted.text.comments[s] || got.text.titles[s] != wanted.text.titles[s])
            differences.append(QStringLiteral("slot %1's text").arg(s));
        if (got.pictures[s] != wanted.pictures[s]) {
            differences.append(QStringLiteral("slot %1's picture (%2 bytes, not %3)")
                                   .arg(s)
                                   .arg(got.pictures[s].size())
                                   .arg(wanted.pictures[s].size()));
        }
    }
    if (got.listed != wanted.listed)
        differences.append(
            QStringLiteral("the album list shows [%1]").arg(got.listed.join(QStringLiteral(", "))));
    if (got.leftovers != wanted.leftovers)
        differences.append(QStringLiteral("the picture folder keeps [%1]").arg(got.leftovers.join(u' ')));
    if (differences.size() > 6)
        differences = differences.mid(0, 6) << QStringLiteral("...");
    return differences.join(QStringLiteral("; "));
}

bool writeState(const CrashState &state, const DiskModel &model, const QString &dataFolder)
{
    if (!QDir(dataFolder).removeRecursively() && QFileInfo::exists(dataFolder))
        return false;
    if (!QDir().mkpath(dataFolder))
        return false;
    for (const QByteArray &folder : state.folders) {
        if (!QDir().mkpath(dataFolder + QFile::decodeName(folder)))
            return false;
    }
    for (auto it = state.files.cbegin(); it != state.files.cend(); ++it) {
        QFile file(dataFolder + QFile::decodeName(it.key()));
        const QByteArray &bytes = model.content(it.value());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

QString describeState(const CrashState &state, const DiskModel &model)
{
    QStringList lines;
    for (const QByteArray &folder : state.folders)
        lines.append(QStringLiteral("    %1/").arg(QFile::decodeName(folder)));
    for (auto it = state.files.cbegin(); it != state.files.cend(); ++it)
        lines.append(QStringLiteral("    %1 (%2 bytes)")
                         .arg(QFile::decodeName(it.key()))
                         .arg(model.content(it.value()).size()));
    lines.sort();
    return lines.join(u'\n');
}

// ---------------------------------------------------------------------------
// Recording a save

// One save as the check replays it.
struct Recording
{
    QString dataFolder;       // where the save ran, without a trailing "/"
    QString snapshot;         // a copy of the data folder taken just before the save
    QByteArray workingFolder; // of the saving program
    QList<Call> calls;        // those of the save
};

bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QStringList entries =
        QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QString source = from + '/' + entry;
        const bool copied = QFileInfo(source).isDir() ? copyFolder(source, to + '/' + entry)
                                                      : QFile::copy(source, to + '/' + entry);
        if (!copied)
            return false;
    }
    return true;
}

// Where the states are written and opened. Every open syncs each picture it
// copies to the work folder, which on a disk busy with other work costs more
// than all the rest; a memory file system makes that free.
QString scratchTemplate()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const QString folder = memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
    return folder + QStringLiteral("/tst_powerloss-XXXXXX");
}

// What a state opens as: the album before, the album after (both when the save
// wrote the album that stood), or neither.
struct Verdict
{
    bool before = false;
    bool after = false;
    bool failed = false;
};

} // namespace

class PowerLossTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_scratch.isValid(), qPrintable(m_scratch.errorString()));
        m_strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        QVERIFY2(!m_strace.isEmpty(), "strace is not installed (test.sh installs it)");
        // Tracing needs ptrace, which a container or a security module may forbid.
        QProcess probe;
        probe.start(m_strace,
                    {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                     QStringLiteral("trace=none"), QStringLiteral("--"),
                     QStandardPaths::findExecutable(QStringLiteral("true"))});
        QVERIFY(probe.waitForFinished(60000));
        const QByteArray said = probe.readAllStandardError().trimmed();
        if (probe.exitCode() != 0 && (said.contains("ptrace") || said.contains("not permitted")))
            QSKIP(
                qPrintable(QStringLiteral("strace cannot trace here: %1").arg(QString::fromLocal8Bit(said))));
        QVERIFY2(probe.exitCode() == 0, said.constData());
    }

    void saveSurvivesPowerLoss_data()
    {
        QTest::addColumn<QString>("shape");
        for (const QString &shape : fixedSaveShapes())
            QTest::newRow(qPrintable(shape)) << shape;
        // Random albums: a few in every run, many in the long one.
        for (int seed = 1; seed <= (longRun() ? 200 : 4); ++seed) {
            const QString shape = QStringLiteral("random-%1").arg(seed);
            QTest::newRow(qPrintable(shape)) << shape;
        }
    }

    void saveSurvivesPowerLoss()
    {
        QFETCH(QString, shape);
        record(shape);
        if (QTest::currentTestFailed())
            return;
        // Every cut in the long run; else every cut of a file of up to eight.
        const Result result = replay(shape, DroppedSyncs::None, longRun() ? -1 : 8, false);
        ++m_saves;
        m_states += result.states;
        m_failures += result.failures;
        qInfo("%d states over %d calls", result.states, int(m_recordings[shape].calls.size()));
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QVERIFY2(result.failures == 0,
                 qPrintable(QStringLiteral("%1 of %2 states are not one whole album")
                                .arg(result.failures)
                                .arg(result.states)));
    }

    // The check itself: a save whose syncs are taken out of its trace must be
    // caught, or the check could not catch anything.
    void unsyncedSaveIsCaught_data()
    {
        QTest::addColumn<int>("dropped");
        QTest::newRow("folders not synced") << int(DroppedSyncs::Folders);
        QTest::newRow("files not synced") << int(DroppedSyncs::Files);
    }

    void unsyncedSaveIsCaught()
    {
        QFETCH(int, dropped);
        const QString shape = QStringLiteral("overwrite");
        record(shape);
        if (QTest::currentTestFailed())
            return;
        const Result result = replay(shape, DroppedSyncs(dropped), 8, true);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QVERIFY2(result.failures > 0, "every state of a save without syncs passed");
        qInfo("caught after %d states: %s", result.states, qPrintable(result.firstFailure));
    }

    void cleanupTestCase()
    {
        if (m_saves > 0)
            qInfo("power loss: %d states explored over %d saves, %d failures", m_states, m_saves, m_failures);
    }

private:
    struct Result
    {
        int states = 0;
        int failures = 0;
        QString firstFailure;
        QString error; // the check itself could not go on
    };

    // Runs the save of a shape under strace, once per shape.
    void record(const QString &shape)
    {
        if (m_recordings.contains(shape))
            return;
        const QString folder = m_home.file(QStringLiteral("saves/%1").arg(m_recordings.size()));
        const QString trace = folder + QStringLiteral("/trace");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/data")));
        Recording recording;
        // The paths the kernel shows for descriptors hold no symbolic link.
        recording.dataFolder = QFileInfo(folder + QStringLiteral("/data")).canonicalFilePath();
        recording.snapshot = folder + QStringLiteral("/before");
        recording.workingFolder = QFile::encodeName(QFileInfo(folder).canonicalFilePath());

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setWorkingDirectory(folder);
        // In a sanitized build the leak check stops the program's threads with
        // ptrace at its end, which the tracer holds already.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS"))
                               + QStringLiteral(":detect_leaks=0"));
        child.setProcessEnvironment(environment);
        child.start(m_strace,
                    {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-qq"), QStringLiteral("-xx"),
                     QStringLiteral("-s"), QStringLiteral("1048576"), QStringLiteral("-o"), trace,
                     QStringLiteral("-e"), QString::fromLatin1(TracedCalls), QStringLiteral("--"),
                     QStringLiteral(RUMIKA_POWERLOSSSAVE), recording.dataFolder + '/',
                     folder + QStringLiteral("/work"), shape});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        QByteArray said;
        while (!said.contains('\n')) {
            QVERIFY2(child.waitForReadyRead(60000), "the saving program did not get ready");
            said += child.readAllStandardOutput();
        }
        QCOMPARE(said, QByteArray("ready\n"));
        // Everything on the disk before the save counts as synced.
        QVERIFY(copyFolder(recording.dataFolder, recording.snapshot));
        child.write("\n");
        QVERIFY(child.waitForFinished(60000));
        said += child.readAllStandardOutput();
        QCOMPARE(said, QByteArray("ready\nsaved\n"));

        QString error;
        const QList<Call> calls = readTrace(trace, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The save's calls are those after the program said "ready".
        for (qsizetype i = 0; i < calls.size() && recording.calls.isEmpty(); ++i) {
            if (calls[i].name == "write" && calls[i].args.size() == 3 && fdArg(calls[i].args[0]).fd == 1
                && stringArg(calls[i].args[1]) == QByteArray("ready\n"))
                recording.calls = calls.mid(i + 1);
        }
        QVERIFY2(!recording.calls.isEmpty(), "the trace does not show the saving program getting ready");
        m_recordings.insert(shape, recording);
    }

    // Replays a save's calls and opens every state a power loss can leave.
    Result replay(const QString &shapeName, DroppedSyncs dropped, int allCutsUpTo, bool stopAtFirstFailure)
    {
        const Recording &recording = m_recordings[shapeName];
        const std::optional<SaveShape> shape = saveShape(shapeName);
        const Opened before = expectedOpen(shape->before);
        const Opened after = expectedOpen(shape->after);
        const QString scratchData = m_scratch.filePath(QStringLiteral("data/"));
        const QString scratchWork = m_scratch.filePath(QStringLiteral("work"));
        QDir().mkpath(scratchWork);
        DiskModel model(recording.snapshot, recording.dataFolder, recording.workingFolder, dropped);
        QHash<QByteArray, Verdict> verdicts;
        Result result;

        // Checks the states of one point: after `call`, or before the first.
        const auto checkPoint = [&](const Call *call, bool atStart, bool atEnd) {
            return model.crashStates(allCutsUpTo, [&](const CrashState &state) {
                if (!result.error.isEmpty() || (stopAtFirstFailure && result.failures > 0))
                    return;
                const QByteArray key = state.key();
                auto known = verdicts.constFind(key);
                QString failure;
                if (known == verdicts.cend()) {
                    ++result.states;
                    if (!writeState(state, model, scratchData)) {
                        result.error = QStringLiteral("cannot write a state to %1").arg(scratchData);
                        return;
                    }
                    const Opened first = openAlbum(scratchData, scratchWork);
                    const Opened again = openAlbum(scratchData, scratchWork);
                    const QString notBefore = difference(first, before);
                    const QString notAfter = difference(first, after);
                    const QString notAgain = difference(again, first);
                    if (!notBefore.isEmpty() && !notAfter.isEmpty()) {
                        failure =
                            QStringLiteral("it is neither the album before (%1) nor the album after (%2)")
                                .arg(notBefore, notAfter);
                    } else if (!notAgain.isEmpty()) {
                        failure = QStringLiteral("a second open gives another album (%1)").arg(notAgain);
                    }
                    known = verdicts.insert(
                        key, Verdict{notBefore.isEmpty(), notAfter.isEmpty(), !failure.isEmpty()});
                } else if (known->failed) {
                    return; // counted when first seen
                }
                // What stands before the save is the album before; and a save
                // that said "saved" is on the disk for good.
                if (failure.isEmpty() && atStart && !known->before)
                    failure = QStringLiteral("the data folder before the save is not the album before");
                if (failure.isEmpty() && atEnd && !known->after)
                    failure = QStringLiteral(
                        "the save said it saved, but a power loss brings back the album before");
                if (failure.isEmpty())
                    return;
                ++result.failures;
                const QString where = atStart ? QStringLiteral("before the save")
                                              : QStringLiteral("after trace line %1, %2")
                                                    .arg(call->line)
                                                    .arg(QString::fromUtf8(shortened(*call)));
                const QString message =
                    QStringLiteral("%1: %2; on disk:\n%3").arg(where, failure, describeState(state, model));
                if (result.firstFailure.isEmpty())
                    result.firstFailure = message;
                if (!stopAtFirstFailure && result.failures <= 10)
                    qWarning("%s: %s", qPrintable(shapeName), qPrintable(message));
            });
        };

        QString limit = checkPoint(nullptr, true, recording.calls.isEmpty());
        int seen = model.changes();
        for (qsizetype i = 0; i < recording.calls.size() && limit.isEmpty() && result.error.isEmpty(); ++i) {
            const Call &call = recording.calls[i];
            const QString where =
                QStringLiteral("trace line %1, %2").arg(call.line).arg(QString::fromUtf8(shortened(call)));
            const QString error = model.apply(call);
            if (!error.isEmpty()) {
                result.error = where + QStringLiteral(": ") + error;
                break;
            }
            const bool atEnd = i == recording.calls.size() - 1;
            if (model.changes() != seen || atEnd) {
                seen = model.changes();
                limit = checkPoint(&call, false, atEnd);
                if (!limit.isEmpty())
                    result.error = where + QStringLiteral(": ") + limit;
            }
            if (stopAtFirstFailure && result.failures > 0)
                break;
        }
        return result;
    }

    TestHome m_home;
    QTemporaryDir m_scratch{scratchTemplate()};
    QString m_strace;
    QHash<QString, Recording> m_recordings;
    int m_saves = 0;
    int m_states = 0;
    int m_failures = 0;
};

QTEST_GUILESS_MAIN(PowerLossTest)
#include "tst_powerloss.moc"
