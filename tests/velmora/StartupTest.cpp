// The program entry's switches over a registry of the test's own, the entries
// a registration writes, and `velmora /REGSERVER` as a process.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/Registry.h"
#include "viewer/app/Registration.h"
#include "viewer/app/Startup.h"
#include "viewer/auto/ObjectMap.h"
#include "viewer/auto/VelmoraGuids.h"

namespace {

using velmora::TCommandLine;

// Only compared as text, no test starts it. It holds no blank, so the expected server command is
// the bare path plus " /Automation", without quotes.
const std::string kProgram = "/opt/velmora/bin/velmora";

std::string classKey(const com::CLSID& c) { return "CLSID\\" + com::toString(c); }
std::string typeLibKey() { return "TypeLib\\" + com::toString(velmora::guids::LIBID_Velmora) + "\\1.0"; }

// Gives each test a registry file in a temporary folder of its own, so what one test registers is
// never seen by another.
class Start : public ::testing::Test {
 protected:
  // Reads the file anew on each call, so the checks see what was saved to disk and not what some
  // Registry object still holds in memory.
  com::Registry Load() {
    com::Registry r(path_);
    EXPECT_TRUE(r.load());
    return r;
  }
  // Puts classes, type library and association in place, so that an unregister case can show which
  // of them go and which stay.
  void Preregister() {
    com::Registry r(path_);
    velmora::RegisterViewerServer(r, kProgram);
    velmora::WriteFileAssociation(r, kProgram);
    ASSERT_TRUE(r.save());
  }
  // True only when every class has both its CLSID key and its ProgID key; a single missing key
  // makes it false.
  bool ClassesRegistered() {
    com::Registry r = Load();
    for (const velmora::ViewerClass& c : velmora::viewerObjectMap())
      if (!r.hasKey(classKey(c.clsid)) || !r.hasKey(c.progId)) return false;
    return true;
  }
  // Must stay declared before path_, whose initializer calls dir_.filePath(); members are
  // initialized in declaration order.
  QTemporaryDir dir_;
  std::string path_ = dir_.filePath(QStringLiteral("registry")).toStdString();
};

struct SwitchCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::vector<std::string> params;
  bool preregistered;
  bool exits;
  // The TovVelmora key, which .vtd names as its value, is expected to be there or missing together
  // with it.
  bool association;  // .vtd key afterwards
  bool classes;      // 12 class keys afterwards
  bool typeLib;      // type library keys afterwards
};

class Switches : public Start, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, WriteAndEndAsTheCommandLineSays) {
  const SwitchCase& c = GetParam();
  if (c.preregistered) Preregister();
  // The steps get a path and not a Registry, so a change counts only once they have saved it;
  // Load() below depends on that.
  velmora::TStartDecision d = velmora::RunRegistrationSteps(TCommandLine(c.params), path_, kProgram);
  EXPECT_EQ(d.exit, c.exits);
  // Zero is expected in every row, also where the start goes on and exit is false.
  EXPECT_EQ(d.exitCode, 0);
  com::Registry r = Load();
  EXPECT_EQ(r.hasKey(".vtd"), c.association);
  EXPECT_EQ(r.hasKey("TovVelmora"), c.association);
  EXPECT_EQ(ClassesRegistered(), c.classes);
  EXPECT_EQ(r.hasKey(typeLibKey()), c.typeLib);
}

// Two tests decide each row. For "/REGSERVER" the exact-case one fails, so .vtd is not written,
// while the other matches, so the classes are registered and the start ends. "/UNREGSERVER" splits
// the same way after Preregister(): the classes go but the association stays.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Switches,
    ::testing::Values(
        // The exact-case test fails, the switch test ignores case.
        SwitchCase{"CapitalSlashRegserver", {"/REGSERVER"}, false, true, false, true, true},
        SwitchCase{"SlashRegserver", {"/regserver"}, false, true, true, true, true},
        SwitchCase{"DashRegserver", {"-regserver"}, false, true, true, true, true},
        // The association switch counts only as the first parameter.
        SwitchCase{"DocumentThenRegserver", {"map.vtd", "/regserver"}, false, true, false, true, true},
        SwitchCase{"MixedCaseThenDocument", {"-RegServer", "map.vtd"}, false, true, false, true, true},
        // Association and classes go, the type library stays.
        SwitchCase{"SlashUnregserver", {"/unregserver"}, true, true, false, false, true},
        SwitchCase{"CapitalUnregserver", {"/UNREGSERVER"}, true, true, true, false, true},
        // A start by COM leaves the registry alone.
        SwitchCase{"Automation", {"/Automation"}, false, false, false, false, false},
        SwitchCase{"Embedding", {"-embedding"}, false, false, false, false, false},
        // Every ordinary start refreshes the registration.
        SwitchCase{"Ordinary", {}, false, false, false, true, true},
        SwitchCase{"Document", {"map.vtd"}, false, false, false, true, true},
        // Neither introduced by '-' or '/', nor a whole switch name.
        SwitchCase{"BareWord", {"REGSERVER"}, false, false, false, true, true},
        SwitchCase{"LongerWord", {"/regservers"}, false, false, false, true, true}),
    [](const ::testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.name); });

TEST_F(Start, RegistrationWritesEveryClassAsALocalServer) {
  // Lives in memory only: it is filled and read as one object and never saved.
  com::Registry r;
  ASSERT_EQ(velmora::RegisterViewerServer(r, kProgram), com::S_OK);
  // Checked before the loop, since an empty map would let the loop pass without testing anything.
  ASSERT_EQ(velmora::viewerObjectMap().size(), 12u);
  const std::string libid = com::toString(velmora::guids::LIBID_Velmora);
  for (const velmora::ViewerClass& c : velmora::viewerObjectMap()) {
    SCOPED_TRACE(c.coclass);
    const std::string key = classKey(c.clsid);
    EXPECT_EQ(r.value(key + "\\LocalServer32"), kProgram + " /Automation");
    EXPECT_EQ(r.value(key + "\\LocalServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(r.value(key + "\\ProgID"), c.progId);
    // ProgID and class id must lead to each other: the line above checks the way from class to
    // ProgID, this one the way back.
    EXPECT_EQ(r.value(std::string(c.progId) + "\\CLSID"), com::toString(c.clsid));
    EXPECT_EQ(r.value(key + "\\Version"), "1.0");
    EXPECT_EQ(r.value(key + "\\Typelib"), libid);
    EXPECT_FALSE(r.hasKey(key + "\\InprocServer32"));
    // The description stands under the class key and under the ProgID key, and both must read the
    // same.
    EXPECT_EQ(r.value(key), r.value(c.progId));
  }
  // Descriptions: the one class that has its own, the others their help string.
  EXPECT_EQ(r.value(classKey(velmora::guids::CLSID_TVRADebug)), "TVR Application debugging interface");
  EXPECT_EQ(r.value(classKey(velmora::guids::CLSID_TVRAForms)), "TVRForms Object");
  EXPECT_EQ(r.value("Velmora.TVRApplication"), "TVRApplication Object");

  EXPECT_EQ(r.value(typeLibKey()), "Velmora Library");
  // The program's own path is registered as the type library's file.
  EXPECT_EQ(r.value(typeLibKey() + "\\0\\linux64"), kProgram);
  EXPECT_EQ(r.value("Interface\\" + com::toString(velmora::guids::IID_ITVRAForms)), "ITVRAForms");
  EXPECT_EQ(r.value("Interface\\" + com::toString(velmora::guids::DIID_ITVRADebugEvents) + "\\TypeLib"), libid);
  // The association is written by WriteFileAssociation alone; registering the classes must not
  // bring it along.
  EXPECT_FALSE(r.hasKey(".vtd"));
}

TEST(TypeLibrary, HelpStringsFollowTheCoclasses) {
  const com::TypeLibDesc& lib = velmora::viewerTypeLibrary();
  EXPECT_EQ(lib.name, "Velmora");
  EXPECT_EQ(lib.coclasses.size(), 12u);
  EXPECT_EQ(lib.interfaces.size(), 14u);
  const com::InterfaceDesc* forms = lib.findInterface(velmora::guids::IID_ITVRAForms);
  ASSERT_NE(forms, nullptr);
  // The text is a fixed prefix plus the coclass's own help string, "TVRForms Object", which
  // registration also writes as that class's description.
  EXPECT_EQ(forms->help, "Dispatch interface for TVRForms Object");
  const com::InterfaceDesc* events = lib.findInterface(velmora::guids::DIID_ITVRApplicationEvents);
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->help, "Events interface for TVRApplication Object");
  EXPECT_FALSE(events->dual);
}

// Without quotes the second path would break at its blank, after "/home/town". The switch stays
// outside the quotes so that it remains a separate parameter.
TEST(LocalServerCommand, QuotesAPathWithBlanks) {
  struct Case {
    std::string path, command;
  } cases[] = {
      {"/usr/bin/velmora", "/usr/bin/velmora /Automation"},
      {"/home/town staff/velmora", "\"/home/town staff/velmora\" /Automation"},
  };
  for (const Case& c : cases) EXPECT_EQ(velmora::LocalServerCommand(c.path), c.command);
}

TEST_F(Start, FileAssociationOpensTheDocumentWithTheProgram) {
  com::Registry r;
  velmora::WriteFileAssociation(r, kProgram);
  EXPECT_EQ(r.value(".vtd"), "TovVelmora");
  EXPECT_EQ(r.value("TovVelmora\\DefaultIcon"), kProgram + ", 0");
  // Here the program is quoted even without a blank in its path, unlike in LocalServerCommand. The
  // quotes around %1 keep a document path with blanks in one parameter.
  EXPECT_EQ(r.value("TovVelmora\\shell\\open\\command"), "\"" + kProgram + "\" \"%1\"");
}

// The program itself: it ends with 0 before any window could be made (a
// platform that does not exist would abort the start of a GUI).
TEST_F(Start, RegserverProcessEndsWithoutAWindow) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The child process finds the test's registry through this variable, so Load() can read
  // afterwards what it wrote.
  env.insert(QStringLiteral("VT_COM_REGISTRY"), QString::fromStdString(path_));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(VELMORA_PATH), {QStringLiteral("/REGSERVER")});
  // Stops the test on a timeout, as the exit status and the registry mean nothing until the
  // process has ended.
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  com::Registry r = Load();
  // The path is expected with links and relative parts resolved, so VELMORA_PATH as it stands
  // could differ from what was registered.
  const std::string program = std::filesystem::canonical(VELMORA_PATH).string();
  for (const velmora::ViewerClass& c : velmora::viewerObjectMap())
    EXPECT_EQ(r.value(classKey(c.clsid) + "\\LocalServer32"), velmora::LocalServerCommand(program)) << c.coclass;
  EXPECT_TRUE(r.hasKey(typeLibKey()));
  // The capital switch fails the exact-case test here too, as in the CapitalSlashRegserver row.
  EXPECT_FALSE(r.hasKey(".vtd"));
}

}  // namespace
