// Runs a fuzz target over every file of its corpus folders once, without libFuzzer.
#include <QDirIterator>
#include <QFile>
#include <QTextStream>
#include <cstdint>

// Collects the files under every folder named on the command line, subfolders included, then hands
// each one's bytes to the linked target in sorted order. An unreadable file ends the run with 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        QDirIterator it(QString::fromLocal8Bit(argv[i]), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    // Directory iteration has no fixed order; sorting makes runs repeatable.
    files.sort();
    for (const QString &path : std::as_const(files)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "cannot read " << path << Qt::endl;
            return 1;
        }
        const QByteArray bytes = file.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    }
    QTextStream(stdout) << "replayed " << files.size() << " inputs" << Qt::endl;
    // An empty corpus counts as failure.
    return files.isEmpty() ? 1 : 0;
}
