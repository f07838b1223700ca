#pragma once

#include <QChar>
#include <QString>

namespace twq::files {

// Folders are written with a trailing '/'. An empty path stays empty: no folder is not the root.
QString withTrailingSlash(const QString &path);
// The text before the last '/' (empty when there is none).
QString folderOf(const QString &path);
// The file name without folder and last extension ("/d/Pilots.adt.bak" gives "Pilots.adt").
QString baseName(const QString &path);
// True unless the folder is on a network file system (NFS, SMB/CIFS, network FUSE mounts …),
// where the database must use a rollback journal and record locks go through the file server.
bool isLocalFolder(const QString &folder);
// The same for any path; a path that does not exist yet is judged by the nearest folder above
// it that does.
bool isLocal(const QString &path);

// True when a file can be made in the folder now. Permission bits say little (the super-user
// writes anywhere, ACLs, read-only mounts), so this tries it.
bool isWritableFolder(const QString &folder);

// The file server a network folder lives on, for the user to see: the host of an SMB/CIFS
// share ("//host/share") or of an NFS export ("host:/export"), else the mounted device's name.
QString fileServerOf(const QString &path);
// The same worked out from the mounted device's text.
QString fileServerOfDevice(const QString &device);

// Copies the files of sourceFolder matching mask ("*.csv"; "*.*" is every file; letter case
// does not matter, as in Windows masks) into targetFolder, when both folders exist. Without
// overwrite, files already in the target are left alone. Returns the number copied.
int copyByMask(const QString &sourceFolder, const QString &targetFolder, const QString &mask, bool overwrite);
// Deletes the files matching the mask part of "folder/mask". Returns the number deleted.
int deleteByMask(const QString &pathWithMask);

// Appends `fill` until the text is `length` long; longer texts stay as they are.
QString padRight(const QString &text, QChar fill, int length);

}  // namespace twq::files
