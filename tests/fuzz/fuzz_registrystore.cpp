// The settings store reading a file it did not write. The input is the whole settings.json.
// When the store finds the file usable, a write must succeed and read back, and the file must
// stay usable; when it does not, the write must be refused with "Failed to create key" followed by
// the problem, and must leave the file's bytes exactly as they were.
#include "FuzzCheck.h"
#include "core/Error.h"
#include "settings/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using namespace kestrel;
using namespace kestrel::settings;

namespace {

const QString Key = QStringLiteral("Software\\Quillon\\Kestrel\\DBs");

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // In memory where there is a tmpfs: every write of the store syncs its file to the disk.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/kestrel-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/kestrel-fuzz-XXXXXX"));
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(input) != input.size())
            std::abort();
    }
    RegistryStore store(dir.path());
    const QString problem = store.problem();
    QStringList names{QStringLiteral("untouched")};
    store.ReadValueNames(Key, names);
    try {
        store.ReadValue(Key, QStringLiteral("a"), QString());
    } catch (const Error& error) {
        FUZZ_CHECK(error.message() == QStringLiteral("Invalid data type for 'a'"), error.message());
    }

    const QString name = QStringLiteral("Name\\%1").arg(size);
    try {
        store.WriteValue(Key, name, QStringLiteral("text"));
    } catch (const Error& error) {
        FUZZ_CHECK(!problem.isEmpty(), error.message());
        FUZZ_CHECK(error.message() ==
                       QStringLiteral("Failed to create key ") + Key + u'\n' + problem,
                   error.message());
        FUZZ_CHECK(contentsOf(path) == input, QStringLiteral("the file was changed"));
        return 0;
    }
    FUZZ_CHECK(problem.isEmpty(), problem);
    FUZZ_CHECK(store.problem().isEmpty(), store.problem());
    FUZZ_CHECK(store.ReadValue(Key, name.toLower(), QString()) == QStringLiteral("text"), name);
    names.clear();
    store.ReadValueNames(Key, names);
    FUZZ_CHECK(names.contains(name, Qt::CaseInsensitive), names.join(u','));
    return 0;
}
