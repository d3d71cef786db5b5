// The program as the README runs it: the sample on its command line, off
// screen, ending after the map's first paint.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "tests/velmora/ViewerTestKit.h"

namespace {

TEST(Program, OpensTheSampleGivenOnItsCommandLine) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VT_QUIT_AFTER_PAINT"), QStringLiteral("1"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(VELMORA_PATH), {QString::fromStdString(vtest::samplePath())});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(Program, ReportsAMissingDocumentByItsStatus) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VT_QUIT_AFTER_PAINT"), QStringLiteral("1"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(VELMORA_PATH), {QStringLiteral("/no/such/map.vtd")});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
}

}  // namespace

namespace {

TEST(Program, EndsWithAnErrorWhenTheControlLibraryIsNotRegistered) {
  QTemporaryDir empty;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VT_QUIT_AFTER_PAINT"), QStringLiteral("1"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("VT_COM_REGISTRY"), empty.filePath(QStringLiteral("registry")));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(VELMORA_PATH), {QString::fromStdString(vtest::samplePath())});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_NE(p.readAllStandardError().indexOf("not registered"), -1);
}

}  // namespace
