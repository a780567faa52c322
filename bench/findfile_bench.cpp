// The file finder's walk over trees of up to 1,000,000 entries that hold a symbolic-link loop:
// the time must grow linearly with the entries, and the loop must add nothing.
#include "shell/FileSearch.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>

namespace {

constexpr int kPerFolder = 1000;

// `entries` entries: folders of kPerFolder files each, every tenth file a ".top", folders
// nested ten deep, and in the deepest folder a link back to the root.
struct Tree {
    QTemporaryDir dir;
    QByteArray root;
    int entries;

    explicit Tree(int count) : root(QFile::encodeName(dir.path()) + '/'), entries(count)
    {
        int made = 0;
        QByteArray folder = root;
        for (int f = 0; made < entries; ++f) {
            folder = (f % 10 == 0 ? root : folder) + "d" + QByteArray::number(f) + '/';
            mkdir(folder.constData(), 0755);
            ++made;
            for (int i = 0; i < kPerFolder - 1 && made < entries; ++i, ++made) {
                const QByteArray name = folder + "f" + QByteArray::number(i) + (i % 10 == 0 ? ".top" : ".dat");
                const int fd = open(name.constData(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0)
                    close(fd);
            }
        }
        symlink(root.constData(), (folder + "loop").constData());
    }
};

Tree &treeOf(int entries)
{
    static std::map<int, std::unique_ptr<Tree>> trees;
    auto &t = trees[entries];
    if (!t)
        t = std::make_unique<Tree>(entries);
    return *t;
}

void BM_FindFile(benchmark::State &state)
{
    Tree &tree = treeOf(static_cast<int>(state.range(0)));
    const QString root = QFile::decodeName(tree.root);
    qsizetype found = 0;
    for (auto _ : state) {
        const shell::TFileSearchResult r = shell::SearchFiles(root, QStringLiteral("*.top"));
        found = r.files.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_FindFile)->RangeMultiplier(2)->Range(125000, 1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
