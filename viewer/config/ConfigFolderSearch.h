#pragma once
// Finds the recorder's card among the removable volumes: the first volume whose configuration
// folder holds the configuration file; failing that the first volume with a configuration folder;
// failing that the first volume at all.

#include <QString>
#include <QStringList>

class ConfigFolderSearch
{
public:
    enum class Outcome {
        NoRemovableVolume, // nothing to look at; folder stays empty
        FileFound, // folder = <hit>/configuration, which holds the file
        FolderOnly, // folder = <first volume with the folder>/configuration
        NoFolder // no volume has the folder; see Find()
    };
    struct Result {
        Outcome outcome = Outcome::NoRemovableVolume;
        QString folder;
        bool found() const { return outcome == Outcome::FileFound; }
    };

    // `roots` in search order. With no configuration folder anywhere the folder is
    // <first volume>/configuration when `proposeFolder` is set (it is created on saving), else the
    // first volume itself.
    static Result Find(const QStringList& roots, bool proposeFolder);

    // <folder>/<name>, without doubling a trailing '/'.
    static QString Join(const QString& folder, const QString& name);
};
