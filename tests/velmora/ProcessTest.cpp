// The program as the README runs it: the sample on its command line, off
// screen, ending after the map's first paint.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/velmora/ViewerTestKit.h"

namespace {

// An ordinary start registers the viewer's classes: in a copy of the suite's
// registry, and serving them in a runtime folder of its own, so that the
// other tests of this run never find a local server of those classes.
QProcessEnvironment ownRegistryEnvironment(const QTemporaryDir& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString registry = dir.filePath(QStringLiteral("registry"));
  QFile::copy(env.value(QStringLiteral("VT_COM_REGISTRY")), registry);
  env.insert(QStringLiteral("VT_COM_REGISTRY"), registry);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
  return env;
}

// Starts the program on `document` as the README runs it: off screen, ending
// after the first paint.
void startUnattended(QProcess& p, QProcessEnvironment env, const QString& document) {
  env.insert(QStringLiteral("VT_QUIT_AFTER_PAINT"), QStringLiteral("1"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(VELMORA_PATH), {document});
}

TEST(Program, OpensTheSampleGivenOnItsCommandLine) {
  QProcess p;
  QTemporaryDir dir;
  startUnattended(p, ownRegistryEnvironment(dir), QString::fromStdString(vtest::samplePath()));
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(Program, ReportsAMissingDocumentByItsStatus) {
  QProcess p;
  QTemporaryDir dir;
  startUnattended(p, ownRegistryEnvironment(dir), QStringLiteral("/no/such/map.vtd"));
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
}

}  // namespace

namespace {

TEST(Program, EndsWithAnErrorWhenTheControlLibraryIsNotRegistered) {
  QTemporaryDir empty;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VT_COM_REGISTRY"), empty.filePath(QStringLiteral("registry")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), empty.path());
  startUnattended(p, env, QString::fromStdString(vtest::samplePath()));
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_NE(p.readAllStandardError().indexOf("not registered"), -1);
}

}  // namespace
