/*
 * Tests the class registry, which maps a class identifier to a module file, and the object
 * creation built on it, along with the identifier and status helpers. The fixture starts each of
 * its tests with no registry file; a test then registers the test module, or a path that cannot
 * load, and asks createInstance for an object. Creation tries the class objects of this process
 * first, then the file, and hands failures back as statuses. A module stays loaded while its
 * objects live, so they must be released before freeUnusedModules can drop it.
 */
#include "platform/core/classregistry.h"

#include "platform/core/folders.h"
#include "platform/testmodule/itestcalc.h"
#include "support/core/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace platform;
using testmodule::CLSID_NotMade;
using testmodule::CLSID_TestCalc;
using testmodule::ITestCalc;

namespace {

// Relative to the test program, so the working directory does not matter. cleanPath only tidies
// the text and leaves symbolic links in, hence the canonical paths in the comparisons further
// down.
QString testModulePath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../testmodules/libtvxtestmodule.so"));
}

constexpr TGuid kUnknownClass = TGuid::fromLiteral("{11111111-2222-3333-4444-555555555555}");

class ClassRegistry : public ::testing::Test
{
protected:
    // The registry file is shared state, so it is removed both before and after each test. A
    // missing test module stops the test here, as a fatal failure in SetUp keeps the body from
    // running.
    void SetUp() override
    {
        QFile::remove(classRegistryPath());
        ASSERT_TRUE(QFileInfo(testModulePath()).isFile()) << testModulePath().toStdString();
    }
    void TearDown() override { QFile::remove(classRegistryPath()); }
};

} // namespace

TEST(TGuid, ParsesAndWritesTheRegistryForm)
{
    constexpr TGuid lit = TGuid::fromLiteral("{F790CDE9-5C12-41A3-874B-099FB663C7BE}");
    TGuid g;
    ASSERT_TRUE(TGuid::parse(QStringLiteral("{f790cde9-5c12-41a3-874b-099fb663c7be}"), &g));
    EXPECT_EQ(g, lit);
    EXPECT_EQ(g.toString(), QStringLiteral("{F790CDE9-5C12-41A3-874B-099FB663C7BE}"));
    // Braces are optional, and blanks around the text and the letter case do not matter; toString
    // gives one form, upper case with braces.
    ASSERT_TRUE(TGuid::parse(QStringLiteral(" 4DE73CC0-3821-419F-9FD0-15699EBAE4B0 "), &g));
    EXPECT_EQ(g.toString(), QStringLiteral("{4DE73CC0-3821-419F-9FD0-15699EBAE4B0}"));
    EXPECT_EQ(lit.data1, 0xF790CDE9u);
    EXPECT_EQ(lit.data4[7], 0xBE);
    EXPECT_TRUE(TGuid().isNull());
}

TEST(TGuid, RejectsMalformedText)
{
    // In turn: nothing, empty braces, a digit too few, a digit too many, a wrong separator, a
    // letter that is no hex digit, an unclosed brace and no separators.
    for (const char *bad : {"", "{}", "{F790CDE9-5C12-41A3-874B-099FB663C7B}", "{F790CDE9-5C12-41A3-874B-099FB663C7BEE}",
                            "{F790CDE9_5C12-41A3-874B-099FB663C7BE}", "{G790CDE9-5C12-41A3-874B-099FB663C7BE}",
                            "{F790CDE9-5C12-41A3-874B-099FB663C7BE", "F790CDE95C1241A3874B099FB663C7BE"}) {
        TGuid g = TGuid::fromLiteral("{F790CDE9-5C12-41A3-874B-099FB663C7BE}");
        EXPECT_FALSE(TGuid::parse(QString::fromLatin1(bad), &g)) << bad;
    }
}

TEST(StatusText, NamesTheStatusAndItsCode)
{
    EXPECT_EQ(statusText(REGDB_E_CLASSNOTREG), QStringLiteral("Classe non registrata (0x80040154)"));
    EXPECT_TRUE(statusText(static_cast<int32_t>(0x80001234u)).contains(QStringLiteral("0x80001234")));
    EXPECT_TRUE(failed(E_FAIL));
    EXPECT_TRUE(succeeded(S_FALSE));
}

TEST(OleCheck, RaisesOnlyForFailedStatuses)
{
    EXPECT_NO_THROW(OleCheck(S_FALSE));
    // Caught by hand because the status and the message are examined too; EXPECT_THROW would check
    // only the type.
    try {
        OleCheck(E_INVALIDARG, QStringLiteral("Translate"));
        FAIL() << "no error raised";
    } catch (const EOleSysError &e) {
        EXPECT_EQ(e.status(), E_INVALIDARG);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Translate: ")));
    }
    // guardedCall turns exceptions into statuses: a failed allocation gets its own code, an
    // EOleSysError keeps the one it carries, and a thrown int becomes E_FAIL.
    EXPECT_EQ(guardedCall([]() -> int32_t { throw std::bad_alloc(); }), E_OUTOFMEMORY);
    EXPECT_EQ(guardedCall([]() -> int32_t { throw EOleSysError(QString(), E_ACCESSDENIED); }), E_ACCESSDENIED);
    EXPECT_EQ(guardedCall([]() -> int32_t { throw 42; }), E_FAIL);
}

TEST_F(ClassRegistry, KeepsOneEntryPerClassInTheFile)
{
    EXPECT_EQ(registeredModule(CLSID_TestCalc), QString());
    ASSERT_EQ(registerClass(CLSID_TestCalc, QStringLiteral("/a/libone.so"), QStringLiteral("One")), S_OK);
    ASSERT_EQ(registerClass(CLSID_NotMade, QStringLiteral("/b/libtwo.so"), QStringLiteral("Two")), S_OK);
    // Same class as the first call: the new path replaces the old one and leaves the entry of
    // CLSID_NotMade alone.
    ASSERT_EQ(registerClass(CLSID_TestCalc, QStringLiteral("/c/libthree.so"), QStringLiteral("Three")), S_OK);
    EXPECT_EQ(registeredModule(CLSID_TestCalc), QStringLiteral("/c/libthree.so"));
    EXPECT_EQ(registeredModule(CLSID_NotMade), QStringLiteral("/b/libtwo.so"));

    const QString text = QString::fromUtf8(testsupport::readBytes(classRegistryPath()));
    EXPECT_EQ(text.count(CLSID_TestCalc.toString()), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("InprocServer=/c/libthree.so")));

    ASSERT_EQ(unregisterClass(CLSID_TestCalc), S_OK);
    EXPECT_EQ(registeredModule(CLSID_TestCalc), QString());
    EXPECT_EQ(registeredModule(CLSID_NotMade), QStringLiteral("/b/libtwo.so"));
    EXPECT_EQ(unregisterClass(CLSID_TestCalc), S_OK); // already gone

    EXPECT_EQ(registerClass(TGuid(), QStringLiteral("/x.so"), QString()), E_INVALIDARG);
    EXPECT_EQ(registerClass(CLSID_TestCalc, QStringLiteral("  "), QString()), E_INVALIDARG);
}

TEST_F(ClassRegistry, ReadsHandWrittenFilesLoosely)
{
    // Lower-case identifier, blanks, comments and junk lines: the entry is still found.
    testsupport::writeBytes(classRegistryPath(),
                            "junk before any section\r\n; comment\r\n[ {6b1f9a52-0c7e-4d33-9a61-2f5b8e0c4d17} ]\r\n"
                            "inprocserver = /some/where.so \r\nnot a key line\r\n[not a guid]\r\nInprocServer=/x.so\r\n");
    // The key matches in lower case and the value loses its trailing blank. The last section has
    // no valid identifier, so its /x.so must not override the path found before it.
    EXPECT_EQ(registeredModule(CLSID_TestCalc), QStringLiteral("/some/where.so"));
}

TEST_F(ClassRegistry, CreatesAnObjectOfARegisteredModuleAndCallsIt)
{
    ASSERT_EQ(registerClass(CLSID_TestCalc, testModulePath(), QStringLiteral("Test")), S_OK);
    TComPtr<ITestCalc> calc;
    QString error;
    ASSERT_EQ(createInstance(CLSID_TestCalc, calc, &error), S_OK) << error.toStdString();
    ASSERT_TRUE(calc);

    int32_t sum = 0;
    EXPECT_EQ(calc->Add(40, 2, &sum), S_OK);
    EXPECT_EQ(sum, 42);
    double q = 0;
    EXPECT_EQ(calc->Divide(1, 4, &q), S_OK);
    EXPECT_DOUBLE_EQ(q, 0.25);
    EXPECT_EQ(calc->Divide(1, 0, &q), E_INVALIDARG);
    EXPECT_EQ(calc->Add(1, 2, nullptr), E_POINTER);
    QString echoed;
    EXPECT_EQ(calc->Echo(QStringLiteral("perch\u00E9 \u03B1"), &echoed), S_OK);
    // Echo adds its own ending, and the accented and Greek letters show that text crosses the
    // module boundary unchanged in both directions.
    EXPECT_EQ(echoed, QStringLiteral("perch\u00E9 \u03B1 \u00E8 tornato"));
    EXPECT_EQ(calc->Throw(), E_FAIL);

    // Another interface of the same object, and one it does not have.
    TComPtr<IUnknown> unknown;
    EXPECT_EQ(calc.queryInterface(unknown), S_OK);
    TComPtr<IClassFactory> notThere;
    EXPECT_EQ(calc.queryInterface(notThere), E_NOINTERFACE);
    EXPECT_FALSE(notThere);
}

TEST_F(ClassRegistry, FailuresComeBackAsStatusesWithAReason)
{
    QString stray = QDir(userSettingsFolder()).filePath(QStringLiteral("notamodule.so"));
    testsupport::writeBytes(stray, "this is not an ELF file");

    struct Case {
        const char *name;
        TGuid clsid;
        QString module; // "" = not registered
        int32_t status;
        const char *reasonPart;
    } cases[] = {
        {"unknown class", kUnknownClass, QString(), REGDB_E_CLASSNOTREG, "{11111111-2222-3333-4444-555555555555}"},
        {"missing module", kUnknownClass, QStringLiteral("/nowhere/libmissing.so"), CO_E_DLLNOTFOUND, "/nowhere/libmissing.so"},
        {"not a module", kUnknownClass, stray, CO_E_DLLNOTFOUND, "notamodule.so"},
        {"class not made by the module", CLSID_NotMade, testModulePath(), CLASS_E_CLASSNOTAVAILABLE, "libtvxtestmodule.so"},
    };
    for (const Case &c : cases) {
        // Several cases use kUnknownClass, so an entry from one round must not survive into the
        // next.
        QFile::remove(classRegistryPath());
        if (!c.module.isEmpty()) {
            ASSERT_EQ(registerClass(c.clsid, c.module, QString()), S_OK);
        }
        // A non-null start value proves that createInstance clears the pointer itself when it
        // fails.
        void *out = reinterpret_cast<void *>(1);
        QString error;
        EXPECT_EQ(createInstance(c.clsid, ITestCalc::iid, &out, &error), c.status) << c.name << " " << error.toStdString();
        EXPECT_EQ(out, nullptr) << c.name;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reasonPart))) << c.name << ": " << error.toStdString();
    }

    // The class exists, the interface does not.
    QFile::remove(classRegistryPath());
    ASSERT_EQ(registerClass(CLSID_TestCalc, testModulePath(), QString()), S_OK);
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(createInstance(CLSID_TestCalc, IClassFactory::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(createInstance(CLSID_TestCalc, ITestCalc::iid, nullptr), E_POINTER);
}

TEST_F(ClassRegistry, ModuleRegistersItselfByItsOwnPath)
{
    QString error;
    ASSERT_EQ(registerServer(testModulePath(), &error), S_OK) << error.toStdString();
    // The module supplies its own path here, in canonical form, while the path passed in may
    // contain symbolic links.
    EXPECT_EQ(registeredModule(CLSID_TestCalc), QFileInfo(testModulePath()).canonicalFilePath());
    TComPtr<ITestCalc> calc;
    EXPECT_EQ(createInstance(CLSID_TestCalc, calc), S_OK);
    ASSERT_EQ(unregisterServer(testModulePath(), &error), S_OK) << error.toStdString();
    EXPECT_EQ(registeredModule(CLSID_TestCalc), QString());

    EXPECT_EQ(registerServer(QStringLiteral("/nowhere/libmissing.so"), &error), CO_E_DLLNOTFOUND);
}

TEST_F(ClassRegistry, ClassObjectsOfThisProcessComeFirst)
{
    // A class factory of this process under the test module's class: creation must not touch
    // the registry entry (which points nowhere).
    ASSERT_EQ(registerClass(CLSID_TestCalc, QStringLiteral("/nowhere/libmissing.so"), QString()), S_OK);
    // Implements the test interface inside this process. Add multiplies, so 6 and 7 give 42 here
    // but 13 from the module, which tells the two apart. The other calculations only report
    // E_NOTIMPL, as this test does not call them.
    class TLocal final : public ITestCalc, public TComRefCount
    {
    public:
        int32_t QueryInterface(const TGuid &iid, void **out) override
        {
            if (iid == IUnknown::iid || iid == ITestCalc::iid) {
                *out = static_cast<ITestCalc *>(this);
                // The caller receives a reference of its own and must release it; without this the
                // object could be destroyed while still in use.
                AddRef();
                return S_OK;
            }
            *out = nullptr;
            return E_NOINTERFACE;
        }
        uint32_t AddRef() override { return addRefImpl(); }
        uint32_t Release() override { return releaseImpl(); }
        int32_t Add(int32_t a, int32_t b, int32_t *sum) override { return *sum = a * b, S_OK; }
        int32_t Divide(double, double, double *) override { return E_NOTIMPL; }
        int32_t Echo(const QString &, QString *) override { return E_NOTIMPL; }
        int32_t Throw() override { return E_NOTIMPL; }
        int32_t LiveObjects(int32_t *) override { return E_NOTIMPL; }
    };
    auto factory = TComPtr<IClassFactory>::attach(new TClassFactory<TLocal>());
    uint32_t cookie = 0;
    ASSERT_EQ(registerClassObject(CLSID_TestCalc, factory.get(), &cookie), S_OK);
    // Later tests must find the module's class again, not this one.
    const testsupport::ScopeGuard revoke([&cookie] { revokeClassObject(cookie); });
    {
        TComPtr<ITestCalc> calc;
        ASSERT_EQ(createInstance(CLSID_TestCalc, calc), S_OK);
        int32_t r = 0;
        calc->Add(6, 7, &r);
        EXPECT_EQ(r, 42);
    }
    EXPECT_EQ(revokeClassObject(cookie), S_OK);
    // The cookie is no longer valid. The guard's call at the end of the test gets the same answer
    // and ignores it.
    EXPECT_EQ(revokeClassObject(cookie), E_INVALIDARG);
    TComPtr<ITestCalc> calc;
    // With the class object revoked, creation falls back to the registry entry and fails on its
    // path, which shows that the object above did not come from there.
    EXPECT_EQ(createInstance(CLSID_TestCalc, calc), CO_E_DLLNOTFOUND);
}

TEST_F(ClassRegistry, UnloadsAModuleOnlyWhenNothingOfItIsInUse)
{
    ASSERT_EQ(registerClass(CLSID_TestCalc, testModulePath(), QString()), S_OK);
    // loadedModules lists canonical paths, so the test path is resolved before it is looked up.
    const QString canonical = QFileInfo(testModulePath()).canonicalFilePath();
    TComPtr<ITestCalc> a;
    TComPtr<ITestCalc> b;
    ASSERT_EQ(createInstance(CLSID_TestCalc, a), S_OK);
    ASSERT_EQ(createInstance(CLSID_TestCalc, b), S_OK);
    int32_t live = 0;
    ASSERT_EQ(a->LiveObjects(&live), S_OK);
    EXPECT_EQ(live, 2); // the factories are gone, the two objects remain

    freeUnusedModules();
    EXPECT_TRUE(loadedModules().contains(canonical));
    // One of two objects goes, and the module must stay: unloading it now would take away the code
    // that b still needs.
    a.reset();
    freeUnusedModules();
    EXPECT_TRUE(loadedModules().contains(canonical));
    b.reset();
    freeUnusedModules();
    EXPECT_FALSE(loadedModules().contains(canonical));

    // And it comes back on the next creation.
    ASSERT_EQ(createInstance(CLSID_TestCalc, a), S_OK);
    int32_t sum = 0;
    EXPECT_EQ(a->Add(2, 2, &sum), S_OK);
    EXPECT_EQ(sum, 4);
}

TEST(ModulePathOf, FindsTheFileHoldingAnAddress)
{
    // The address is of a function linked into the test program itself, so the file found is the
    // executable; both sides are compared as canonical paths.
    EXPECT_EQ(modulePathOf(reinterpret_cast<const void *>(&moduleLockCount)),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_EQ(modulePathOf(nullptr), QString());
}
