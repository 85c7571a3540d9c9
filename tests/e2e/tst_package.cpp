// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package: cpack -G DEB over the built tree, unpacked with
// dpkg -x into a folder of its own. The programs are there and run
// (--version without any display), the desktop entry and the AppStream data
// pass their validators, the icon is there as SVG and in every PNG size,
// and the package names the libraries it needs.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// exitCode stays -1 when the program timed out or never started, and is -2 when it crashed.
struct TRun {
    int exitCode = -1;
    QString out;
};

// The long default timeout is there for cpack; the other tools finish far sooner.
TRun Run(const QString& program, const QStringList& arguments, int timeoutMs = 240000,
         const QString& workingDirectory = {})
{
    QProcess p;
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    // The output holds stdout and stderr interleaved, and serves as the failure text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    TRun run;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.out = QString::fromLocal8Bit(p.readAll());
    // -2 keeps a crash apart from a timeout (-1) and from any real exit code.
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    return run;
}

QString Tool(const char* name)
{
    // Searches PATH; the result is empty when the tool is not found.
    return QStandardPaths::findExecutable(QLatin1String(name));
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void programs_data();
    void programs();
    void desktopEntry();
    void appStream();
    void icons();
    void dependencies();

private:
    // Holds both the built package and the unpacked tree, so they last for every test function and
    // go away with the object.
    QTemporaryDir dir_;
    QString deb_;
    QString root_;
};

void TestPackage::initTestCase()
{
    // The tools are checked first, so a missing one fails with its own name before the long cpack
    // run.
    for (const char* tool : {"dpkg", "dpkg-deb", "desktop-file-validate", "appstreamcli"})
        QVERIFY2(!Tool(tool).isEmpty(), tool); // scripts/deps.sh installs them
    QVERIFY(dir_.isValid());
    const QString out = dir_.filePath(QStringLiteral("out"));
    // cpack runs in the build directory with that tree's CPackConfig.cmake. -B puts the package in
    // dir_/out.
    const TRun cpack = Run(QStringLiteral(TARMISK_CPACK),
                           {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out,
                            QStringLiteral("--config"), QStringLiteral(TARMISK_BUILD_DIR "/CPackConfig.cmake")},
                           240000, QStringLiteral(TARMISK_BUILD_DIR));
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.out));
    const QStringList debs = QDir(out).entryList({QStringLiteral("tarmisk_*.deb")}, QDir::Files);
    // Exactly one package must be produced; deb_ names it from here on.
    QCOMPARE(debs.size(), 1);
    // The name must be tarmisk_, then the built version, then an underscore before the
    // architecture.
    QVERIFY2(debs.constFirst().startsWith(QStringLiteral("tarmisk_" TARMISK_VERSION "_")), qPrintable(debs.constFirst()));
    deb_ = out + QLatin1Char('/') + debs.constFirst();
    root_ = dir_.filePath(QStringLiteral("root"));
    // dpkg -x only unpacks the files into root_; nothing is installed on the machine.
    const TRun unpack = Run(QStringLiteral("dpkg"), {QStringLiteral("-x"), deb_, root_});
    QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.out));
}

void TestPackage::programs_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("tarmisk --version") << "tarmisk" << QStringList{"--version"} << "tarmisk " TARMISK_VERSION "\n";
    // An empty expectation means any non-empty output passes.
    QTest::newRow("tarmisk-board --help") << "tarmisk-board" << QStringList{"--help"} << "";
}

void TestPackage::programs()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    const QString file = root_ + QStringLiteral("/usr/bin/") + program;
    QVERIFY2(QFileInfo(file).isExecutable(), qPrintable(file));
    // Stripped: no debugging sections in the package.
    const TRun sections = Run(QStringLiteral("readelf"), {QStringLiteral("-S"), file});
    // When readelf is missing or fails, its exit code is not 0 and the stripping check is skipped.
    if (sections.exitCode == 0)
        QVERIFY(!sections.out.contains(QStringLiteral(".debug_info")));

    // Nothing but PATH and HOME: no display, no settings of the caller.
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env;
    // A fixed PATH, so the program finds nothing from the caller's own folders.
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), home.path());
    p.setProcessEnvironment(env);
    p.start(file, arguments);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    if (says.isEmpty())
        QVERIFY(!out.isEmpty());
    else
        QCOMPARE(out, says);
}

void TestPackage::desktopEntry()
{
    const QString file = root_ + QStringLiteral("/usr/share/applications/org.tarmisk.Tarmisk.desktop");
    QVERIFY(QFile::exists(file));
    const TRun check = Run(QStringLiteral("desktop-file-validate"), {file});
    // desktop-file-validate must exit 0 and print nothing: warnings fail the test too.
    QVERIFY2(check.exitCode == 0 && check.out.trimmed().isEmpty(), qPrintable(check.out));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Started from the menu: the installed program, the installed icon.
    QVERIFY(text.contains(QStringLiteral("\nExec=tarmisk")));
    // The trailing newline makes the icon name match exactly.
    QVERIFY(text.contains(QStringLiteral("\nIcon=org.tarmisk.Tarmisk\n")));
}

void TestPackage::appStream()
{
    const QString file = root_ + QStringLiteral("/usr/share/metainfo/org.tarmisk.Tarmisk.metainfo.xml");
    QVERIFY(QFile::exists(file));
    // --no-net keeps the validator from reaching the network.
    const TRun check = Run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), file});
    QVERIFY2(check.exitCode == 0, qPrintable(check.out));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains(QStringLiteral("<project_license>GPL-3.0-or-later</project_license>")));
    QVERIFY(text.contains(QStringLiteral("<launchable type=\"desktop-id\">org.tarmisk.Tarmisk.desktop</launchable>")));
    // The AppStream release entry must carry the same version as the package.
    QVERIFY(text.contains(QStringLiteral("<release version=\"" TARMISK_VERSION "\"")));
}

void TestPackage::icons()
{
    const QString themed = root_ + QStringLiteral("/usr/share/icons/hicolor");
    QFile svg(themed + QStringLiteral("/scalable/apps/org.tarmisk.Tarmisk.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QVERIFY(svg.readAll().contains("<svg"));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // %2 fills both halves of the size, e.g. 48 gives "48x48".
        const QString file = QStringLiteral("%1/%2x%2/apps/org.tarmisk.Tarmisk.png").arg(themed).arg(size);
        const QImage image(file);
        QVERIFY2(!image.isNull(), qPrintable(file));
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
        // Drawn, not blank: the middle is the icon's body, a corner is clear.
        QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) == 255);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }
    QVERIFY(QFile::exists(root_ + QStringLiteral("/usr/share/doc/tarmisk/copyright")));
}

void TestPackage::dependencies()
{
    // dpkg-deb -f prints only the value of the named control field.
    const TRun depends = Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb_, QStringLiteral("Depends")});
    QCOMPARE(depends.exitCode, 0);
    // Found from the programs, and the platform plugins Qt loads at run time.
    for (const char* package : {"libqt6widgets6", "libqt6serialport6", "libqt6network6", "libc6", "qt6-qpa-plugins"})
        QVERIFY2(depends.out.contains(QLatin1String(package)), qPrintable(depends.out));
    const TRun name = Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb_, QStringLiteral("Package")});
    // Trimmed because the field's value ends with a newline.
    QCOMPARE(name.out.trimmed(), QStringLiteral("tarmisk"));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
