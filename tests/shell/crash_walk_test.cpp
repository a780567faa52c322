// Every window's save as one action of the file set, killed at each of its file operations: the
// project opened again holds its old files whole or its new files whole, and no file of the
// project is put in place or removed outside the action. The leftovers of each kill are also
// opened as hostile input (copied beside another project, damaged, replaced by a pipe, a folder
// or a link, on a read-only folder): nothing outside changes, nothing is lost, the user is told.
#include "crash_walk.h"
#include "save_cases.h"

#include "foundation/widgets/GridEditor.h"
#include "platform/core/textfile.h"
#include "platform/widgets/handlers.h"
#include "support/gui/lonewrites.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using namespace shelltest::savecases;
using shelltest::crashwalk::projectFiles;
using shelltest::crashwalk::TCrashWalk;

// With TVX_CRASH_WALK set, every action of every test of the run is walked (see TActionWalk):
// the imports, the lists' renames and deletes, the terrain model's build, the mounting and the
// volumes as their own tests drive them (the ctest entry crash_walk.every_action).
class TWalkEveryAction : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // A handler of the program writing project files outside any action fails its test.
        platform::setLoneWriteHook(&testsupport::failLoneHandlerWrite);
        if (qEnvironmentVariableIsSet("TVX_CRASH_WALK"))
            m_walk.emplace();
    }
    void TearDown() override
    {
        m_walk.reset();
        platform::setLoneWriteHook(nullptr);
    }

private:
    std::optional<shelltest::crashwalk::TActionWalk> m_walk;
};

[[maybe_unused]] const ::testing::Environment *const kWalkEveryAction = ::testing::AddGlobalTestEnvironment(new TWalkEveryAction);

} // namespace

// Mended: the readings window saved its readings, their listing and the stations on closing
// outside any action, so a failure at the listing left the readings file replaced and the
// window taking its rows for saved; a kill half-way through any save left some files new and
// some old.
TEST(CrashWalk, EveryWindowsSaveIsOneActionWholeAfterAKillAtAnyStep)
{
    TSaveProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString folder = QFileInfo(w.BaseName()).absolutePath();
    const QString stem = QFileInfo(w.BaseName()).fileName();
    std::size_t worked = 0;
    onEachEditor(
        on, [](const TSaveCase &) { return true; },
        [&](const TSaveCase &t, const TConfirmed &typed) {
            const QMap<QString, QByteArray> before = projectFiles(folder);
            TCrashWalk walk(folder);
            on.boxes.question = dialogs::Yes;
            closeBy(TClose::Button, typed.editor);
            walk.stop();
            ASSERT_FALSE(typed.editor->isVisible());
            EXPECT_TRUE(savedIn(w, t.file, t.saved));
            EXPECT_GT(walk.steps(), 0);
            EXPECT_EQ(walk.loneWrites().join(u' ').toStdString(), "") << "written outside the save's action";
            EXPECT_TRUE(walk.hostileAfterEveryKill(before, stem));
            EXPECT_TRUE(walk.wholeAfterEveryKill(before, projectFiles(folder), stem));
            ++worked;
        });
    EXPECT_EQ(worked, std::size(kEditors));
}

// The check the whole suite runs under: a file of the project put in place by a handler of the
// program with no action open fails the test, naming it; the same write inside an action, a
// log beside it, and the test's own write outside any handler pass.
TEST(LoneWrites, AHandlersWriteOutsideAnActionFailsTheTestNamingTheFile)
{
    QTemporaryDir dir;
    const QString sections = dir.filePath(QStringLiteral("p.SEZ")), log = dir.filePath(QStringLiteral("p.LOG"));
    QPushButton alone(QStringLiteral("alone")), inAction(QStringLiteral("action"));
    platform::handlers::connectHandler(&alone, &QPushButton::clicked, &alone, [&] {
        platform::writeFileAtomic(sections, "alone");
        platform::writeFileAtomic(log, "log");
    });
    platform::handlers::connectHandler(&inAction, &QPushButton::clicked, &inAction, [&] {
        foundation::RunSaveAction([&] { platform::writeFileAtomic(sections, "action"); });
    });
    alone.show();
    inAction.show();
    ::testing::TestPartResultArray failures;
    {
        const ::testing::ScopedFakeTestPartResultReporter intercept(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                                    &failures);
        platform::writeFileAtomic(sections, "fixture");
        QTest::mouseClick(&inAction, Qt::LeftButton);
        EXPECT_EQ(testsupport::readBytes(sections), "action");
        QTest::mouseClick(&alone, Qt::LeftButton);
    }
    EXPECT_EQ(testsupport::readBytes(sections), "alone");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).failed());
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("p.SEZ"), std::string::npos)
        << failures.GetTestPartResult(0).message();
}
