#pragma once

#include <QString>

namespace rumika::test {

// A small file system of its own (a 1 MB tmpfs mounted over a folder) that a test
// fills up, so that writes into the folder fail as they do on a full disk. Making
// it needs the right to mount, which the test machines' root has; elsewhere
// mounted() is false and whyNot() says why. Unmounted when the object goes.
class FullDisk
{
public:
    // `megabytes` sets its size: 1 for a disk to fill, more for "another disk"
    // that holds a few pictures.
    explicit FullDisk(const QString &folder, int megabytes = 1);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }
    // Writes a filler file until the file system has no room left.
    void fill();

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_whyNot;
};

} // namespace rumika::test
