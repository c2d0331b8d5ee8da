// Without libFuzzer (any compiler but clang): runs the target once on every
// file of the folders and files named, as `target -runs=0 folder` does.

#include "Fuzz.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

int main(int argc, char **argv)
{
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        if (name.startsWith(u'-'))
            continue; // libFuzzer's options
        QStringList files;
        if (QFileInfo(name).isDir()) {
            for (const QString &entry : QDir(name).entryList(QDir::Files, QDir::Name))
                files << QDir(name).filePath(entry);
        } else {
            files << name;
        }
        for (const QString &path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray input = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
            ++inputs;
        }
    }
    std::printf("%d inputs replayed\n", inputs);
    return inputs > 0 ? 0 : 1;
}
